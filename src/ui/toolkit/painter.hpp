#pragma once
// Drawing goes through a Painter so panels can be tested without a renderer:
// DrawListPainter paints into an ImDrawList, RecordingPainter keeps the calls
// for tests to inspect. Colours are straight alpha (Color32).

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/fonts.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace vorlane::ui::toolkit {

class Painter {
 public:
  virtual ~Painter() = default;

  virtual void line(ImVec2 a, ImVec2 b, Color32 color, float thickness) = 0;
  /// Outline of the rectangle min..max.
  virtual void rect(ImVec2 min, ImVec2 max, Color32 color, float rounding, float thickness) = 0;
  virtual void rect_filled(ImVec2 min, ImVec2 max, Color32 color, float rounding) = 0;
  virtual void circle(ImVec2 centre, float radius, Color32 color, float thickness) = 0;
  virtual void circle_filled(ImVec2 centre, float radius, Color32 color) = 0;
  virtual void triangle_filled(ImVec2 a, ImVec2 b, ImVec2 c, Color32 color) = 0;
  /// Any winding: counter-clockwise polygons are flipped for anti-aliasing.
  virtual void convex_polygon_filled(std::span<const ImVec2> points, Color32 color) = 0;
  virtual void polyline(std::span<const ImVec2> points, Color32 color, float thickness,
                        bool closed) = 0;
  /// Arc from angle a0 to a1 (radians, clockwise on screen from +x).
  virtual void arc(ImVec2 centre, float radius, float a0, float a1, Color32 color,
                   float thickness) = 0;
  /// Text with its top left at `pos`.
  virtual void text(FontFamily family, float size, ImVec2 pos, Color32 color,
                    std::string_view text) = 0;
  virtual ImVec2 text_size(FontFamily family, float size, std::string_view text) = 0;
  virtual void push_clip_rect(ImVec2 min, ImVec2 max) = 0;
  virtual void pop_clip_rect() = 0;
  virtual void image(ImTextureID texture, ImVec2 min, ImVec2 max, ImVec2 uv0, ImVec2 uv1,
                     Color32 tint) = 0;
  /// One quad a-b-c-d with a colour per corner (gradients, waveform columns).
  virtual void quad_filled(const ImVec2 (&corners)[4], const Color32 (&colors)[4]) = 0;
};

/// Points of the longest polyline handed to ImGui in one call; longer ones
/// go in pieces of this size.
inline constexpr std::size_t kPolylineBatchPoints = 1024;

/// Positive when the polygon runs clockwise on screen (y down).
float signed_area(std::span<const ImVec2> points);

class DrawListPainter final : public Painter {
 public:
  explicit DrawListPainter(ImDrawList& dl) : dl_(dl) {}

  void line(ImVec2 a, ImVec2 b, Color32 color, float thickness) override;
  void rect(ImVec2 min, ImVec2 max, Color32 color, float rounding, float thickness) override;
  void rect_filled(ImVec2 min, ImVec2 max, Color32 color, float rounding) override;
  void circle(ImVec2 centre, float radius, Color32 color, float thickness) override;
  void circle_filled(ImVec2 centre, float radius, Color32 color) override;
  void triangle_filled(ImVec2 a, ImVec2 b, ImVec2 c, Color32 color) override;
  void convex_polygon_filled(std::span<const ImVec2> points, Color32 color) override;
  void polyline(std::span<const ImVec2> points, Color32 color, float thickness,
                bool closed) override;
  void arc(ImVec2 centre, float radius, float a0, float a1, Color32 color,
           float thickness) override;
  void text(FontFamily family, float size, ImVec2 pos, Color32 color,
            std::string_view text) override;
  ImVec2 text_size(FontFamily family, float size, std::string_view text) override;
  void push_clip_rect(ImVec2 min, ImVec2 max) override;
  void pop_clip_rect() override;
  void image(ImTextureID texture, ImVec2 min, ImVec2 max, ImVec2 uv0, ImVec2 uv1,
             Color32 tint) override;
  void quad_filled(const ImVec2 (&corners)[4], const Color32 (&colors)[4]) override;

  ImDrawList& draw_list() { return dl_; }

 private:
  ImDrawList& dl_;
  std::vector<ImVec2> scratch_;
};

enum class PaintKind : std::uint8_t {
  Line,
  Rect,
  RectFilled,
  Circle,
  CircleFilled,
  TriangleFilled,
  PolygonFilled,
  Polyline,
  Arc,
  Text,
  PushClip,
  PopClip,
  Image,
  Quad,
};

struct PaintCall {
  PaintKind kind = PaintKind::Line;
  std::vector<ImVec2> points{};  // endpoints, min/max, centre, vertices, corners
  Color32 color{};
  float rounding = 0.0f;
  float thickness = 0.0f;
  float radius = 0.0f;
  float a0 = 0.0f;
  float a1 = 0.0f;
  bool closed = false;
  FontFamily family = FontFamily::Proportional;
  float size = 0.0f;
  std::string text{};
  ImTextureID texture = nullptr;
  std::vector<Color32> colors{};  // per corner for quads
};

/// Records every call. Text is measured as 0.6 × size per code point wide and
/// size high, so layout code runs the same with no fonts.
class RecordingPainter final : public Painter {
 public:
  void line(ImVec2 a, ImVec2 b, Color32 color, float thickness) override;
  void rect(ImVec2 min, ImVec2 max, Color32 color, float rounding, float thickness) override;
  void rect_filled(ImVec2 min, ImVec2 max, Color32 color, float rounding) override;
  void circle(ImVec2 centre, float radius, Color32 color, float thickness) override;
  void circle_filled(ImVec2 centre, float radius, Color32 color) override;
  void triangle_filled(ImVec2 a, ImVec2 b, ImVec2 c, Color32 color) override;
  void convex_polygon_filled(std::span<const ImVec2> points, Color32 color) override;
  void polyline(std::span<const ImVec2> points, Color32 color, float thickness,
                bool closed) override;
  void arc(ImVec2 centre, float radius, float a0, float a1, Color32 color,
           float thickness) override;
  void text(FontFamily family, float size, ImVec2 pos, Color32 color,
            std::string_view text) override;
  ImVec2 text_size(FontFamily family, float size, std::string_view text) override;
  void push_clip_rect(ImVec2 min, ImVec2 max) override;
  void pop_clip_rect() override;
  void image(ImTextureID texture, ImVec2 min, ImVec2 max, ImVec2 uv0, ImVec2 uv1,
             Color32 tint) override;
  void quad_filled(const ImVec2 (&corners)[4], const Color32 (&colors)[4]) override;

  const std::vector<PaintCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); }
  /// Calls of one kind, in order.
  std::vector<const PaintCall*> of_kind(PaintKind kind) const;
  /// The first text call drawing exactly `text`; null when none.
  const PaintCall* find_text(std::string_view text) const;

 private:
  std::vector<PaintCall> calls_;
};

}  // namespace vorlane::ui::toolkit
