/*
 * Converts colours between straight and premultiplied alpha, scales alpha for fades and maps the
 * bytes to ImGui's float form; each float-to-byte step rounds to nearest and clamps to 0..255.
 */
#include "ui/toolkit/color.hpp"

#include <algorithm>
#include <cmath>

namespace vorlane::ui::toolkit {

namespace {
std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
}  // namespace

Color32 scale_alpha(Color32 c, float factor) {
  // NaN would pass through std::clamp unchanged, so it is taken as 0 (fully transparent).
  const float f = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
  c.a = to_byte(static_cast<float>(c.a) * f);
  return c;
}

Color32 from_premultiplied(Color32 p) {
  if (p.a == 0) {
    return Color32{0, 0, 0, 0};
  }
  const float k = 255.0f / static_cast<float>(p.a);
  return Color32{to_byte(p.r * k), to_byte(p.g * k), to_byte(p.b * k), p.a};
}

Color32 to_premultiplied(Color32 s) {
  const float k = static_cast<float>(s.a) / 255.0f;
  return Color32{to_byte(s.r * k), to_byte(s.g * k), to_byte(s.b * k), s.a};
}

ImVec4 to_imvec4(Color32 c) {
  return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

}  // namespace vorlane::ui::toolkit
