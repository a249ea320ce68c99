#pragma once
// The plug-in browser window: the scanned catalogue, a search and the
// insertion of a plug-in into a track or the master bus.

#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(AudioUnitBrowserModal& window,
                                          const ToolWindowContext& ctx);

}  // namespace vorlane::ui::tools
