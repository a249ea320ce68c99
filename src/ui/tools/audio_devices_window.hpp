#pragma once
// The audio devices window: output and input device choice.

#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(AudioDevicesModal& window, const ToolWindowContext& ctx);

}  // namespace vorlane::ui::tools
