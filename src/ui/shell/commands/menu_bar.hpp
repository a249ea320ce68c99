#pragma once
// Drawing the application menu: the menu bar's buttons, the entries inside
// an open menu, and the window actions a click asks for.
//
// Design notes:
// - A click on a command item does not run it: it queues the item's menu id
//   (menu_ids.hpp) and the next frame runs it. A click on a window item
//   leaves its action in the caller's one-byte slot; the caller (the top
//   bar) carries it out right after the menu bar.
// - Labels may hold outside text (device names). They are drawn as plain
//   text, never as a format or an ImGui id; every entry gets PushID(index).

#include <cstdint>
#include <vector>

#include "ui/shell/commands/menu_model.hpp"
#include "ui/toolkit/color.hpp"

namespace vorlane::ui::shell {

/// Minimum width of a top-level menu's popup, in points.
inline constexpr float kMenuPopupMinWidth = 230.0f;

/// The text of an item row: "✓  " or four spaces, then the label.
std::string menu_item_text(std::string_view label, bool checked);

/// Draws `entries` inside an open menu and handles their clicks.
void show_menu_entries(const std::vector<MenuEntry>& entries, std::uint8_t& pending);

/// One menu button per top-level submenu of `menu`, each opening its popup,
/// from the current cursor position; gives the y of the buttons' bottom
/// edge (the cursor's y when nothing was drawn).
float show_app_menu_button(const std::vector<MenuEntry>& menu, toolkit::Color32 text,
                           std::uint8_t& pending);

/// Opens the top-level menu at `index` from anywhere inside a frame, as a click
/// on its button would (the window smoke test shows a menu this way).
void open_app_menu(std::size_t index);

}  // namespace vorlane::ui::shell
