#include "ui/tools/level_tool_windows.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(AmplifySelectionModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

ToolWindowReport show_tool_window_content(PeakNormalizeModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

ToolWindowReport show_tool_window_content(LoudnessNormalizeModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

ToolWindowReport show_tool_window_content(TruncateSilenceModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

}  // namespace vorlane::ui::tools
