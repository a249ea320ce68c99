// One frame of the whole window (menu bar, transport bar, bottom toolbar,
// timeline; no effects panel) drawn headless with real ImGui and the real
// fonts while nothing changes, over a project of four tracks with a clip
// each. Reports CPU time per frame and the heap allocations of the frame
// ("allocs"), which should stay at a handful.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "engine/fake_device_layer.hpp"
#include "media/generators.hpp"
#include "model/tracks.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/bars_hook.hpp"
#include "ui/shell/frame/startup.hpp"
#include "ui/shell/frame/timeline_panel_hook.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/toolkit/headless.hpp"

namespace {

thread_local bool t_counting = false;
std::atomic<std::size_t> g_allocations{0};

void* counted_alloc(std::size_t n) {
  if (t_counting) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) {
  return counted_alloc(n);
}
void* operator new[](std::size_t n) {
  return counted_alloc(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace vorlane;
using namespace vorlane::ui::shell;

void BM_SteadyWindowFrame(benchmark::State& state) {
  // A settings folder of its own, with the tour already seen.
  const auto dir = std::filesystem::temp_directory_path() / "vorlane-bench-steady";
  std::filesystem::create_directories(dir / "Vorlane");
  std::ofstream(dir / "Vorlane" / "tour_seen_v1.txt") << "1";
  std::ofstream(dir / "Vorlane" / "language.txt") << "en";
  setenv("APPDATA", dir.c_str(), 1);

  ui::toolkit::HeadlessUi ui;
  ui.toolkit().rect_log = nullptr;  // the program records no widget rectangles
  StartupEnv env;
  env.args = {"vorlane"};
  auto devices = std::make_shared<engine::FakeDeviceLayer>();
  devices->default_output = devices->add_output("Speakers", 48000);
  env.devices = devices;
  env.mixer = engine::MixerThreadMain{};
  install_keyboard_and_effects(env.hooks);
  install_timeline_panel(env.hooks);
  install_modal_layer(env.hooks);
  install_transport_and_toolbar(env.hooks, nullptr);
  install_menus(env.hooks);
  std::unique_ptr<App> app = create_app(std::move(env));
  for (int t = 0; t < 4; ++t) {
    if (auto asset = media::generate_silence_asset(48000)) {
      model::add_track(app->doc.project, *asset, 0);
    }
  }
  auto frame = [&] {
    std::size_t counted = 0;
    ui.bare_frame([&](ui::toolkit::FrameInput& in) {
      FrameContext fc;
      fc.input = in;
      g_allocations.store(0);
      t_counting = true;
      app_update(*app, fc);
      t_counting = false;
      counted = g_allocations.load();
    });
    return counted;
  };
  for (int i = 0; i < 5; ++i) {
    frame();
  }
  std::size_t allocs = 0;
  for (auto _ : state) {
    allocs = frame();
  }
  state.counters["allocs"] = static_cast<double>(allocs);
  app.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SteadyWindowFrame)->Unit(benchmark::kMillisecond);

}  // namespace
