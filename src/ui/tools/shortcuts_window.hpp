#pragma once
// The keyboard shortcuts window: the bindings of the active keymap preset.

#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(ShortcutsCheatSheetModal& window,
                                          const ToolWindowContext& ctx);

}  // namespace vorlane::ui::tools
