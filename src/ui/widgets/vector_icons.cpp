/*
 * Builds each vector icon as a fixed list of shapes and paints it. `icon_metrics` derives a
 * centre, a unit and a stroke from the rect. `IconBuilder` converts unit coordinates to screen
 * points and appends `IconShape`s, while `build` lays out one icon per `IconKind`. `icon_shapes`
 * runs the builder, and `paint_icon` sends each shape to the painter. All geometry is in screen
 * points by the time it is painted, so painting does no scaling.
 */
#include "ui/widgets/vector_icons.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "dsp/numeric.hpp"
#include "ui/toolkit/painter.hpp"

namespace vorlane::ui::widgets {

using toolkit::Color32;

IconMetrics icon_metrics(const ImRect& rect) {
  IconMetrics m;
  m.centre = rect.GetCenter();
  // Example: a 20 x 16 rect gives a unit of 6.72 and a stroke of 1.4784. Coordinates within ±1
  // unit span 0.84 of the smaller side.
  m.unit = 0.42f * std::min(rect.GetWidth(), rect.GetHeight());
  m.stroke = std::clamp(0.22f * m.unit, 1.2f, 1.8f);
  return m;
}

namespace {

// `c` at p %: each premultiplied component times p / 100, which in straight
// alpha scales the alpha alone.
Color32 icon_fade(Color32 c, float percent) {
  return toolkit::scale_alpha(c, percent / 100.0f);
}

constexpr float kDegree = dsp::kPi / 180.0f;

// A point in units: `a` is scaled along x and `b` along y.
struct Unit {
  float a, b;
};

// Lays shapes out in units of D from the icon's centre.
class IconBuilder {
 public:
  IconBuilder(const IconMetrics& m, Color32 c) : m_(m), c_(c) {}

  // Unit (1, 0) lies one unit right of the centre, and positive b runs down the screen.
  ImVec2 at(Unit u) const {
    return ImVec2(m_.centre.x + u.a * m_.unit, m_.centre.y + u.b * m_.unit);
  }
  float w() const { return m_.stroke; }
  float unit() const { return m_.unit; }
  Color32 colour() const { return c_; }

  // The short overloads use the builder's stroke and colour.
  void line(Unit p, Unit q) { line(p, q, m_.stroke, c_); }
  void line(Unit p, Unit q, float width, Color32 colour) {
    IconShape& s = add(IconShapeType::Line, colour);
    s.width = width;
    push(s, p);
    push(s, q);
  }
  void path(std::initializer_list<Unit> points, float width) {
    IconShape& s = add(IconShapeType::OpenPath, c_);
    s.width = width;
    for (const Unit& u : points) {
      push(s, u);
    }
  }
  void path(std::initializer_list<Unit> points) { path(points, m_.stroke); }
  // An arc of `segments` equal steps around `centre` (units), angles in degrees.
  void arc(Unit centre, float radius, float deg_from, float deg_to, int segments) {
    IconShape& s = add(IconShapeType::OpenPath, c_);
    s.width = m_.stroke;
    append_arc(s, centre, radius, deg_from, deg_to, segments);
  }
  void triangle(Unit p, Unit q, Unit r) {
    IconShape& s = add(IconShapeType::FilledTriangle, c_);
    push(s, p);
    push(s, q);
    push(s, r);
    // ImGui's anti-aliased fills need clockwise order on screen (y down).
    const ImVec2 a = s.points[0], b = s.points[1], d = s.points[2];
    // This is the cross product of ab and ad. A negative value means the points run anticlockwise
    // on a y-down screen, and swapping the last two reverses that. Example: Play's points give
    // 1.34 * 1.48 - 0.74 * 0 = 1.98, so they are kept.
    if ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x) < 0.0f) {
      std::swap(s.points[1], s.points[2]);
    }
  }
  void rect_points(IconShapeType type, ImVec2 min, ImVec2 max, float rounding) {
    IconShape& s = add(type, c_);
    s.width = m_.stroke;
    s.rounding = rounding;
    // Rectangles store their corners directly in points, so Pause can offset its corners by point
    // amounts rather than by units.
    s.points[0] = min;
    s.points[1] = max;
    s.count = 2;
  }
  void rect(IconShapeType type, Unit min, Unit max, float rounding) {
    rect_points(type, at(min), at(max), rounding);
  }
  void circle(IconShapeType type, Unit centre, float radius) {
    IconShape& s = add(type, c_);
    s.width = m_.stroke;
    // The radius is given in units and stored in points.
    s.radius = radius * m_.unit;
    push(s, centre);
  }
  // Lines from radius r0 to r1 at `count` equal angles starting at 0 degrees.
  void rays(int count, float r0, float r1) {
    for (int i = 0; i < count; ++i) {
      // Example: a count of 6 places rays at 0, 60, ..., 300 degrees. Zero degrees points along
      // +x, and growing angles turn clockwise on screen.
      const float a = static_cast<float>(i) * 360.0f / static_cast<float>(count) * kDegree;
      const float cs = std::cos(a), sn = std::sin(a);
      line(Unit{r0 * cs, r0 * sn}, Unit{r1 * cs, r1 * sn});
    }
  }

