#pragma once
// Building the App once, before the first frame: what killed runs left in
// the temporary folder removed, settings, command-line
// switches, fonts, theme, the empty project, the engine on the remembered
// output device, the status line, measurements, device lists, timers, and
// the choice between the language onboarding and the quick tour.
//
// The decisions are a pure function (`plan_startup`) so that a table can
// test them; `create_app` gathers the facts and carries the plan out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/device_layer.hpp"
#include "engine/mixer_entry.hpp"
#include "plugins/au_instance_registry.hpp"
#include "ui/shell/app/app.hpp"

namespace vorlane::ui::shell {

/// The settings read at start, as facts.
struct StartupSettings {
  /// The language `language.txt` names; Unset when missing, unreadable or bad.
  toolkit::Language language_file = toolkit::Language::Unset;
  /// From LC_ALL, then LANG; Unset when neither names one.
  toolkit::Language system_language = toolkit::Language::Unset;
  bool dark_theme = false;
  std::uint8_t keymap_preset = 0;
  bool settings_folder = false;  ///< a settings folder is known
  bool tour_seen = false;        ///< `tour_seen_v1.txt` exists in it
};

/// Reads the settings folder and the locale variables.
StartupSettings read_startup_settings();

/// What the start-up decides from the settings and the command line.
struct StartupPlan {
  toolkit::Language language = toolkit::Language::Vi;  ///< 0..4
  bool language_from_file = false;
  bool tour_switch = false;        ///< "--tour" present
  bool onboarding_switch = false;  ///< "--onboarding" or "--choose-language"
  bool want_onboarding = false;
  bool onboarding_at_start = false;
  std::uint8_t font_language = 0;  ///< 255 (every script) or the language
  bool start_tour = false;
  bool operator==(const StartupPlan&) const = default;
};

/// `args` are the program's arguments, the program path included.
StartupPlan plan_startup(const StartupSettings& settings, const std::vector<std::string>& args);

/// The onboarding's opening state for a plan (only used when it opens).
OnboardingState onboarding_at_start(const StartupPlan& plan, const StartupSettings& settings);

/// The status line after the engine start: "WASAPI · {device} · {rate} kHz"
/// or "WASAPI: {error}".
std::string startup_status_text(const std::optional<std::string>& last_error,
                                const std::optional<std::string>& output_device_name,
                                std::optional<std::uint32_t> stream_rate);

/// What `create_app` needs besides the settings folder and the environment.
struct StartupEnv {
  std::vector<std::string> args;
  Instant start_instant{};
  /// The audio device layer; none: no audio device is available.
  std::shared_ptr<engine::DeviceLayer> devices;
  /// Replaces the engine's mixer thread body (tests); none keeps the real one.
  std::optional<engine::MixerThreadMain> mixer;
  /// The plug-in registry; none makes a new one on this platform's host.
  std::shared_ptr<plugins::AuInstanceRegistry> registry;
  ShellHooks hooks;
  Clock clock = [] { return std::chrono::steady_clock::now(); };
};

/// Builds the App. Never fails: every problem ends in a default or in the
/// status line.
std::unique_ptr<App> create_app(StartupEnv env);

}  // namespace vorlane::ui::shell
