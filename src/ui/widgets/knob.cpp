/*
 * Implements a rotary knob. knob_size reserves the cell, and knob_behaviour turns a double-click
 * or a vertical drag into a new value. knob_geometry works out the centre, the radii, the arc
 * ends, the pointer line and the text positions from the value. draw_knob paints the track, the
 * value arc, the face, the pointer and the texts. knob runs these steps in that order for each
 * frame and writes the changed value back into the caller's KnobSpec.
 */
#include "ui/widgets/knob.hpp"

#include <algorithm>
#include <cmath>

#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/arc.hpp"
#include "ui/widgets/value_position.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::widgets {

ImVec2 knob_size(float size, bool has_caption, float max_width) {
  // The width is at least 52 and is capped by max_width only when that is positive. A caption adds
  // 26 points below the dial, and no caption adds 14. For example, size 40 with a caption gives 52
  // x 66.
  float width = std::max(size, 52.0f);
  if (max_width > 0.0f) {
    width = std::min(width, max_width);
  }
  return ImVec2(width, size + (has_caption ? 26.0f : 14.0f));
}

bool knob_behaviour(KnobSpec& spec, const KnobPointer& pointer) {
  // A double-click resets to the default and takes priority over any drag in the same frame.
  if (pointer.double_clicked) {
    spec.value = spec.default_value;
    return true;
  }
  // Vertical moves of 0.01 points or less change nothing. The negated comparison also rejects a
  // NaN delta.
  if (!pointer.dragged || !(std::fabs(pointer.delta_y) > 0.01f)) {
    return false;
  }
  // The drag acts on the normalised 0..1 position rather than the value, so a logarithmic knob
  // moves evenly across its decades. Shift scales the step down by kKnobFineFactor.
  const float t0 = normalised_position(spec.value, spec.min, spec.max, spec.logarithmic);
  float step = pointer.delta_y * kKnobDragPerPoint;
  if (pointer.shift) {
    step *= kKnobFineFactor;
  }
  const float t = std::clamp(t0 + step, 0.0f, 1.0f);
  // The scale's arithmetic may land a hair outside the range at its ends
  // (-6 + 5.9 is -0.0999999 in float): a knob never writes beyond it.
  spec.value =
      std::clamp(value_at_position(t, spec.min, spec.max, spec.logarithmic), spec.min, spec.max);
  return true;
}

KnobGeometry knob_geometry(const KnobSpec& spec, const ImRect& rect) {
  KnobGeometry g;
  // The dial's centre sits half the size plus 2 points below the cell's top, horizontally centred.
  // The value and caption texts are placed below the ring from this centre.
  g.centre = ImVec2(rect.GetCenter().x, rect.Min.y + spec.size * 0.5f + 2.0f);
  g.radius = 0.44f * spec.size;
  g.face_radius = g.radius - 3.2f;
  const float t = normalised_position(spec.value, spec.min, spec.max, spec.logarithmic);
  g.value_angle = knob_angle(t);
  // A bipolar knob draws its value arc from the default's angle. Any other knob draws it from the
  // scale's start angle.
  const float start = spec.bipolar ? knob_angle(normalised_position(spec.default_value, spec.min,
                                                                    spec.max, spec.logarithmic))
                                   : kKnobStartAngle;
  // Ordering the ends makes the arc sweep positive whether the value lies above or below its start
  // point.
  g.arc_from = std::min(start, g.value_angle);
  g.arc_to = std::max(start, g.value_angle);
  // An arc under 0.01 radians is not drawn, for example when a bipolar knob sits at its default.
  g.value_arc = g.arc_to - g.arc_from > 0.01f;
  const ImVec2 dir(std::cos(g.value_angle), std::sin(g.value_angle));
  // The pointer runs from 25% to 80% of the face radius along the value's angle.
  g.pointer_from = ImVec2(g.centre.x + dir.x * 0.25f * g.face_radius,
                          g.centre.y + dir.y * 0.25f * g.face_radius);
  g.pointer_to =
      ImVec2(g.centre.x + dir.x * 0.8f * g.face_radius, g.centre.y + dir.y * 0.8f * g.face_radius);
  g.value_text_centre = ImVec2(g.centre.x, g.centre.y + g.radius + 7.0f);
  g.caption_centre = ImVec2(g.centre.x, g.value_text_centre.y + 12.0f);
  return g;
}

void draw_knob(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
               const KnobSpec& spec, const KnobGeometry& g, bool hot) {
  // The full-range track is painted first and the value arc over it. The face is filled after both
  // so it covers their centre.
  paint_arc(painter, g.centre, g.radius, kKnobStartAngle, kKnobEndAngle, 2.2f, palette.sunken_bg);
  if (g.value_arc) {
    paint_arc(painter, g.centre, g.radius, g.arc_from, g.arc_to, 2.3f, spec.colour);
  }
  painter.circle_filled(g.centre, g.face_radius, palette.surface);
  painter.circle(g.centre, g.face_radius, hot ? palette.border_strong : palette.border, 1.0f);
  painter.line(g.pointer_from, g.pointer_to, palette.text, 1.8f);
  draw_centred_text(painter, toolkit::FontFamily::Monospace, 10.0f, g.value_text_centre,
                    hot ? palette.text : palette.text_dim, spec.value_text);
  if (!spec.caption.empty()) {
    draw_centred_text(painter, toolkit::FontFamily::Proportional, 9.5f, g.caption_centre,
                      palette.text_muted, spec.caption);
  }
}

bool knob(const toolkit::ThemePalette& palette, KnobSpec& spec) {
  const std::optional<WidgetItem> item =
      take_widget_item(knob_size(spec.size, !spec.caption.empty(), spec.max_width), "knob");
  if (!item) {
    return false;
  }
  const toolkit::PointerResponse r =
      toolkit::pointer_response(item->id, item->rect, toolkit::PressButtons::Any);
  const bool changed = knob_behaviour(spec, KnobPointer{.double_clicked = r.double_clicked,
                                                        .dragged = r.dragged,
                                                        .delta_y = r.delta.y,
                                                        .shift = r.mods.shift});
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  // The knob is "hot" while hovered or dragged, which gives a stronger face border and brighter
  // value text.
  draw_knob(painter, palette, spec, knob_geometry(spec, item->rect), r.hovered || r.dragged);
  record_widget("knob", spec.caption, item->rect);
  return changed;
}

}  // namespace vorlane::ui::widgets
