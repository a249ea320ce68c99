#pragma once
// The marker editor and the export by markers window.

#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(EditMarkerModal& window, const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(ExportByMarkersModal& window,
                                          const ToolWindowContext& ctx);

}  // namespace vorlane::ui::tools
