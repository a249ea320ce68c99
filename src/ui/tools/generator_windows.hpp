#pragma once
// Signal generator windows: a tone of one of four wave shapes, a sine chirp
// sweep and white noise. Each edits its parameters with value rows and
// reports apply from its button; the shell generates the signal after the
// window and puts it on a new track.

#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(GenerateToneModal& window, const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(GenerateChirpModal& window, const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(GenerateWhiteNoiseModal& window,
                                          const ToolWindowContext& ctx);

}  // namespace vorlane::ui::tools
