#include "ui/tools/generator_windows.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(GenerateToneModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

ToolWindowReport show_tool_window_content(GenerateChirpModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

ToolWindowReport show_tool_window_content(GenerateWhiteNoiseModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

}  // namespace vorlane::ui::tools
