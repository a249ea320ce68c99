#pragma once
// Geometry of the track rows and of the clips in a lane: row height, the
// track colour as drawn, a clip's visible span and source range, the
// crossfade marks between list neighbours and the time grid.
//
// Pure functions over the project's values and the time axis; the drawing
// in track_lanes.cpp follows them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/timeline.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_view_state.hpp"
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
/// Clips narrower than this (a pixel column or two) show as plain strips,
/// one for each run of them that touch, and without fade dots: their
/// rounding, waveform, fades and dots would not show at that width, and a
/// lane of a million clips would draw a few of each in every column.
inline constexpr float kNarrowClipWidth = 2.0f;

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

/// The same over the clips at `drawn` (indices into `clips`, ascending): the
/// pair (i - 1, i) for every drawn i. A pair whose later clip is not drawn
/// is narrower than a pixel, so this finds every mark that is 4 points wide.
void crossfade_marks(std::span<const model::Clip> clips, std::span<const std::size_t> drawn,
                     const TimeAxis& axis, float lane_right, std::vector<CrossfadeMark>& out);

// ---- finding clips in view ---------------------------------------------------------

/// For each clip of a track, the latest end among it and the clips before it
/// (non-decreasing). Clips are sorted by start but may overlap, so a clip
/// that starts long before the view can still reach into it: the running
/// end tells how far back to look.
void clip_reach(std::span<const model::Clip> clips, std::vector<std::uint64_t>& out);

/// Indices [begin, end) of clips.
struct ClipRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// The clips that may reach the frames [f0, f1]: found by binary search over
/// the starts and `reach` (that of `clip_reach`); every clip outside the range
/// lies wholly before f0 or starts after f1.
ClipRange clips_reaching(std::span<const model::Clip> clips, std::span<const std::uint64_t> reach,
                         std::uint64_t f0, std::uint64_t f1) noexcept;

/// The clips to draw in the lane, in list order (the later on top): those in
/// view, but of the clips that start and end within one pixel column only the
/// first, which covers that column anyway. So a lane draws a few clips per
/// column however many it holds, at O(log n) each.
void clips_to_draw(std::span<const model::Clip> clips, std::span<const std::uint64_t> reach,
                   const TimeAxis& axis, float lane_right, std::vector<std::size_t>& out);

/// The clips that may lie within `slack` points of x: the candidates of a
/// hit test, as a sub-span of `clips`.
std::span<const model::Clip> clips_near_x(std::span<const model::Clip> clips,
                                          std::span<const std::uint64_t> reach,
                                          const TimeAxis& axis, float x, float slack) noexcept;

/// Indices [begin, end) of markers.
struct MarkerRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};
/// The markers (sorted by frame) whose x may lie within [x0, x1], a frame
/// of margin on each side, by binary search.
MarkerRange markers_between_x(std::span<const model::Marker> markers, const TimeAxis& axis,
                              float x0, float x1) noexcept;

/// The track's running clip ends (`clip_reach`) from the view's store, built
/// again when stale; empty while a clip of the track is dragged (the dragged
/// clip is out of order until the drag ends), which makes every clip a
/// candidate.
std::span<const std::uint64_t> track_clip_reach(const TimelineViewState& view,
                                                const model::Timeline& project,
                                                const model::Track& track);

/// Calls `f` with the time in seconds of each grid line over the visible
/// lane width, left to right: whole multiples of the major step.
template <typename F>
void for_each_grid_line(double scroll_s, double px_per_s, float lane_width, F&& f) {
  const double p = std::max(px_per_s, kMinPxPerS);
  const double step = major_grid_step(p);
  const double last = scroll_s + static_cast<double>(lane_width) / p + step;
  for (double n = std::floor(scroll_s / step);; n += 1.0) {
    const double t = step * n;
    if (t > last) {
      break;
    }
    f(t);
  }
}

/// Times in seconds of the grid lines over the visible lane width.
void grid_line_times(double scroll_s, double px_per_s, float lane_width, std::vector<double>& out);

}  // namespace vorlane::ui::timeline
