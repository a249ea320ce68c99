#include "ui/widgets/knob.hpp"

#include <algorithm>
#include <cmath>

#include "ui/widgets/value_position.hpp"

namespace vorlane::ui::widgets {

ImVec2 knob_size(float size, bool has_caption) {
  return ImVec2(std::max(size, 52.0f), size + (has_caption ? 26.0f : 14.0f));
}

bool knob_behaviour(KnobSpec& spec, const KnobPointer& pointer) {
  if (pointer.double_clicked) {
    spec.value = spec.default_value;
    return true;
  }
  if (!pointer.dragged || !(std::fabs(pointer.delta_y) > 0.01f)) {
    return false;
  }
  const float t0 = normalised_position(spec.value, spec.min, spec.max, spec.logarithmic);
  float step = pointer.delta_y * kKnobDragPerPoint;
  if (pointer.shift) {
    step *= kKnobFineFactor;
  }
  const float t = std::clamp(t0 + step, 0.0f, 1.0f);
  spec.value = value_at_position(t, spec.min, spec.max, spec.logarithmic);
  return true;
}

KnobGeometry knob_geometry(const KnobSpec& spec, const ImRect& rect) {
  KnobGeometry g;
  g.centre = ImVec2(rect.GetCenter().x, rect.Min.y + spec.size * 0.5f + 2.0f);
  g.radius = 0.44f * spec.size;
  g.face_radius = g.radius - 3.2f;
  const float t = normalised_position(spec.value, spec.min, spec.max, spec.logarithmic);
  g.value_angle = knob_angle(t);
  const float start = spec.bipolar ? knob_angle(normalised_position(spec.default_value, spec.min,
                                                                    spec.max, spec.logarithmic))
                                   : kKnobStartAngle;
  g.arc_from = std::min(start, g.value_angle);
  g.arc_to = std::max(start, g.value_angle);
  g.value_arc = g.arc_to - g.arc_from > 0.01f;
  const ImVec2 dir(std::cos(g.value_angle), std::sin(g.value_angle));
  g.pointer_from = ImVec2(g.centre.x + dir.x * 0.25f * g.face_radius,
                          g.centre.y + dir.y * 0.25f * g.face_radius);
  g.pointer_to =
      ImVec2(g.centre.x + dir.x * 0.8f * g.face_radius, g.centre.y + dir.y * 0.8f * g.face_radius);
  g.value_text_centre = ImVec2(g.centre.x, g.centre.y + g.radius + 7.0f);
  g.caption_centre = ImVec2(g.centre.x, g.value_text_centre.y + 12.0f);
  return g;
}

}  // namespace vorlane::ui::widgets
