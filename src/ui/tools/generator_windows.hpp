#pragma once
// Signal generator windows: a tone of one of four wave shapes, a sine chirp
// sweep and white noise. Each edits its parameters with value rows and
// reports apply from its button; the shell generates the signal after the
// window and puts it on a new track.

#include <span>
#include <vector>

#include "ui/toolkit/language.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_rows.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(GenerateToneModal& window, const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(GenerateChirpModal& window, const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(GenerateWhiteNoiseModal& window,
                                          const ToolWindowContext& ctx);

/// Every value row of the three windows (their captions share one column
/// count).
std::span<const ValueRowSpec> generator_value_rows();

/// Every text of the three windows, for the font atlas.
std::vector<toolkit::LocalText> generator_window_texts();

}  // namespace vorlane::ui::tools
