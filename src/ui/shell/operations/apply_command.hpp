#pragma once
// The one place that carries out a user's command: every menu entry, key
// binding and button of the bars arrives here as a `Command` value. Defined
// in commands.cpp, beside the operations the commands share.

#include "ui/shell/commands/command.hpp"

namespace vorlane::ui::shell {

struct App;

/// Carries out one command.
void apply_command(App& app, const Command& command);

/// The menu's and the keyboard's entries into `apply_command`.
void run_menu_command(App& app, const MenuCommand& command);
void run_key_action(App& app, const KeyAction& action);

}  // namespace vorlane::ui::shell
