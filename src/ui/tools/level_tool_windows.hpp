#pragma once
// Level tool windows: amplify, peak normalize, loudness normalize (with the
// loudness measured when the window opened) and silence truncation (with a
// live preview of the gaps it would cut). The shell renders the change into
// the selection, or the whole project, after the window.

#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(AmplifySelectionModal& window,
                                          const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(PeakNormalizeModal& window, const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(LoudnessNormalizeModal& window,
                                          const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(TruncateSilenceModal& window,
                                          const ToolWindowContext& ctx);

}  // namespace vorlane::ui::tools
