#pragma once
// Menu ids: the number a clicked menu item queues, its command, and the
// process-wide queue between a click and the next frame.
//
// Design notes:
// - The queue is the one global of the shell: the menu drawing appends under
//   its mutex, the per-frame update takes every waiting id at the start of
//   the next frame and releases the lock before any command runs, so a
//   command that queues an id makes it wait one more frame.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/shell/commands/command.hpp"

namespace vorlane::ui::shell {

/// The menu's command codes: the first 81 of the one command type.
using MenuCode = CommandCode;

/// A command of the menus: a code, a payload byte and a 64-bit payload.
struct MenuCommand {
  std::uint8_t code = 0;
  std::uint8_t arg = 0;     ///< language or keymap preset byte
  std::uint64_t index = 0;  ///< device list index
  bool operator==(const MenuCommand&) const = default;
};

/// A command by its code, with its payloads.
constexpr MenuCommand menu_command(MenuCode code, std::uint8_t arg = 0,
                                   std::uint64_t index = 0) noexcept {
  return MenuCommand{static_cast<std::uint8_t>(code), arg, index};
}

/// The id of a command (its base id plus its payload).
std::int32_t menu_id_for_command(const MenuCommand& command) noexcept;
/// The command of an id; none for an id the table does not know.
std::optional<MenuCommand> menu_command_for_id(std::int32_t id) noexcept;

/// Appends an id at the back of the process-wide queue.
void queue_menu_id(std::int32_t id);
/// Takes every waiting id, oldest first, under the queue's lock.
std::vector<std::int32_t> take_menu_ids();

}  // namespace vorlane::ui::shell
