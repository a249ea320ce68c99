#pragma once
// The keyboard shortcuts window (the cheat sheet): the keymap preset row, the
// active preset's description, its bindings in four sections over two
// columns, and a footer with a tip and a close button. A preset button
// reports the switch (the shell stores, saves and toasts it) and the rest of
// the frame already shows the clicked preset.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/toolkit/keymap_preset.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(ShortcutsCheatSheetModal& window,
                                          const ToolWindowContext& ctx);

/// The whole content (the overload above calls it).
ToolWindowReport show_shortcuts_window(const ToolWindowContext& ctx);

/// One line of the sheet, as drawn: both texts already in this platform's
/// key names.
struct ShortcutRow {
  std::string keys;
  std::string action;
  bool operator==(const ShortcutRow&) const = default;
};

struct ShortcutSection {
  std::string title;
  std::vector<ShortcutRow> rows;
};

inline constexpr std::size_t kShortcutSectionCount = 4;

/// The four sections of `preset` in `language`, each with the rows that
/// preset has, in its order. Pure.
std::array<ShortcutSection, kShortcutSectionCount> build_shortcut_sections(
    toolkit::KeymapPreset preset, toolkit::Language language);

/// Every action text of the tables (49), for tests and the font atlas.
std::vector<toolkit::LocalText> shortcut_action_texts();

/// Every text table of the window, for the font atlas.
std::vector<toolkit::LocalText> shortcuts_window_texts();

}  // namespace vorlane::ui::tools
