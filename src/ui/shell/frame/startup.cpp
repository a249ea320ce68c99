#include "ui/shell/frame/startup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/settings.hpp"
#include "core/temp_files.hpp"
#include "engine/audio_devices.hpp"
#include "engine/output_switch.hpp"
#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/app/theme_fonts.hpp"
#include "ui/shell/frame/chores.hpp"

namespace vorlane::ui::shell {

namespace {

/// The name of the system's audio layer in the status line.
constexpr std::string_view kAudioHostName = "WASAPI";

bool has_arg(const std::vector<std::string>& args, std::string_view a) {
  return std::ranges::find(args, a) != args.end();
}

}  // namespace

StartupSettings read_startup_settings() {
  StartupSettings s;
  s.language_file = read_language_file();
  s.system_language = detect_system_language();
  s.dark_theme = read_theme_file();
  s.keymap_preset = static_cast<std::uint8_t>(read_keymap_file());
  if (auto dir = core::app_data_dir()) {
    s.settings_folder = true;
    std::error_code ec;
    // Any failure to read the file's metadata counts as missing.
    s.tour_seen = std::filesystem::exists(*dir / core::kTourSeenFile, ec) && !ec;
  }
  return s;
}

StartupPlan plan_startup(const StartupSettings& settings, const std::vector<std::string>& args) {
  using toolkit::Language;
  StartupPlan plan;
  plan.language_from_file = settings.language_file != Language::Unset;
  if (plan.language_from_file) {
    plan.language = settings.language_file;
  } else if (settings.system_language != Language::Unset) {
    plan.language = settings.system_language;
  } else {
    plan.language = Language::Vi;
  }
  plan.tour_switch = has_arg(args, "--tour");
  plan.onboarding_switch = has_arg(args, "--onboarding") || has_arg(args, "--choose-language");
  plan.want_onboarding = plan.onboarding_switch || !plan.language_from_file;
  plan.onboarding_at_start = plan.want_onboarding && !plan.tour_switch;
  plan.font_language =
      plan.onboarding_at_start ? std::uint8_t{255} : static_cast<std::uint8_t>(plan.language);
  if (plan.tour_switch) {
    plan.start_tour = true;
  } else if (plan.want_onboarding) {
    plan.start_tour = false;
  } else {
    plan.start_tour = !settings.settings_folder || !settings.tour_seen;
  }
  return plan;
}

OnboardingState onboarding_at_start(const StartupPlan& plan, const StartupSettings& settings) {
  OnboardingState s;
  s.theme_at_open = settings.dark_theme ? 1 : 0;
  s.dismiss_result = plan.language_from_file ? 0 : 1;
  s.follow_with_tour = s.dismiss_result;
  s.keymap_at_open = settings.keymap_preset;
  s.language = static_cast<std::uint8_t>(plan.language);
  s.language_at_open = s.language;
  s.system_language = static_cast<std::uint8_t>(settings.system_language);
  s.step = 0;
  return s;
}

std::string startup_status_text(const std::optional<std::string>& last_error,
                                const std::optional<std::string>& output_device_name,
                                std::optional<std::uint32_t> stream_rate) {
  if (last_error) {
    return fmt::format("{}: {}", kAudioHostName, *last_error);
  }
  const double khz = static_cast<double>(stream_rate.value_or(model::kRateWithoutStream)) / 1000.0;
  return fmt::format("{} · {} · {:.1f} kHz", kAudioHostName, output_device_name.value_or("Default"),
                     khz);
}

std::unique_ptr<App> create_app(StartupEnv env) {
  // Sample caches and export renders that a killed or crashed run left in
  // the temporary folder go first: no live process holds them.
  core::remove_orphan_temp_files(core::temp_folder());
  // So do settings values a crash left half-written beside their files.
  core::remove_stale_setting_temps(core::kSettingFiles);

  auto app = std::make_unique<App>();
  app->hooks = std::move(env.hooks);
  if (env.clock) {
    app->clock = std::move(env.clock);
  }

  // 1-3. Language, switches, onboarding or tour.
  const StartupSettings settings = read_startup_settings();
  const StartupPlan plan = plan_startup(settings, env.args);
  app->settings.language = plan.language;

  // 4. Fonts.
  if (app->hooks.setup_fonts) {
    app->hooks.setup_fonts(plan.font_language);
  }

  // 5. Theme and preset.
  app->settings.dark_theme = settings.dark_theme;
  app->settings.keymap_preset = settings.keymap_preset;
  app->settings.palette = build_theme_palette(settings.dark_theme);

  // 6. Project and registry.
  app->doc.project = model::Timeline{};
  engine::AudioEngine& eng = app->audio.engine;
  if (env.registry) {
    eng.registry = std::move(env.registry);
  }
  if (env.mixer) {
    eng.mixer_main = std::move(*env.mixer);
  }
  eng.devices = std::move(env.devices);

  // 7-8. The engine on the remembered output device (the system default when
  // none is named or the named one is gone).
  engine::start_output_from_settings(eng, app->doc.project);
  if (!output_stream_open(eng)) {
    eng.output_device_name.reset();
    eng.input_device_name.reset();
    eng.follow_default_output = true;
  }

  // 9. The project runs at the stream's rate: an edit, so it counts as modified.
  const std::uint32_t rate = output_stream_rate(eng).value_or(model::kRateWithoutStream);
  if (rate != app->doc.project.sample_rate) {
    app->doc.project.sample_rate = rate;
    app->doc.project.mark_edited();
  }

  // 10. First snapshot.
  sync_engine_snapshot(*app);

  // 11. Status line.
  set_status(*app,
             startup_status_text(eng.last_error, eng.output_device_name, output_stream_rate(eng)),
             kStatusInfo);

  // 12. Measurements.
  app->chores.memory_mb = working_set_mib();
  app->chores.startup_ms = elapsed_ms(env.start_instant, app->clock());

  // 13. Device lists.
  refresh_audio_devices(*app);

  // 14. Timers.
  const Instant now = app->clock();
  app->chores.memory_timer = now;
  app->chores.device_watch_timer = now;
  app->chores.chore_timer = now;

  // 15. Onboarding.
  if (plan.onboarding_at_start) {
    open_modal(*app, LanguageOnboardingModal{onboarding_at_start(plan, settings)});
  }

  // 16. Quick tour; an empty timeline gets the demonstration clips first.
  if (plan.start_tour) {
    close_modal(*app);
    const bool has_clip = std::ranges::any_of(
        app->doc.project.tracks, [](const model::Track& t) { return !t.clips.empty(); });
    if (!has_clip && app->hooks.load_demo_clips) {
      app->hooks.load_demo_clips(*app);
      sync_engine_snapshot(*app);
    }
    app->overlay.tour_step = 0;
    app->overlay.tour_state = kTourRunning;
  }
  return app;
}

}  // namespace vorlane::ui::shell