  // Writes at the shape's current count and then advances it; callers keep each shape within the
  // size of `points`.
  void push(IconShape& s, Unit u) const { s.points[s.count++] = at(u); }
  void append_arc(IconShape& s, Unit centre, float radius, float deg_from, float deg_to,
                  int segments) const {
    for (int i = 0; i <= segments; ++i) {
      // The last point is set from `deg_to` exactly, so float steps cannot leave the arc short;
      // `segments` steps produce segments + 1 points.
      const float deg = i == segments ? deg_to
                                      : deg_from + (deg_to - deg_from) * static_cast<float>(i) /
                                                       static_cast<float>(segments);
      push(s, Unit{centre.a + radius * std::cos(deg * kDegree),
                   centre.b + radius * std::sin(deg * kDegree)});
    }
  }
  IconShape& add(IconShapeType type, Color32 colour) {
    // Each call appends one shape; the caller then sets its points and, where used, its width,
    // rounding or radius.
    IconShape& s = out_.shapes[out_.count++];
    s.type = type;
    s.colour = colour;
    return s;
  }

  // Returns the collected shapes by value.
  IconShapes take() const { return out_; }

 private:
  IconMetrics m_;
  Color32 c_;
  IconShapes out_;
};

// Coordinates are in units from the centre, with x to the right and y down. Shapes are painted in
// the order they are added, so later ones lie on top.
void build(IconBuilder& b, IconKind kind) {
  using enum IconShapeType;
  const float w = b.w();
  const Color32 c = b.colour();
  switch (kind) {
    case IconKind::RewindToStart:
      b.line({-0.72f, -0.68f}, {-0.72f, 0.68f});
      b.triangle({-0.46f, 0.0f}, {0.76f, -0.68f}, {0.76f, 0.68f});
      break;
    case IconKind::Play:
      b.triangle({-0.52f, -0.74f}, {0.82f, 0.0f}, {-0.52f, 0.74f});
      break;
    case IconKind::Pause: {
      // Bars are 0.4 units wide but at least 2.3 points. They sit left of x = -0.28 and right of x
      // = 0.28, leaving a gap of 0.56 units.
      const float bar = std::max(0.4f * b.unit(), 2.3f);
      const ImVec2 top = b.at({-0.28f, -0.7f});
      const ImVec2 bottom = b.at({0.28f, 0.7f});
      b.rect_points(FilledRect, ImVec2(top.x - bar, top.y), ImVec2(top.x, bottom.y), 1.0f);
      b.rect_points(FilledRect, ImVec2(bottom.x, top.y), ImVec2(bottom.x + bar, bottom.y), 1.0f);
      break;
    }
    case IconKind::Stop:
      b.rect(FilledRect, {-0.65f, -0.65f}, {0.65f, 0.65f}, 1.0f);
      break;
    case IconKind::Record:
      b.circle(FilledCircle, {0.0f, 0.0f}, 0.72f);
      break;
    case IconKind::Loop:
      // Each half of the loop is an open path ending near an arrowhead triangle. The second path
      // and triangle are the first ones negated, which is a half-turn about the centre.
      b.path({{-0.616f, -0.54f}, {0.484f, -0.54f}, {0.748f, -0.189f}, {0.748f, 0.0432f}});
      b.triangle({0.8272f, -0.54f}, {0.3696f, -0.88f}, {0.3696f, -0.20f});
      b.path({{0.616f, 0.54f}, {-0.484f, 0.54f}, {-0.748f, 0.189f}, {-0.748f, -0.0432f}});
      b.triangle({-0.8272f, 0.54f}, {-0.3696f, 0.20f}, {-0.3696f, 0.88f});
      break;
    case IconKind::TextCursor:
      b.line({0.0f, -0.82f}, {0.0f, 0.82f});
      b.line({-0.42f, -0.82f}, {0.42f, -0.82f});
      b.line({-0.42f, 0.82f}, {0.42f, 0.82f});
      break;
    case IconKind::DoubleArrow:
      b.line({-0.63f, 0.0f}, {0.63f, 0.0f});
      b.path({{-0.315f, -0.44f}, {-0.738f, 0.0f}, {-0.315f, 0.44f}});
      b.path({{0.315f, -0.44f}, {0.738f, 0.0f}, {0.315f, 0.44f}});
      break;
    case IconKind::Razor:
      // The vertical guide goes first, thinner and at 45% alpha, so the crossing blades paint over
      // it.
      b.line({0.0f, -0.88f}, {0.0f, 0.88f}, 0.75f * w, icon_fade(c, 45));
      b.line({-0.68f, -0.56f}, {0.68f, 0.56f});
      b.line({-0.68f, 0.56f}, {0.68f, -0.56f});
      break;
    case IconKind::Sliders: {
      constexpr float kRows[3] = {-0.6f, 0.0f, 0.6f};
      constexpr float kKnobs[3] = {-0.25f, 0.32f, -0.08f};
      for (int i = 0; i < 3; ++i) {
        b.line({-0.82f, kRows[i]}, {0.82f, kRows[i]});
        // Each row is a full-width line with a filled knob of radius 0.23 at that row's x offset.
        b.circle(FilledCircle, {kKnobs[i], kRows[i]}, 0.23f);
      }
      break;
    }
    case IconKind::Plus:
      b.line({-0.68f, 0.0f}, {0.68f, 0.0f});
      b.line({0.0f, -0.68f}, {0.0f, 0.68f});
      break;
    case IconKind::ZoomFit:
      b.path({{-0.41f, -0.75f}, {-0.75f, -0.75f}, {-0.75f, -0.41f}});
      b.path({{0.41f, -0.75f}, {0.75f, -0.75f}, {0.75f, -0.41f}});
      b.path({{0.41f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.41f}});
      b.path({{-0.41f, 0.75f}, {-0.75f, 0.75f}, {-0.75f, 0.41f}});
      break;
    case IconKind::Gear:
      b.circle(StrokedCircle, {0.0f, 0.0f}, 0.44f);
      b.rays(6, 0.56f, 0.86f);
      break;
    case IconKind::Cross:
      b.line({-0.55f, -0.55f}, {0.55f, 0.55f});
      b.line({0.55f, -0.55f}, {-0.55f, 0.55f});
      break;
    case IconKind::ChevronUp:
      b.path({{-0.52f, 0.22f}, {0.0f, -0.32f}, {0.52f, 0.22f}});
      break;
    case IconKind::ChevronDown:
      b.path({{-0.52f, -0.22f}, {0.0f, 0.32f}, {0.52f, -0.22f}});
      break;
    case IconKind::Waveform: {
      constexpr float kX[6] = {-0.8f, -0.48f, -0.16f, 0.16f, 0.48f, 0.8f};
      constexpr float kH[6] = {0.24f, 0.70f, 0.44f, 0.90f, 0.54f, 0.28f};
      for (int i = 0; i < 6; ++i) {
        // Six symmetric vertical bars of varying half-height, each slightly thinner than the
        // stroke.
        b.line({kX[i], -kH[i]}, {kX[i], kH[i]}, 0.95f * w, c);
      }
      break;
    }
    case IconKind::Spectrogram:
      // Three thick bars whose alpha rises from 45% at the top through 72% to full at the bottom.
      b.line({-0.78f, -0.52f}, {0.78f, -0.52f}, 1.15f * w, icon_fade(c, 45));
      b.line({-0.78f, 0.0f}, {0.78f, 0.0f}, 1.15f * w, icon_fade(c, 72));
      b.line({-0.78f, 0.52f}, {0.78f, 0.52f}, 1.15f * w, c);
      break;
    case IconKind::SplitView:
      b.rect(StrokedRect, {-0.8f, -0.7f}, {0.8f, 0.7f}, 2.0f);
      b.line({-0.8f, 0.0f}, {0.8f, 0.0f});
      break;
    case IconKind::Undo:
      b.path({{-0.62f, -0.14f}, {0.32f, -0.14f}, {0.72f, 0.24f}, {0.32f, 0.62f}});
      b.path({{-0.24f, -0.54f}, {-0.68f, -0.14f}, {-0.24f, 0.26f}});
      break;
    case IconKind::Redo:
      b.path({{0.62f, -0.14f}, {-0.32f, -0.14f}, {-0.72f, 0.24f}, {-0.32f, 0.62f}});
      b.path({{0.24f, -0.54f}, {0.68f, -0.14f}, {0.24f, 0.26f}});
      break;
    case IconKind::Sun:
      b.circle(StrokedCircle, {0.0f, 0.0f}, 0.42f);
      b.rays(8, 0.62f, 0.88f);
      break;
    case IconKind::Moon:
      // Two open arcs: an outer one spanning 261 degrees, and a smaller offset one inside it.
      b.arc({0.0f, 0.0f}, 0.72f, -63.0f, 198.0f, 16);
      b.arc({0.28f, -0.18f}, 0.5f, 9.0f, 171.0f, 12);
      break;
    case IconKind::Magnet: {
      // Built by hand as a single open path 0.2 points thicker than the stroke. It starts at the
      // top left, runs a 14-step arc from 180 to 0 degrees through the bottom (positive sine is
      // down) and ends at the top right. Two short bars at y = -0.34 then cross its legs.
      IconShape& s = b.add(OpenPath, c);
      s.width = w + 0.2f;
      b.push(s, {-0.56f, -0.62f});
      b.append_arc(s, {0.0f, 0.08f}, 0.56f, 180.0f, 0.0f, 14);
      b.push(s, {0.56f, -0.62f});
      b.line({-0.70f, -0.34f}, {-0.42f, -0.34f});
      b.line({0.42f, -0.34f}, {0.70f, -0.34f});
      break;
    }
  }
}

}  // namespace

