/*
 * Fills two shell hooks with lambdas that capture nothing: the panel hook redraws the timeline on
 * each call from the App's project, view and spectrogram state and the frame's palette, language
 * and engine, writing the panel's result into the caller's `action`.
 */
#include "ui/shell/frame/timeline_panel_hook.hpp"

#include "ui/shell/app/app.hpp"
#include "ui/shell/app/shell_hooks.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/toolkit/keymap_preset.hpp"

namespace vorlane::ui::shell {

void install_timeline_panel(ShellHooks& hooks) {
  hooks.show_timeline_panel = [](timeline::TimelineAction& action, App& app,
                                 const PanelFrame& frame) {
    action = timeline::show_timeline_panel(frame.palette, frame.language,
                                           toolkit::keymap_preset_of(app.settings.keymap_preset),
                                           app.doc.project, frame.engine, app.ui.view,
                                           app.ui.spectrogram_cache, app.ui.spectrogram_settings);
  };
  hooks.clear_spectrogram_cache = [](App& app) {
    timeline::clear_spectrogram_cache(app.ui.spectrogram_cache);
  };
}

}  // namespace vorlane::ui::shell
