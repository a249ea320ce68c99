#pragma once
// The time and pitch window: a tempo change that keeps the pitch, a pitch
// change that keeps the length, or a tape-like speed change, of the time
// selection (or the whole project), with the length before and after; the
// shell renders it after the window. Each mode keeps its own value.

#include <cstdint>
#include <string>
#include <vector>

#include "model/timeline.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

/// What the change would work on, computed every frame from the project.
struct TimePitchScope {
  bool selection = false;    ///< a time selection with end after start; else the whole project
  std::uint64_t frames = 0;  ///< its length (the end of the last clip for the whole project)
  double seconds = 0.0;      ///< frames / max(rate, 1)
};
TimePitchScope time_pitch_scope(const model::Timeline& project);

/// The summary line of the mode and whether the change can be applied.
struct TimePitchSummary {
  std::string text;
  bool applicable = false;
};
TimePitchSummary time_pitch_summary(const TimePitchModal& window, const TimePitchScope& scope,
                                    toolkit::Language language);

ToolWindowReport show_tool_window_content(TimePitchModal& window, const ToolWindowContext& ctx);

/// The window: mode row, the mode's two rows, the summary and the apply
/// button.
ToolWindowReport show_time_pitch_window(TimePitchModal& window, const ToolWindowContext& ctx);
/// The row of the three modes.
void show_time_pitch_modes(TimePitchModal& window, const ToolWindowContext& ctx);
void show_tempo_presets(TimePitchModal& window, const ToolWindowContext& ctx);
void show_tempo_slider(TimePitchModal& window, const ToolWindowContext& ctx);
void show_semitone_buttons(TimePitchModal& window, const ToolWindowContext& ctx);
void show_pitch_slider(TimePitchModal& window, const ToolWindowContext& ctx);
void show_speed_presets(TimePitchModal& window, const ToolWindowContext& ctx);
void show_speed_slider(TimePitchModal& window, const ToolWindowContext& ctx);

/// Every text of the window, for the font atlas.
std::vector<toolkit::LocalText> time_pitch_window_texts();

}  // namespace vorlane::ui::tools
