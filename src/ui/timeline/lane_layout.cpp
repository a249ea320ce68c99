#include "ui/timeline/lane_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::timeline {

float row_height(float stored) noexcept {
  // A NaN height (hand-edited file) reads as the smallest row.
  return stored >= kMinRowHeight ? std::min(stored, kMaxRowHeight) : kMinRowHeight;
}

std::optional<ClipSpan> visible_clip_span(const model::Clip& clip, const TimeAxis& axis,
                                          float lane_right) noexcept {
  ClipSpan s;
  s.x_start = axis.x_of_frame(clip.timeline_start);
  s.x_end = axis.x_of_frame(clip.end());
  if (!(s.x_start < lane_right) || !(s.x_end >= axis.lane_left)) {
    return std::nullopt;
  }
  s.x0 = std::max(axis.lane_left, s.x_start);
  s.x1 = std::min(lane_right, s.x_end);
  s.w = std::max(s.x1 - s.x0, 1.0f);
  return s;
}

namespace {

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
  r.first = add_saturating(clip.source_offset, std::max(f0, start) - start);
  const std::uint64_t right = std::min(f1, end);
  r.last = add_saturating(clip.source_offset, right > start ? right - start : 0);
  return r;
}

void crossfade_marks(std::span<const model::Clip> clips, const TimeAxis& axis, float lane_right,
                     std::vector<CrossfadeMark>& out) {
  out.clear();
  for (std::size_t i = 1; i < clips.size(); ++i) {
    const model::Clip& a = clips[i - 1];
    const model::Clip& b = clips[i];
    if (b.length == 0 || !(a.timeline_start < b.timeline_start && b.timeline_start < a.end())) {
      continue;
    }
    const float xa = std::max(axis.x_of_frame(b.timeline_start), axis.lane_left);
    const float xb = std::min(axis.x_of_frame(std::min(a.end(), b.end())), lane_right);
    if (xb - xa >= 4.0f) {
      out.push_back({xa, xb});
    }
  }
}

void grid_line_times(double scroll_s, double px_per_s, float lane_width, std::vector<double>& out) {
  out.clear();
  const double p = std::max(px_per_s, kMinPxPerS);
  const double step = major_grid_step(p);
  const double last = scroll_s + static_cast<double>(lane_width) / p + step;
  for (double n = std::floor(scroll_s / step);; n += 1.0) {
    const double t = step * n;
    if (t > last) {
      break;
    }
    out.push_back(t);
  }
}

}  // namespace vorlane::ui::timeline
