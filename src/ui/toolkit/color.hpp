#pragma once
// Colours as the panels paint them: four bytes, straight (not premultiplied)
// alpha, which is what ImGui blends with. A colour given premultiplied must be
// turned straight first (from_premultiplied), else it draws too dark.

#include <cstdint>

#include <imgui.h>

namespace vorlane::ui::toolkit {

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

/// An opaque colour from 0xRRGGBB.
constexpr Color32 rgb(std::uint32_t hex) {
  return Color32{static_cast<std::uint8_t>((hex >> 16) & 0xFF),
                 static_cast<std::uint8_t>((hex >> 8) & 0xFF),
                 static_cast<std::uint8_t>(hex & 0xFF), 255};
}

/// The same colour with another alpha.
constexpr Color32 with_alpha(Color32 c, std::uint8_t a) {
  c.a = a;
  return c;
}

/// The colour with its alpha scaled by `factor` (0..1, clamped), for fades.
Color32 scale_alpha(Color32 c, float factor);

/// Straight alpha from a premultiplied colour (each channel divided by
/// alpha / 255, rounded, at most 255). A transparent colour stays all zero.
Color32 from_premultiplied(Color32 premultiplied);

/// Premultiplied form: each of r, g, b multiplied by alpha / 255, rounded.
Color32 to_premultiplied(Color32 straight);

/// The ImDrawList form (IM_COL32 byte order).
constexpr ImU32 to_imu32(Color32 c) {
  return IM_COL32(c.r, c.g, c.b, c.a);
}

/// Back from the ImDrawList form.
constexpr Color32 from_imu32(ImU32 c) {
  return Color32{static_cast<std::uint8_t>(c >> IM_COL32_R_SHIFT),
                 static_cast<std::uint8_t>(c >> IM_COL32_G_SHIFT),
                 static_cast<std::uint8_t>(c >> IM_COL32_B_SHIFT),
                 static_cast<std::uint8_t>(c >> IM_COL32_A_SHIFT)};
}

/// The ImGui style form (floats 0..1).
ImVec4 to_imvec4(Color32 c);

}  // namespace vorlane::ui::toolkit
