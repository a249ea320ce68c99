#pragma once
// The shell's side of the tool windows: the content function the modal
// layer frames (`show_dialogs`) builds the tools library's read-only context
// from the App and the frame, and draws the window of the open modal.

#include "ui/shell/app/app.hpp"
#include "ui/shell/app/modal_state.hpp"
#include "ui/shell/app/shell_hooks.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/update_window.hpp"

namespace vorlane::ui::shell {

/// The context the open tool window reads this frame.
tools::ToolWindowContext tool_window_context(const App& app, const PanelFrame& frame);

/// Draws the content of the tool window `modal` (a copy the window edits in
/// place) and gives its report; variants without a content draw nothing.
ToolWindowReport show_dialogs(ModalState& modal, const App& app, const PanelFrame& frame);

/// What the update window reads of the App's update fields; `required`: a
/// required update holds the program. Refers into `app`.
tools::UpdateView update_view(const App& app, bool required);

/// The update window's content over the App's update fields; `required`:
/// a required update holds the program.
UpdateWindowReport show_update_window_content(const App& app, const PanelFrame& frame,
                                              bool required);

/// Fills `show_dialogs`, `show_onboarding` and `show_update_dialog`.
void install_tool_windows(ShellHooks& hooks);

}  // namespace vorlane::ui::shell
