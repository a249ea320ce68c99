#pragma once
// Interim copy until the timeline layer lands: the fields the shell touches.
#include <cstdint>
#include <optional>
#include <utility>

namespace vorlane::ui::timeline {

enum class EditTool : std::uint8_t { SmartSelect = 0, Move = 1, Razor = 2 };

struct TimelineViewState {
  std::optional<std::uint64_t> selected_track;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_clip;
  double scroll_s = 0.0;
  double px_per_s = 120.0;
  float lane_width = 900.0f;
  bool smart_snap = true;
  bool follow_playhead = true;
  EditTool edit_tool = EditTool::SmartSelect;
};

struct TimelineAction {
  std::uint8_t code = 255;
  std::uint64_t value = 0;
};

}  // namespace vorlane::ui::timeline
