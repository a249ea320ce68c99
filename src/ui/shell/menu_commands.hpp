#pragma once
// The menu commands: one handler for every command code, and the App-level
// operations it shares with the keyboard, the transport bar and the toolbar
// (new project, language switch, language onboarding).
//
// Design notes:
// - UI thread only. A command changes the App in place, starts a job, opens
//   a tool window or shows a toast; it never blocks except inside a native
//   file dialog.
// - Commands that write the engine's transport (seek, play, the test chime)
//   do so only while an output stream is open.
// - A command that opens a tool window replaces whatever window was open;
//   the window's contents and its apply action are the modal layer's.

#include "ui/shell/app.hpp"
#include "ui/shell/menu_ids.hpp"

namespace vorlane::ui::shell {

/// Runs one command.
void run_menu_command(App& app, const MenuCommand& command);

/// Zoom factor of the Zoom In command (Zoom Out uses its inverse).
inline constexpr double kMenuZoomFactor = 1.4;

/// Replaces the project by an empty one at the output's rate (floored at
/// 8000 Hz; 48000 without a stream), discarding a running recording and
/// rewinding the transport; the clipboard, the open modal, the device lists
/// and the settings stay.
void new_project(App& app);

/// Switches the UI language (files, fonts, the onboarding closed when it is
/// open) with its toast; choosing the current language outside the
/// onboarding does nothing.
void set_language(App& app, toolkit::Language language);

/// Makes preset `arg` (0..3; others do nothing) the active keymap, saves it
/// to keymap.txt and toasts the switch.
void set_keymap_preset(App& app, std::uint8_t arg);

/// Opens the language onboarding over whatever was open, stopping the tour.
void open_language_onboarding(App& app);

/// Fills the menu hooks: the command handler and the menu model rebuild.
void install_menus(ShellHooks& hooks);

}  // namespace vorlane::ui::shell
