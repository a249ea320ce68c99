/*
 * Builds the read-only context the tool windows read each frame from the App and the panel frame,
 * sends the open modal variant to the tools library's content function, and stores small lambdas
 * over these functions in the shell hooks. The dialog, onboarding and update hooks pass the App
 * and frame straight through, and the update window gets a view of the App's update fields rebuilt
 * on every call.
 */
#include "ui/shell/modals/tool_window_hook.hpp"

#include <variant>

#include "ui/tools/onboarding.hpp"
#include "ui/tools/tool_windows.hpp"
#include "ui/tools/update_window.hpp"

namespace vorlane::ui::shell {

tools::ToolWindowContext tool_window_context(const App& app, const PanelFrame& frame) {
  // The key picks which stored silence levels and loudness results the context exposes for the
  // current measurement.
  const tools::MeasureKey key = measure_key(app);
  return tools::ToolWindowContext{
      .palette = frame.palette,
      .language = frame.language,
      .input = frame.input,
      .project = app.doc.project,
      .engine = app.audio.engine,
      .plugin_list = app.audio.plugin_list,
      .plugin_scan_running = app.audio.au_scan_in_flight,
      .keymap_preset = app.settings.keymap_preset,
      .silence_levels = app.overlay.measures.silence_for(key),
      .loudness = app.overlay.measures.loudness_for(key),
  };
}

ToolWindowReport show_dialogs(ModalState& modal, const App& app, const PanelFrame& frame) {
  const tools::ToolWindowContext ctx = tool_window_context(app, frame);
  return std::visit(
      [&ctx](auto& window) -> ToolWindowReport {
        // The choice is made at compile time for each variant type: only types with a matching
        // content overload are drawn, so adding a variant without one compiles and shows nothing.
        if constexpr (requires { tools::show_tool_window_content(window, ctx); }) {
          return tools::show_tool_window_content(window, ctx);
        } else {
          // A default report, meaning the window asked for nothing this frame.
          return {};
        }
      },
      modal);
}

void install_tool_windows(ShellHooks& hooks) {
  // The content function the modal layer calls inside the tool window's frame.
  auto show_dialogs_closure = [](ModalState& modal, App& app, const PanelFrame& frame) {
    return show_dialogs(modal, app, frame);
  };
  hooks.show_dialogs = show_dialogs_closure;
  // The onboarding view takes its dark flag from the palette rather than from the settings.
  hooks.show_onboarding = [](OnboardingState& state, App& app, const PanelFrame& frame,
                             float width) {
    return tools::show_onboarding(tools::OnboardingView{.state = state,
                                                        .keymap_preset = app.settings.keymap_preset,
                                                        .dark = frame.palette.dark,
                                                        .palette = frame.palette,
                                                        .width = width});
  };
  hooks.show_update_dialog = [](App& app, const PanelFrame& frame, bool required) {
    return show_update_window_content(app, frame, required);
  };
}

tools::UpdateView update_view(const App& app, bool required) {
  const UpdateGroup& u = app.update;
  return tools::UpdateView{
      .downloading = u.update_install_in_flight,
      .checking = u.update_check_in_flight,
      .error = u.update_error,
      .result = u.update_check,
      .notice = u.update_install_status,
      .required = required,
  };
}

UpdateWindowReport show_update_window_content(const App& app, const PanelFrame& frame,
                                              bool required) {
  return tools::show_update_dialog(update_view(app, required), frame.palette, frame.language);
}

}  // namespace vorlane::ui::shell
