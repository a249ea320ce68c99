#include "ui/widgets/value_slider.hpp"

#include <algorithm>

#include "ui/widgets/value_position.hpp"

namespace vorlane::ui::widgets {

ImVec2 value_slider_size(float width, bool has_text) {
  return ImVec2(width + (has_text ? kSliderTextWidth : 0.0f), kSliderHeight);
}

float SliderTrack::width() const {
  return std::max(right - left, 1.0f);
}

SliderTrack slider_track(const ImRect& rect, float width) {
  return SliderTrack{rect.Min.x + 5.0f, rect.Min.x + width - 5.0f, rect.GetCenter().y};
}

bool value_slider_behaviour(float& value, const SliderRange& range, const ImRect& rect, float width,
                            const SliderPointer& pointer) {
  if (pointer.double_clicked) {
    value = range.default_value;
    return true;
  }
  if (!(pointer.dragged || pointer.primary_clicked) || !pointer.pointer_pos) {
    return false;
  }
  const float x = pointer.pointer_pos->x;
  if (!(x <= rect.Min.x + width + 4.0f)) {
    return false;
  }
  const SliderTrack track = slider_track(rect, width);
  const float t = std::clamp((x - track.left) / track.width(), 0.0f, 1.0f);
  value = range.min + (range.max - range.min) * t;
  return true;
}

}  // namespace vorlane::ui::widgets
