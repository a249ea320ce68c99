/*
 * Maps a lane's clips, crossfades, markers and grid lines to screen positions and picks which of
 * them to draw or hit test. The searches rely on clips sorted by start plus clip_reach's running
 * maximum of ends. track_clip_reach caches that per track and rebuilds it when the revision, clip
 * storage or count changes; without it every clip is a candidate.
 */
#include "ui/timeline/lane_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::timeline {

// Example: 400 clamps to 320, and 50 rises to 112.
float row_height(float stored) noexcept {
  // A NaN height (hand-edited file) reads as the smallest row.
  return stored >= kMinRowHeight ? std::min(stored, kMaxRowHeight) : kMinRowHeight;
}

std::optional<ClipSpan> visible_clip_span(const model::Clip& clip, const TimeAxis& axis,
                                          float lane_right) noexcept {
  ClipSpan s;
  s.x_start = axis.x_of_frame(clip.timeline_start);
  s.x_end = axis.x_of_frame(clip.end());
  // Negated comparisons also reject a NaN x; a clip starting at lane_right or ending left of the
  // lane is hidden.
  if (!(s.x_start < lane_right) || !(s.x_end >= axis.lane_left)) {
    return std::nullopt;
  }
  s.x0 = std::max(axis.lane_left, s.x_start);
  s.x1 = std::min(lane_right, s.x_end);
  // A clip thinner than a point still gets one point: x0 100 and x1 100.3 give w 1.
  s.w = std::max(s.x1 - s.x0, 1.0f);
  return s;
}

namespace {

// The sum is capped at the maximum instead of wrapping, so a huge source offset cannot turn into a
// small frame.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) noexcept {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

SourceRange visible_source_range(const model::Clip& clip, std::uint64_t f0,
                                 std::uint64_t f1) noexcept {
  const std::uint64_t start = clip.timeline_start;
  const std::uint64_t end = clip.end();
  SourceRange r;
  // An f0 before the clip's start counts from its start. Example: start 1000, source_offset 50, f0
  // 990, f1 1200, end 1100 give first 50 and last 150.
  r.first = add_saturating(clip.source_offset, std::max(f0, start) - start);
  const std::uint64_t right = std::min(f1, end);
  r.last = add_saturating(clip.source_offset, right > start ? right - start : 0);
  return r;
}

namespace {

// Only a b that starts strictly inside a makes a mark; the overlap runs from b's start to the
// earlier end, clamped to the lane.
std::optional<CrossfadeMark> crossfade_mark(const model::Clip& a, const model::Clip& b,
                                            const TimeAxis& axis, float lane_right) noexcept {
  if (b.length == 0 || !(a.timeline_start < b.timeline_start && b.timeline_start < a.end())) {
    return std::nullopt;
  }
  const float xa = std::max(axis.x_of_frame(b.timeline_start), axis.lane_left);
  const float xb = std::min(axis.x_of_frame(std::min(a.end(), b.end())), lane_right);
  if (xb - xa >= 4.0f) {
    return CrossfadeMark{xa, xb};
  }
  return std::nullopt;
}

}  // namespace

void crossfade_marks(std::span<const model::Clip> clips, const TimeAxis& axis, float lane_right,
                     std::vector<CrossfadeMark>& out) {
  out.clear();
  for (std::size_t i = 1; i < clips.size(); ++i) {
    if (const auto m = crossfade_mark(clips[i - 1], clips[i], axis, lane_right)) {
      out.push_back(*m);
    }
  }
}

void crossfade_marks(std::span<const model::Clip> clips, std::span<const std::size_t> drawn,
                     const TimeAxis& axis, float lane_right, std::vector<CrossfadeMark>& out) {
  out.clear();
  for (const std::size_t i : drawn) {
    // Index 0 has no left neighbour, and an index past the list is skipped rather than read.
    if (i == 0 || i >= clips.size()) {
      continue;
    }
    if (const auto m = crossfade_mark(clips[i - 1], clips[i], axis, lane_right)) {
      out.push_back(*m);
    }
  }
}

void clip_reach(std::span<const model::Clip> clips, std::vector<std::uint64_t>& out) {
  out.resize(clips.size());
  std::uint64_t reach = 0;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    // Example: ends 50, 30, 80 give reach 50, 50, 80; the running maximum keeps the array sorted
    // for binary search.
    reach = std::max(reach, clips[i].end());
    out[i] = reach;
  }
}

ClipRange clips_reaching(std::span<const model::Clip> clips, std::span<const std::uint64_t> reach,
                         std::uint64_t f0, std::uint64_t f1) noexcept {
  if (reach.size() != clips.size()) {
    return {0, clips.size()};  // no index: every clip is a candidate
  }
  // The first clip whose running end passes f0: none before it reaches f0.
  const auto first = std::upper_bound(reach.begin(), reach.end(), f0);
  // Example: reach 50, 50, 80 with f0 60 gives begin 2.
  const auto begin = static_cast<std::size_t>(first - reach.begin());
  // The first clip that starts after f1.
  const auto last =
      std::upper_bound(clips.begin() + static_cast<std::ptrdiff_t>(begin), clips.end(), f1,
                       [](std::uint64_t f, const model::Clip& c) { return f < c.timeline_start; });
  return {begin, static_cast<std::size_t>(last - clips.begin())};
}

