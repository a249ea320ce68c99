/*
 * Implements the two painters. DrawListPainter turns each call into ImDrawList work, converting
 * colours with to_imu32 and reworking counter-clockwise polygons and long polylines before ImGui
 * sees them. RecordingPainter appends one PaintCall per call for tests to query. A DrawListPainter
 * keeps a reference to its draw list, so that list must outlive it.
 */
#include "ui/toolkit/painter.hpp"

#include <algorithm>
#include <array>

namespace vorlane::ui::toolkit {

// Shoelace sum in double, halved. Worked example: the square (0,0),(1,0),(1,1),(0,1), which runs
// clockwise on screen, adds terms 0, 1, 1 and 0 for a sum of 2 and returns 1. An empty or
// collinear set gives 0.
float signed_area(std::span<const ImVec2> p) {
  double sum = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ImVec2& a = p[i];
    // The modulo pairs the last vertex with the first, closing the polygon.
    const ImVec2& b = p[(i + 1) % p.size()];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(sum * 0.5);
}

// ---- DrawListPainter ------------------------------------------------------------

void DrawListPainter::line(ImVec2 a, ImVec2 b, Color32 color, float thickness) {
  dl_.AddLine(a, b, to_imu32(color), thickness);
}

void DrawListPainter::rect(ImVec2 min, ImVec2 max, Color32 color, float rounding, float thickness) {
  dl_.AddRect(min, max, to_imu32(color), rounding, 0, thickness);
}

void DrawListPainter::rect_filled(ImVec2 min, ImVec2 max, Color32 color, float rounding) {
  dl_.AddRectFilled(min, max, to_imu32(color), rounding);
}

void DrawListPainter::circle(ImVec2 centre, float radius, Color32 color, float thickness) {
  dl_.AddCircle(centre, radius, to_imu32(color), 0, thickness);
}

void DrawListPainter::circle_filled(ImVec2 centre, float radius, Color32 color) {
  dl_.AddCircleFilled(centre, radius, to_imu32(color), 0);
}

void DrawListPainter::triangle_filled(ImVec2 a, ImVec2 b, ImVec2 c, Color32 color) {
  const ImVec2 pts[3] = {a, b, c};
  convex_polygon_filled(pts, color);
}

void DrawListPainter::convex_polygon_filled(std::span<const ImVec2> points, Color32 color) {
  if (points.size() < 3) {
    return;
  }
  // ImGui's anti-aliased fill puts its fringe outside only for clockwise
  // polygons; a counter-clockwise one gets it inside and looks shrunk, so it
  // is drawn reversed (a small one from the stack: icons draw many).
  const ImU32 col = to_imu32(color);
  // Zero area, as with a degenerate polygon, takes the unreversed path.
  if (signed_area(points) >= 0.0f) {
    dl_.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), col);
    return;
  }
  // Up to 32 points are reversed into a stack array, so no heap is touched.
  constexpr std::size_t kSmall = 32;
  if (points.size() <= kSmall) {
    std::array<ImVec2, kSmall> reversed;
    std::reverse_copy(points.begin(), points.end(), reversed.begin());
    dl_.AddConvexPolyFilled(reversed.data(), static_cast<int>(points.size()), col);
    return;
  }
  // Longer polygons reuse the scratch_ member, whose capacity persists from one call to the next.
  scratch_.assign(points.rbegin(), points.rend());
  dl_.AddConvexPolyFilled(scratch_.data(), static_cast<int>(scratch_.size()), col);
}

