#include "ui/shell/modals/layer_paint.hpp"

#include <algorithm>
#include <cmath>

namespace vorlane::ui::shell {

void paint_shadow(ImDrawList& dl, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow) {
  constexpr int kLayers = 8;
  if (shadow.blur <= 0.0f || shadow.color.a == 0) {
    return;
  }
  const ImVec2 a(min.x + shadow.offset.x, min.y + shadow.offset.y);
  const ImVec2 b(max.x + shadow.offset.x, max.y + shadow.offset.y);
  // Each layer reaches further out and adds a share of the alpha, so the
  // stack is darkest under the shape and fades to nothing at the blur's reach.
  const float share = static_cast<float>(shadow.color.a) / static_cast<float>(kLayers);
  for (int i = kLayers; i >= 1; --i) {
    const float grow = shadow.blur * 0.5f * static_cast<float>(i) / static_cast<float>(kLayers);
    const auto alpha = static_cast<std::uint8_t>(std::clamp(std::lround(share), 0L, 255L));
    dl.AddRectFilled(ImVec2(a.x - grow, a.y - grow), ImVec2(b.x + grow, b.y + grow),
                     toolkit::to_imu32(toolkit::with_alpha(shadow.color, alpha)), rounding + grow);
  }
}

}  // namespace vorlane::ui::shell
