#pragma once
// A shell test fixture: a clean settings folder, a fake device layer, a
// hand-driven clock, and `create_app` with recording stand-ins.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.hpp"
#include "engine/fake_device_layer.hpp"
#include "support/test_env.hpp"
#include "ui/shell/frame/startup.hpp"

namespace vorlane::ui::shell::testing {

/// A clock the test moves by hand.
struct FakeClock {
  Instant now = Instant{} + std::chrono::hours(1);
  void advance(std::chrono::nanoseconds d) { now += d; }
  Clock clock() {
    return [this] { return now; };
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto dir = core::app_data_dir()) {
      std::filesystem::remove_all(*dir);
    }
    devices = std::make_shared<engine::FakeDeviceLayer>();
  }

  void write_setting_file(const std::string& name, const std::string& text) {
    auto dir = core::app_data_dir();
    ASSERT_TRUE(dir);
    std::filesystem::create_directories(*dir);
    std::ofstream(*dir / name, std::ios::binary) << text;
  }

  /// The settings of a user past the first run: English chosen, the tour seen.
  void skip_first_run() {
    write_setting_file("language.txt", "en");
    write_setting_file("tour_seen_v1.txt", "1");
  }

  /// Adds an output device and makes it the system default.
  void add_default_output(const std::string& name, std::uint32_t rate = 48000) {
    devices->default_output = devices->add_output(name, rate);
  }

  /// Builds the App with the fake layer, no mixer thread, the fake clock and
  /// hooks that count what they were asked.
  std::unique_ptr<App> make_app(std::vector<std::string> args = {"vorlane"}) {
    StartupEnv env;
    env.args = std::move(args);
    env.start_instant = clock.now;
    env.devices = devices;
    env.mixer = engine::MixerThreadMain{};
    env.clock = clock.clock();
    env.hooks = hooks;
    env.hooks.setup_fonts = [this](std::uint8_t l) { font_calls.push_back(l); };
    env.hooks.load_demo_clips = [this](App&) { ++demo_calls; };
    env.hooks.spawn_update_check = [this](App&, bool user) { update_checks.push_back(user); };
    return create_app(std::move(env));
  }

  FakeClock clock;
  std::shared_ptr<engine::FakeDeviceLayer> devices;
  ShellHooks hooks;  ///< extra hooks a test sets before `make_app`
  std::vector<std::uint8_t> font_calls;
  int demo_calls = 0;
  std::vector<bool> update_checks;
};

}  // namespace vorlane::ui::shell::testing
