#pragma once
// Circular arcs stroked as open polylines (the knob's scale and value arc).
// Angles are radians in screen coordinates: 0 along +x, growing clockwise.

#include <imgui.h>

#include <array>
#include <cstddef>

namespace vorlane::ui::toolkit {
class Painter;
struct Color32;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

inline constexpr int kArcMinSegments = 4;
inline constexpr int kArcMaxSegments = 48;

/// Segments for a sweep (radians): clamp(ceil(|sweep| * 14), 4, 48).
int arc_segment_count(float sweep);

/// The n + 1 points of an arc; the last one lies exactly at `angle_to`.
struct ArcPoints {
  std::array<ImVec2, kArcMaxSegments + 1> points{};
  std::size_t count = 0;
};
ArcPoints arc_points(ImVec2 centre, float radius, float angle_from, float angle_to);

/// Strokes the arc as one open path of the given width and colour, no fill.
void paint_arc(toolkit::Painter& painter, ImVec2 centre, float radius, float angle_from,
               float angle_to, float width, toolkit::Color32 colour);

}  // namespace vorlane::ui::widgets
