/*
 * Binds the shell's effects side-panel hook to `fx::show_track_fx_panel`, feeding it the App's
 * project, selected track and panel state each time the hook is called.
 */
#include "ui/shell/frame/fx_panel_hook.hpp"

#include "ui/fx/fx_panel.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/app/shell_hooks.hpp"

namespace vorlane::ui::shell {

void install_fx_panel(ShellHooks& hooks) {
  hooks.show_track_fx_panel = [](fx::FxPanelAction& action, App& app, const PanelFrame& frame,
                                 const fx::AnalyserSnapshot& readings) {
    // The panel's request overwrites `action` on every call.
    action =
        fx::show_track_fx_panel(app.doc.project, frame.palette, frame.language,
                                app.ui.view.selected_track, app.ui.spectrogram_settings,
                                app.ui.fx_panel_master_tab, app.ui.fx_panel_sections, readings);
  };
}

}  // namespace vorlane::ui::shell