IconShapes icon_shapes(IconKind kind, const ImRect& rect, Color32 c) {
  IconBuilder b(icon_metrics(rect), c);
  build(b, kind);
  return b.take();
}

// Each shape type reads the fields the builder set for it: two points for a line, three for a
// triangle, two corners plus rounding for a rect, and a centre plus radius for a circle.
void paint_icon(toolkit::Painter& painter, IconKind kind, const ImRect& rect, Color32 c) {
  const IconShapes icon = icon_shapes(kind, rect, c);
  for (std::size_t i = 0; i < icon.count; ++i) {
    const IconShape& s = icon.shapes[i];
    switch (s.type) {
      case IconShapeType::Line:
        painter.line(s.points[0], s.points[1], s.colour, s.width);
        break;
      case IconShapeType::OpenPath:
        // Open paths are drawn as unclosed polylines of exactly `count` points.
        painter.polyline(std::span<const ImVec2>(s.points.data(), s.count), s.colour, s.width,
                         false);
        break;
      case IconShapeType::FilledTriangle:
        painter.triangle_filled(s.points[0], s.points[1], s.points[2], s.colour);
        break;
      case IconShapeType::FilledRect:
        painter.rect_filled(s.points[0], s.points[1], s.colour, s.rounding);
        break;
      case IconShapeType::StrokedRect:
        painter.rect(s.points[0], s.points[1], s.colour, s.rounding, s.width);
        break;
      case IconShapeType::FilledCircle:
        painter.circle_filled(s.points[0], s.radius, s.colour);
        break;
      case IconShapeType::StrokedCircle:
        painter.circle(s.points[0], s.radius, s.colour, s.width);
        break;
    }
  }
}

}  // namespace vorlane::ui::widgets
