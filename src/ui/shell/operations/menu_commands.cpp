#include "ui/shell/operations/menu_commands.hpp"

// The App-level operations of the menu's commands that other parts of the
// shell share (new project, language switch, language onboarding), and the
// menu model's installation.

#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/app/ui_language.hpp"
#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/commands/menu_texts.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/jobs/recording_finish.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::Language;

std::string_view text(const App& app, MenuText t) {
  return menu_text(t, app.settings.language);
}

}  // namespace

// ---- App-level operations ------------------------------------------------------------

void new_project(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  // The recorded audio is discarded with the project.
  give_up_recording(app);
  const bool stream = output_stream_open(e);
  if (stream) {
    e.stop_transport();
  }
  // Adopted as a project of its own, so that a save of the old one still
  // running cannot name this one or clear its unsaved mark, and the engine
  // builds this project's snapshot.
  adopt_project(app, model::new_project(output_stream_rate(e)));
  model::Timeline& p = app.doc.project;
  app.ui.view = timeline::TimelineViewState{};
  if (app.hooks.clear_spectrogram_cache) {
    app.hooks.clear_spectrogram_cache(app);
  }
  e.update_project(p);
  set_status(app, text(app, MenuText::CreatedNewProject), kStatusInfo);
}

void set_language(App& app, Language language) {
  if (static_cast<std::uint8_t>(language) > 4) {
    return;
  }
  const bool onboarding = std::holds_alternative<LanguageOnboardingModal>(app.overlay.modal);
  const LanguageSwitch s = switch_language(app.settings.language, onboarding, language);
  if (!s.changed) {
    return;
  }
  if (s.close_onboarding) {
    close_modal(app);
  }
  if (!s.status.empty()) {
    set_status(app, s.status, kStatusInfo);
  }
}

void open_language_onboarding(App& app) {
  app.overlay.tour_state = kTourOff;
  if (app.hooks.setup_fonts) {
    app.hooks.setup_fonts(static_cast<std::uint8_t>(Language::Unset));
  }
  OnboardingState s;
  s.theme_at_open = app.settings.dark_theme ? 1 : 0;
  s.dismiss_result = 0;
  s.follow_with_tour = 0;
  s.keymap_at_open = app.settings.keymap_preset;
  s.language = static_cast<std::uint8_t>(app.settings.language);
  s.language_at_open = s.language;
  s.system_language = static_cast<std::uint8_t>(detect_system_language());
  s.step = 0;
  open_modal(app, LanguageOnboardingModal{s});
}

void install_menus(ShellHooks& hooks) {
  hooks.build_app_menu = [](App&, const MenuInputs& inputs) { build_app_menu(inputs); };
}

}  // namespace vorlane::ui::shell