void DrawListPainter::polyline(std::span<const ImVec2> points, Color32 color, float thickness,
                               bool closed) {
  if (points.size() < 2) {
    return;
  }
  const ImU32 col = to_imu32(color);
  // A polyline that fits one batch goes to ImGui whole, and ImGui draws the closing segment
  // itself.
  if (points.size() <= kPolylineBatchPoints) {
    dl_.AddPolyline(points.data(), static_cast<int>(points.size()), col,
                    closed ? ImDrawFlags_Closed : ImDrawFlags_None, thickness);
    return;
  }
  // ImGui keeps a polyline's normals on the stack (alloca): a long one
  // overflows it. Pieces that share their end points draw the same line.
  std::size_t first = 0;
  // Consecutive pieces share one point: `first` moves by n - 1. With 2500 points and batches of
  // 1024, the pieces cover 0..1023, 1023..2046 and 2046..2499, then the loop stops. The loop
  // condition keeps n at 2 or more, so `first` always advances.
  while (first + 1 < points.size()) {
    const std::size_t n = std::min(kPolylineBatchPoints, points.size() - first);
    dl_.AddPolyline(points.data() + first, static_cast<int>(n), col, ImDrawFlags_None, thickness);
    first += n - 1;
  }
  // The pieces are drawn open, so the closing segment from the last point back to the first is
  // added on its own.
  if (closed) {
    const ImVec2 closing[2] = {points.back(), points.front()};
    dl_.AddPolyline(closing, 2, col, ImDrawFlags_None, thickness);
  }
}

void DrawListPainter::arc(ImVec2 centre, float radius, float a0, float a1, Color32 color,
                          float thickness) {
  // A segment count of 0 lets ImGui pick the count from the radius; PathStroke then draws and
  // clears the path.
  dl_.PathArcTo(centre, radius, a0, a1, 0);
  dl_.PathStroke(to_imu32(color), ImDrawFlags_None, thickness);
}

void DrawListPainter::text(FontFamily family, float size, ImVec2 pos, Color32 color,
                           std::string_view text) {
  add_text(dl_, family, size, pos, to_imu32(color), text);
}

ImVec2 DrawListPainter::text_size(FontFamily family, float size, std::string_view text) {
  return measure_text(family, size, text);
}

void DrawListPainter::push_clip_rect(ImVec2 min, ImVec2 max) {
  // The new rectangle is intersected with the current clip rectangle rather than replacing it.
  dl_.PushClipRect(min, max, true);
}

void DrawListPainter::pop_clip_rect() {
  dl_.PopClipRect();
}

void DrawListPainter::image(ImTextureID texture, ImVec2 min, ImVec2 max, ImVec2 uv0, ImVec2 uv1,
                            Color32 tint) {
  dl_.AddImage(texture, min, max, uv0, uv1, to_imu32(tint));
}

void DrawListPainter::quad_filled(const ImVec2 (&p)[4], const Color32 (&c)[4]) {
  // The white-pixel UV samples solid white from the font atlas, so each corner shows just its
  // vertex colour, blended across the quad.
  const ImVec2 uv = dl_._Data->TexUvWhitePixel;
  dl_.PrimReserve(6, 4);
  // The base index is taken before any vertex is written; the six indices form triangles 0-1-2 and
  // 0-2-3 over the four vertices written after them.
  const auto base = static_cast<ImDrawIdx>(dl_._VtxCurrentIdx);
  dl_.PrimWriteIdx(base);
  dl_.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
  dl_.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
  dl_.PrimWriteIdx(base);
  dl_.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
  dl_.PrimWriteIdx(static_cast<ImDrawIdx>(base + 3));
  for (int i = 0; i < 4; ++i) {
    dl_.PrimWriteVtx(p[i], uv, to_imu32(c[i]));
  }
}

// ---- RecordingPainter -------------------------------------------------------------

void RecordingPainter::line(ImVec2 a, ImVec2 b, Color32 color, float thickness) {
  // Each recording method appends one PaintCall and fills only the fields its kind uses; the rest
  // keep their defaults.
  calls_.push_back(
      {.kind = PaintKind::Line, .points = {a, b}, .color = color, .thickness = thickness});
}

void RecordingPainter::rect(ImVec2 min, ImVec2 max, Color32 color, float rounding,
                            float thickness) {
  calls_.push_back({.kind = PaintKind::Rect,
                    .points = {min, max},
                    .color = color,
                    .rounding = rounding,
                    .thickness = thickness});
}

void RecordingPainter::rect_filled(ImVec2 min, ImVec2 max, Color32 color, float rounding) {
  calls_.push_back(
      {.kind = PaintKind::RectFilled, .points = {min, max}, .color = color, .rounding = rounding});
}

