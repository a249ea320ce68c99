#pragma once
// The application menu as data: the entry tree built from a `MenuInputs`
// record, its accelerator texts, and the process-wide published copy that
// the menu bar draws from.
//
// Design notes:
// - `build_menu_tree` is pure: the same inputs give the same tree. The
//   per-frame update calls `build_app_menu` only when the inputs changed.
// - `app_menu` is the one other global of the shell (beside the menu-id
//   queue): an immutable tree behind a shared pointer and its own mutex.
//   Readers take a reference under the lock (no copy of the tree) and draw
//   from it; the lock is never held while drawing or building. A rebuild
//   publishes a new tree; a frame that still draws the old one keeps it
//   alive until it is done.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/commands/menu_inputs.hpp"
#include "ui/toolkit/keymap_preset.hpp"

namespace vorlane::ui::shell {

using toolkit::KeymapPreset;

/// What a window entry does to the main window.
enum class WindowAction : std::uint8_t { Quit = 0, Minimize = 1, Zoom = 2, EnterFullScreen = 3 };
/// The empty window-action slot.
inline constexpr std::uint8_t kNoWindowAction = 255;

/// One node of the menu tree.
struct MenuEntry {
  enum class Kind : std::uint8_t { Submenu, Separator, Item, WindowItem };
  Kind kind = Kind::Separator;
  std::string label;                         ///< Submenu, Item, WindowItem
  std::string accelerator;                   ///< Item, WindowItem; display only
  std::vector<MenuEntry> children;           ///< Submenu, in display order
  MenuCommand command;                       ///< Item
  bool enabled = true;                       ///< Item
  bool checked = false;                      ///< Item
  WindowAction action = WindowAction::Quit;  ///< WindowItem
  bool operator==(const MenuEntry&) const = default;
};

/// Modifier bits of an accelerator.
inline constexpr std::uint8_t kAccelCtrl = 1;
inline constexpr std::uint8_t kAccelShift = 2;
inline constexpr std::uint8_t kAccelAlt = 4;

/// "Ctrl+", then "Alt+" or else "Shift+", then the key's name: bytes 8 and
/// 127 "Del", 27 "Esc", 32 "Space", any other byte itself in upper case.
/// No key: empty.
std::string accelerator_text(std::optional<char> key, std::uint8_t modifiers);

/// The accelerators that differ between the keymap presets.
enum class PresetAccelerator : std::uint8_t {
  ImportAudio,
  ExportMixdown,
  SplitAtPlayhead,
  AddMarker,
  SilenceSelection,
  ZoomToSelection,
  ZoomFitAll,
};
/// The text shown for `which` under `preset` (empty for none).
std::string preset_accelerator_text(PresetAccelerator which, KeymapPreset preset);

/// The accelerator text of a window action ("Alt+F4", "F11", or empty).
std::string_view window_action_accelerator(WindowAction action) noexcept;

/// Whether the menu shows an item for the command: the M4A exports and the
/// plug-in browser are never offered here (their items are dropped).
bool menu_offers(const MenuCommand& command) noexcept;

/// At most this many device entries per device list.
inline constexpr std::size_t kMenuDeviceLimit = 64;

/// The whole tree for `inputs`: eight top-level submenus.
std::vector<MenuEntry> build_menu_tree(const MenuInputs& inputs);

/// Builds the tree and replaces the published menu with it.
void build_app_menu(const MenuInputs& inputs);

/// The published menu: shared and never changed once published.
using PublishedMenuTree = std::shared_ptr<const std::vector<MenuEntry>>;

/// Replaces the published menu (the old tree is dropped outside the lock).
void publish_app_menu(std::vector<MenuEntry> menu);

/// The published menu (never null); empty before the first build.
PublishedMenuTree published_app_menu();

}  // namespace vorlane::ui::shell
