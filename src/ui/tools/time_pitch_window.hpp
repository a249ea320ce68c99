#pragma once
// The time and pitch window: a tempo change that keeps the pitch, a pitch
// change that keeps the length, or a tape-like speed change, with the
// length before and after; the shell renders it after the window.

#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(TimePitchModal& window, const ToolWindowContext& ctx);

}  // namespace vorlane::ui::tools