void RecordingPainter::circle(ImVec2 centre, float radius, Color32 color, float thickness) {
  calls_.push_back({.kind = PaintKind::Circle,
                    .points = {centre},
                    .color = color,
                    .thickness = thickness,
                    .radius = radius});
}

void RecordingPainter::circle_filled(ImVec2 centre, float radius, Color32 color) {
  calls_.push_back(
      {.kind = PaintKind::CircleFilled, .points = {centre}, .color = color, .radius = radius});
}

void RecordingPainter::triangle_filled(ImVec2 a, ImVec2 b, ImVec2 c, Color32 color) {
  // Recorded as its own kind with the vertices in the caller's order, whereas DrawListPainter
  // sends triangles through the polygon fill.
  calls_.push_back({.kind = PaintKind::TriangleFilled, .points = {a, b, c}, .color = color});
}

void RecordingPainter::convex_polygon_filled(std::span<const ImVec2> points, Color32 color) {
  // The points are stored in the caller's winding, never reversed.
  calls_.push_back({.kind = PaintKind::PolygonFilled,
                    .points = std::vector<ImVec2>(points.begin(), points.end()),
                    .color = color});
}

void RecordingPainter::polyline(std::span<const ImVec2> points, Color32 color, float thickness,
                                bool closed) {
  // A long polyline is recorded as one call; nothing splits it into batches.
  calls_.push_back({.kind = PaintKind::Polyline,
                    .points = std::vector<ImVec2>(points.begin(), points.end()),
                    .color = color,
                    .thickness = thickness,
                    .closed = closed});
}

void RecordingPainter::arc(ImVec2 centre, float radius, float a0, float a1, Color32 color,
                           float thickness) {
  calls_.push_back({.kind = PaintKind::Arc,
                    .points = {centre},
                    .color = color,
                    .thickness = thickness,
                    .radius = radius,
                    .a0 = a0,
                    .a1 = a1});
}

void RecordingPainter::text(FontFamily family, float size, ImVec2 pos, Color32 color,
                            std::string_view text) {
  calls_.push_back({.kind = PaintKind::Text,
                    .points = {pos},
                    .color = color,
                    .family = family,
                    .size = size,
                    .text = std::string(text)});
}

ImVec2 RecordingPainter::text_size(FontFamily /*family*/, float size, std::string_view text) {
  // The estimate ignores the family. For example, "abc" at size 10 measures 0.6 × 10 × 3 = 18 wide
  // and 10 high.
  return ImVec2(0.6f * size * static_cast<float>(codepoint_count(text)), size);
}

void RecordingPainter::push_clip_rect(ImVec2 min, ImVec2 max) {
  calls_.push_back({.kind = PaintKind::PushClip, .points = {min, max}});
}

void RecordingPainter::pop_clip_rect() {
  calls_.push_back({.kind = PaintKind::PopClip});
}

void RecordingPainter::image(ImTextureID texture, ImVec2 min, ImVec2 max, ImVec2 uv0, ImVec2 uv1,
                             Color32 tint) {
  calls_.push_back({.kind = PaintKind::Image,
                    .points = {min, max, uv0, uv1},
                    .color = tint,
                    .texture = texture});
}

void RecordingPainter::quad_filled(const ImVec2 (&p)[4], const Color32 (&c)[4]) {
  calls_.push_back({.kind = PaintKind::Quad,
                    .points = {p[0], p[1], p[2], p[3]},
                    .colors = {c[0], c[1], c[2], c[3]}});
}

// The pointers aim into calls_, so they are invalidated when another call is recorded (the vector
// may reallocate) or when clear runs.
std::vector<const PaintCall*> RecordingPainter::of_kind(PaintKind kind) const {
  std::vector<const PaintCall*> out;
  for (const PaintCall& c : calls_) {
    if (c.kind == kind) {
      out.push_back(&c);
    }
  }
  return out;
}

const PaintCall* RecordingPainter::find_text(std::string_view text) const {
  // Searches in recording order and compares the whole text exactly.
  for (const PaintCall& c : calls_) {
    if (c.kind == PaintKind::Text && c.text == text) {
      return &c;
    }
  }
  return nullptr;
}

}  // namespace vorlane::ui::toolkit
