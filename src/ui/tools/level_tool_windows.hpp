#pragma once
// Level tool windows: amplify, peak normalize, loudness normalize (with the
// loudness measured when the window opened) and silence truncation (with a
// live preview of the gaps it would cut). The shell renders the change into
// the selection, or the whole project, after the window.

#include <span>
#include <string>
#include <vector>

#include "ui/toolkit/language.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_rows.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(AmplifySelectionModal& window,
                                          const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(PeakNormalizeModal& window, const ToolWindowContext& ctx);
/// The loudness and peak measured at opening, then presets and two rows.
ToolWindowReport show_tool_window_content(LoudnessNormalizeModal& window,
                                          const ToolWindowContext& ctx);
/// Three rows; the kept gap never exceeds the minimum silence; the preview
/// is analysed again only in a frame in which a row moved.
ToolWindowReport show_tool_window_content(TruncateSilenceModal& window,
                                          const ToolWindowContext& ctx);

/// The measurement line of the loudness window ("Measured: ... LUFS ...").
std::string loudness_measurement_text(toolkit::Language language, float lufs, float peak_dbfs);
/// The preview line of the silence window ("Detected ... silent gaps ...").
std::string silence_preview_text(toolkit::Language language, const media::SilenceReport& preview);

/// The value rows of the loudness and of the silence window (each window's
/// captions share one column count).
std::span<const ValueRowSpec> loudness_value_rows();
std::span<const ValueRowSpec> silence_value_rows();

/// Every text of the four windows, for the font atlas.
std::vector<toolkit::LocalText> level_tool_window_texts();

}  // namespace vorlane::ui::tools