void clips_to_draw(std::span<const model::Clip> clips, std::span<const std::uint64_t> reach,
                   const TimeAxis& axis, float lane_right, std::vector<std::size_t>& out) {
  out.clear();
  // A frame of margin beyond what the rounding of the edges could miss.
  const std::uint64_t f0 = axis.frame_at_x(axis.lane_left);
  const std::uint64_t f1 = axis.frame_at_x(lane_right);
  // f0 is widened by two frames and f1 by one, stopping at 0 and UINT64_MAX rather than wrapping.
  const ClipRange r =
      clips_reaching(clips, reach, f0 > 1 ? f0 - 2 : 0, f1 < UINT64_MAX ? f1 + 1 : f1);
  // Skipping needs the reach array; without it every clip in the range is tested on its own.
  const bool indexed = reach.size() == clips.size();
  std::size_t i = r.begin;
  while (i < r.end) {
    const model::Clip& c = clips[i];
    const auto span = visible_clip_span(c, axis, lane_right);
    if (span) {
      out.push_back(i);
    }
    std::size_t next = i + 1;
    if (indexed && span) {
      // This clip covers its first pixel column: the clips after it that
      // start and end in that column add nothing to see. Those that reach
      // past it are drawn. While no clip so far reaches past the column the
      // running end finds the next such clip by binary search; past a long
      // clip underneath, it takes one step per clip.
      const std::uint64_t column_end = axis.frame_at_x(std::floor(span->x_start) + 1.0f);
      // j is the first clip from next on that starts at or after column_end; the clips before it
      // start before column_end.
      const auto starts_after = std::lower_bound(
          clips.begin() + static_cast<std::ptrdiff_t>(next),
          clips.begin() + static_cast<std::ptrdiff_t>(r.end), column_end,
          [](const model::Clip& a, std::uint64_t f) { return a.timeline_start < f; });
      const auto j = static_cast<std::size_t>(starts_after - clips.begin());
      while (next < j) {
        // All clips up to next end before column_end, so the search jumps to the first whose
        // running end reaches it.
        if (reach[next] < column_end) {
          const auto past =
              std::lower_bound(reach.begin() + static_cast<std::ptrdiff_t>(next),
                               reach.begin() + static_cast<std::ptrdiff_t>(j), column_end);
          next = static_cast<std::size_t>(past - reach.begin());
        } else if (clips[next].end() < column_end) {
          ++next;
        } else {
          // This clip reaches past the column and is examined as the next i.
          break;
        }
      }
    }
    i = next;
  }
}

std::span<const model::Clip> clips_near_x(std::span<const model::Clip> clips,
                                          std::span<const std::uint64_t> reach,
                                          const TimeAxis& axis, float x, float slack) noexcept {
  const std::uint64_t f0 = axis.frame_at_x(x - slack);
  const std::uint64_t f1 = axis.frame_at_x(x + slack);
  // One frame of margin each way, saturating, so a clip at the edge of the slack is still a
  // candidate.
  const ClipRange r =
      clips_reaching(clips, reach, f0 > 0 ? f0 - 1 : 0, f1 < UINT64_MAX ? f1 + 1 : f1);
  return clips.subspan(r.begin, r.end - r.begin);
}

MarkerRange markers_between_x(std::span<const model::Marker> markers, const TimeAxis& axis,
                              float x0, float x1) noexcept {
  const std::uint64_t f0 = axis.frame_at_x(x0);
  const std::uint64_t f1 = axis.frame_at_x(x1);
  const std::uint64_t lo = f0 > 0 ? f0 - 1 : 0;
  const std::uint64_t hi = f1 < UINT64_MAX ? f1 + 1 : f1;
  const auto first =
      std::lower_bound(markers.begin(), markers.end(), lo,
                       [](const model::Marker& m, std::uint64_t f) { return m.frame < f; });
  const auto last =
      std::upper_bound(first, markers.end(), hi,
                       [](std::uint64_t f, const model::Marker& m) { return f < m.frame; });
  return {static_cast<std::size_t>(first - markers.begin()),
          static_cast<std::size_t>(last - markers.begin())};
}

std::span<const std::uint64_t> track_clip_reach(const TimelineViewState& view,
                                                const model::Timeline& project,
                                                const model::Track& track) {
  // An empty span makes clips_reaching treat every clip as a candidate.
  if (view.clip_drag.active() && view.clip_drag.track_id == track.id) {
    return {};
  }
  TimelineViewState::ClipReachEntry& e = view.clip_reach[track.id];
  // The data pointer catches a reallocated clip vector and the count catches a resize, even when
  // the revision did not change.
  if (e.revision != project.revision || e.clips != track.clips.data() ||
      e.count != track.clips.size() || e.reach.size() != track.clips.size()) {
    clip_reach(track.clips, e.reach);
    e.revision = project.revision;
    e.clips = track.clips.data();
    e.count = track.clips.size();
  }
  return e.reach;
}

void grid_line_times(double scroll_s, double px_per_s, float lane_width, std::vector<double>& out) {
  out.clear();
  for_each_grid_line(scroll_s, px_per_s, lane_width, [&out](double t) { out.push_back(t); });
}

}  // namespace vorlane::ui::timeline
