#pragma once
// Rotary knob: a vertical drag turns it, a double-click restores the default.
//
// `knob_behaviour` turns this frame's pointer facts into the edit,
// `knob_geometry` places the shapes and `draw_knob` paints them; `knob` runs
// the three in the current ImGui window. Nothing is kept between frames.

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "dsp/numeric.hpp"
#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {
class Painter;
struct ThemePalette;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

/// The arguments of one knob. The caller guarantees min <= max.
struct KnobSpec {
  float& value;                   ///< the parameter, edited in place
  float min = 0.0f;               ///< lower end of the range
  float max = 1.0f;               ///< upper end of the range
  float default_value = 0.0f;     ///< restored by a double-click (not clamped)
  bool logarithmic = false;       ///< logarithmic scale (only when min > 0)
  bool bipolar = false;           ///< value arc starts at the default's angle
  toolkit::Color32 colour{};      ///< colour of the value arc
  float size = 28.0f;             ///< diameter class in points (callers use 26 to 32)
  std::string_view caption{};     ///< short upper-case label under the value, may be empty
  std::string_view value_text{};  ///< formatted value shown under the knob
  /// Upper bound on the width the knob senses (its column in a row of
  /// knobs); 0 or less: none. The drawing stays centred either way.
  float max_width = 0.0f;
};

/// Scale angles (radians, screen coordinates, clockwise): 270 degrees with
/// the gap at the bottom.
inline constexpr float kKnobStartAngle = 3.0f * dsp::kPi / 4.0f;
inline constexpr float kKnobSweep = 3.0f * dsp::kPi / 2.0f;
inline constexpr float kKnobEndAngle = kKnobStartAngle + kKnobSweep;
/// Position change per point of downward pointer travel, and the Shift factor.
inline constexpr float kKnobDragPerPoint = -0.0055f;
inline constexpr float kKnobFineFactor = 0.22f;

/// Angle of position t on the scale.
constexpr float knob_angle(float t) {
  return kKnobStartAngle + t * kKnobSweep;
}

/// The rectangle a knob takes: max(size, 52) wide (at most `max_width` when
/// that is above 0), size + 26 high with a caption, size + 14 without.
ImVec2 knob_size(float size, bool has_caption, float max_width = 0.0f);

/// What the pointer did to the knob this frame.
struct KnobPointer {
  bool double_clicked = false;  ///< the release completing a double-click
  bool dragged = false;         ///< a press on the knob is held beyond the drag threshold
  float delta_y = 0.0f;         ///< vertical pointer movement since the last frame, points
  bool shift = false;           ///< Shift held: fine steps
};

/// Applies a double-click or a drag step to `spec.value`; true when it wrote
/// the value.
bool knob_behaviour(KnobSpec& spec, const KnobPointer& pointer);

/// Where the knob's shapes go, for the value after the behaviour step.
struct KnobGeometry {
  ImVec2 centre;
  float radius = 0.0f;       ///< of the scale and value arcs
  float face_radius = 0.0f;  ///< of the face circle
  float value_angle = 0.0f;
  bool value_arc = false;  ///< false when the value arc would be 0.01 rad or shorter
  float arc_from = 0.0f;   ///< value arc, the smaller angle first
  float arc_to = 0.0f;
  ImVec2 pointer_from;  ///< the pointer line
  ImVec2 pointer_to;
  ImVec2 value_text_centre;
  ImVec2 caption_centre;
};
KnobGeometry knob_geometry(const KnobSpec& spec, const ImRect& rect);

/// Paints the knob; `hot` while it is hovered or dragged.
void draw_knob(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
               const KnobSpec& spec, const KnobGeometry& geometry, bool hot);

/// One knob at the cursor of the current window: true when it wrote
/// `spec.value` this frame (a drag step or a double-click). The caller
/// formats `value_text` beforehand, so while dragging it shows the value of
/// the previous frame. Records its rectangle as "knob:<caption>".
bool knob(const toolkit::ThemePalette& palette, KnobSpec& spec);

}  // namespace vorlane::ui::widgets
