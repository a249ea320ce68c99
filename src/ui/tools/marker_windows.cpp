#include "ui/tools/marker_windows.hpp"

namespace vorlane::ui::tools {

// Not built yet: the window shows its frame and title only.

ToolWindowReport show_tool_window_content(EditMarkerModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

ToolWindowReport show_tool_window_content(ExportByMarkersModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

}  // namespace vorlane::ui::tools
