#include "ui/widgets/toggle_switch.hpp"

#include <algorithm>

namespace vorlane::ui::widgets {

float ease_out_cubic(float x) {
  const float u = std::clamp(x, 0.0f, 1.0f) - 1.0f;
  return u * u * u + 1.0f;
}

float toggle_thumb_x(const ImRect& rect, float a) {
  return (1.0f - a) * (rect.Min.x + 7.5f) + a * (rect.Max.x - 7.5f);
}

}  // namespace vorlane::ui::widgets
