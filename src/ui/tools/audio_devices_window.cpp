#include "ui/tools/audio_devices_window.hpp"

namespace vorlane::ui::tools {

// Not built yet: the window shows its frame and title only.

ToolWindowReport show_tool_window_content(AudioDevicesModal& /*window*/,
                                          const ToolWindowContext& /*ctx*/) {
  return {};
}

}  // namespace vorlane::ui::tools
