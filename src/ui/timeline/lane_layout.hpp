#pragma once
// Geometry of the track rows and of the clips in a lane: row height, the
// track colour as drawn, a clip's visible span and source range, the
// crossfade marks between list neighbours and the time grid.
//
// Pure functions over the project's values and the time axis; the drawing
// in track_lanes.cpp follows them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/timeline.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/widgets/track_colour.hpp"

namespace vorlane::ui::timeline {

inline constexpr float kMinRowHeight = 112.0f;
inline constexpr float kMaxRowHeight = 320.0f;
/// Clip body inset from the row's top and bottom.
inline constexpr float kClipInset = 4.0f;
/// Height of a clip's title band.
inline constexpr float kTitleBand = 18.0f;
inline constexpr float kClipRounding = 5.0f;
/// A clip narrower than this shows no name.
inline constexpr float kClipNameMinWidth = 32.0f;

/// The row height of a track: its stored height within [112, 320].
float row_height(float stored) noexcept;

/// The track colour as the lanes draw it (one rule with the effects rack).
using widgets::track_colour_drawn;

/// Where a clip lies on screen, clamped to the lane.
struct ClipSpan {
  float x_start = 0.0f;  ///< x of the clip's start, unclamped
  float x_end = 0.0f;    ///< x of the clip's end, unclamped
  float x0 = 0.0f;       ///< visible left edge
  float x1 = 0.0f;       ///< visible right edge
  float w = 1.0f;        ///< max(x1 - x0, 1)
};

/// The clip's span in the lane [lane_left, lane_right], or none when it does
/// not reach the lane.
std::optional<ClipSpan> visible_clip_span(const model::Clip& clip, const TimeAxis& axis,
                                          float lane_right) noexcept;

/// The asset frames shown between the timeline frames f0 and f1 (the frames
/// under the span's edges). Differences are taken signed: rounding may put
/// f0 one frame before the clip's start.
struct SourceRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};
SourceRange visible_source_range(const model::Clip& clip, std::uint64_t f0,
                                 std::uint64_t f1) noexcept;

/// The x-range of an overlap between list neighbours, clamped to the lane.
struct CrossfadeMark {
  float xa = 0.0f;
  float xb = 0.0f;
};
/// Marks of every neighbour pair (a, b) with a.start < b.start < a.end whose
/// overlap is at least 4 points wide on screen.
void crossfade_marks(std::span<const model::Clip> clips, const TimeAxis& axis, float lane_right,
                     std::vector<CrossfadeMark>& out);

/// Times in seconds of the grid lines over the visible lane width.
void grid_line_times(double scroll_s, double px_per_s, float lane_width, std::vector<double>& out);

}  // namespace vorlane::ui::timeline
