#pragma once
// One command path: everything a user can ask of the program (a menu entry,
// a key binding, a button of the bars) is one `Command` value, and
// `apply_command` (operations/apply_command.hpp) is the one place that
// carries it out. This file holds the tables from a menu entry and from a
// key binding to that value.
//
// Design notes:
// - UI thread only. A command runs after the panels have drawn (menu ids at
//   the start of the next frame, keys before the panels, the bars' requests
//   right after each bar), never while a widget is drawn.
// - Codes 0..80 are the menu's commands with the menu's numbering (the menu
//   ids map onto them); the codes after them are the commands the keyboard
//   and the bars have beyond the menu.
// - Where a key binding does a menu command with a difference of its own (a
//   toast, a zoom step, ripple), the difference is a payload of the command,
//   filled in by the binding's table entry, not a second implementation.

#include <cstdint>

#include "ui/toolkit/command.hpp"

namespace vorlane::ui::shell {

using toolkit::Command;
using toolkit::CommandCode;
using toolkit::kAnnounce;
using toolkit::kCommandCodeCount;
using toolkit::kKeepDeviceLists;
using toolkit::kMenuCodeCount;

struct KeyAction;
struct MenuCommand;

/// The command of a menu entry (its zoom steps are the menu's 1.4).
Command command_for_menu(const MenuCommand& command) noexcept;
/// The command of a key binding's action (its zoom steps are 1.35).
Command command_for_key_action(const KeyAction& action) noexcept;

/// Zoom factor of the menu's Zoom In (Zoom Out uses its inverse).
inline constexpr double kMenuZoomFactor = 1.4;
/// Zoom factor of the keyboard's Zoom In.
inline constexpr double kKeyZoomFactor = 1.35;

}  // namespace vorlane::ui::shell
