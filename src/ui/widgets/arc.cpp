/*
 * Approximates a circular arc with a polyline. arc_segment_count turns the sweep into 4 to 48
 * segments, arc_points fills a fixed array with n + 1 points evenly spaced in angle, and paint_arc
 * strokes those points as one open path.
 */
#include "ui/widgets/arc.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "ui/toolkit/painter.hpp"

namespace vorlane::ui::widgets {

int arc_segment_count(float sweep) {
  // Fourteen segments per radian, for example a 1.5-radian sweep gives ceil(21) = 21 segments, and
  // a 4-radian sweep gives 56, which is capped at 48. The negated comparison also catches a NaN
  // sweep.
  const float n = std::ceil(std::fabs(sweep) * 14.0f);
  if (!(n > kArcMinSegments)) {
    return kArcMinSegments;  // also a NaN sweep
  }
  return n >= kArcMaxSegments ? kArcMaxSegments : static_cast<int>(n);
}

ArcPoints arc_points(ImVec2 centre, float radius, float angle_from, float angle_to) {
  ArcPoints arc;
  const float sweep = angle_to - angle_from;
  const int n = arc_segment_count(sweep);
  for (int i = 0; i <= n; ++i) {
    // The last point is set to angle_to directly rather than computed, so float rounding cannot
    // leave the arc's end short.
    const float a = i == n ? angle_to : angle_from + sweep * static_cast<float>(i) / n;
    arc.points[arc.count++] =
        ImVec2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
  }
  return arc;
}

void paint_arc(toolkit::Painter& painter, ImVec2 centre, float radius, float angle_from,
               float angle_to, float width, toolkit::Color32 colour) {
  const ArcPoints arc = arc_points(centre, radius, angle_from, angle_to);
  painter.polyline(std::span<const ImVec2>(arc.points.data(), arc.count), colour, width, false);
}

}  // namespace vorlane::ui::widgets
