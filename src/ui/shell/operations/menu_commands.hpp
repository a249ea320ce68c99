#pragma once
// The App-level operations that the menu's commands share with the bars, the
// modal layer and the tour (new project, language switch, language
// onboarding), and the menu model's installation.
//
// Design notes:
// - UI thread only; a new project also rewinds the engine's transport.

#include "ui/shell/app/app.hpp"
#include "ui/shell/commands/command.hpp"
#include "ui/shell/commands/menu_ids.hpp"

namespace vorlane::ui::shell {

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

/// Fills the menu hook: the menu model rebuild.
void install_menus(ShellHooks& hooks);

}  // namespace vorlane::ui::shell
