#include "ui/tools/time_pitch_window.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(TimePitchModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

}  // namespace vorlane::ui::tools
