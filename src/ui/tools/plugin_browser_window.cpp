#include "ui/tools/plugin_browser_window.hpp"

namespace vorlane::ui::tools {

// Not built yet: the window shows its frame and title only.

ToolWindowReport show_tool_window_content(AudioUnitBrowserModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

}  // namespace vorlane::ui::tools
