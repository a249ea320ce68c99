#include "ui/toolkit/color.hpp"
#include "ui/toolkit/theme_palette.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vorlane::ui::toolkit {
namespace {

TEST(Color, ByteOrderAndAlphaConversions) {
  EXPECT_EQ(to_imu32(Color32{0x11, 0x22, 0x33, 0x44}), IM_COL32(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(rgb(0x3B82F6), (Color32{0x3B, 0x82, 0xF6, 255}));
  // The selection fill of the dark theme: stored premultiplied, drawn straight.
  const Color32 straight = with_alpha(rgb(0x3B82F6), 65);
  const Color32 pre = to_premultiplied(straight);
  EXPECT_EQ(pre, (Color32{15, 33, 63, 65}));
  const Color32 back = from_premultiplied(pre);
  EXPECT_NEAR(back.r, straight.r, 2);
  EXPECT_NEAR(back.g, straight.g, 2);
  EXPECT_NEAR(back.b, straight.b, 2);
  EXPECT_EQ(from_premultiplied(Color32{10, 10, 10, 0}), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(scale_alpha(rgb(0xFFFFFF), 0.5f).a, 128);
  EXPECT_EQ(scale_alpha(rgb(0xFFFFFF), -1.0f).a, 0);
}

std::array<std::uint32_t, 22> hexes(const ThemePalette& p) {
  const Color32* cs[] = {
      &p.bg,       &p.bg_alt,    &p.chrome_bg,  &p.panel_bg,      &p.surface,   &p.sunken_bg,
      &p.hover_bg, &p.active_bg, &p.border,     &p.border_strong, &p.grid_line, &p.grid_line_strong,
      &p.text,     &p.text_dim,  &p.text_muted, &p.accent,        &p.selection, &p.success,
      &p.warning,  &p.danger,    &p.info,       &p.playhead};
  std::array<std::uint32_t, 22> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(cs[i]->a, 255) << "colour " << i << " is opaque";
    out[i] = (std::uint32_t{cs[i]->r} << 16) | (std::uint32_t{cs[i]->g} << 8) | cs[i]->b;
  }
  return out;
}

TEST(ThemePalette, BothVariantsMatchTheTableInFieldOrder) {
  static_assert(sizeof(ThemePalette) == 22 * sizeof(Color32) + sizeof(bool));
  const std::array<std::uint32_t, 22> light = {
      0xFAFAF9, 0xF4F4F1, 0xEBEBE8, 0xF2F2EF, 0xFFFFFF, 0xE1E1DC, 0xE8E8E4, 0xDEDED9,
      0xD4D4CE, 0xB8B8B1, 0xE8E8E3, 0xD6D6D0, 0x18181B, 0x52525B, 0x84848C, 0xD9480F,
      0x1D63ED, 0x16A34A, 0xD97706, 0xDC2626, 0x2563EB, 0xD9480F};
  const std::array<std::uint32_t, 22> dark = {
      0x18191C, 0x1C1D21, 0x222428, 0x1E2024, 0x2A2C32, 0x141518, 0x34373E, 0x3C4048,
      0x34373F, 0x484C56, 0x22242A, 0x2E3138, 0xECEDF0, 0xA8ACB4, 0x70757E, 0xEA580C,
      0x3B82F6, 0x22C55E, 0xEAB308, 0xEF4444, 0x3B82F6, 0xF4722B};
  // Dark first, then light: each is independent of what came before.
  const ThemePalette d = theme_palette(true);
  const ThemePalette l = theme_palette(false);
  EXPECT_EQ(hexes(d), dark);
  EXPECT_EQ(hexes(l), light);
  EXPECT_TRUE(d.dark);
  EXPECT_FALSE(l.dark);
}

// A label on a fill: white on the saturated fills (as the widgets draw
// them), the theme's darkest colour on a near-white fill, where white would
// vanish (the dark theme's text colour marks selected chips and buttons).
TEST(ThemePalette, LabelOnAFillReads) {
  const Color32 white = rgb(0xFFFFFF);
  EXPECT_DOUBLE_EQ(contrast_ratio(white, white), 1.0);
  EXPECT_EQ(from_imu32(to_imu32(Color32{1, 2, 3, 4})), (Color32{1, 2, 3, 4}));
  EXPECT_NEAR(contrast_ratio(rgb(0x000000), white), 21.0, 1e-9);
  for (const bool dark : {false, true}) {
    const ThemePalette p = theme_palette(dark);
    for (const Color32 fill : {p.accent, p.warning, p.danger, p.info, p.success, p.selection}) {
      EXPECT_EQ(label_on(p, fill), white) << dark;
    }
    const Color32 on_text = label_on(p, p.text);
    EXPECT_EQ(on_text, dark ? p.bg : white);
    EXPECT_GE(contrast_ratio(on_text, p.text), 4.5) << dark;
  }
}

TEST(ThemePalette, StyleWriterUsesThePaletteAndSpacings) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const ThemePalette p = theme_palette(dark);
    ImGuiStyle style;
    write_theme_style(style, p);
    auto eq = [](ImVec4 a, Color32 c) {
      const ImVec4 b = to_imvec4(c);
      return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    EXPECT_TRUE(eq(style.Colors[ImGuiCol_Text], p.text));
    EXPECT_TRUE(eq(style.Colors[ImGuiCol_WindowBg], p.panel_bg));
    EXPECT_TRUE(eq(style.Colors[ImGuiCol_PopupBg], p.surface));
    EXPECT_TRUE(eq(style.Colors[ImGuiCol_Border], p.border_strong));
    EXPECT_TRUE(eq(style.Colors[ImGuiCol_ButtonHovered], p.hover_bg));
    EXPECT_TRUE(eq(style.Colors[ImGuiCol_ButtonActive], p.active_bg));
    EXPECT_TRUE(eq(style.Colors[ImGuiCol_TextSelectedBg], with_alpha(p.selection, dark ? 65 : 42)));
    EXPECT_EQ(style.FrameRounding, 5.0f);
    EXPECT_EQ(style.WindowRounding, 8.0f);
    EXPECT_EQ(style.PopupRounding, 6.0f);
    EXPECT_EQ(style.ItemSpacing.x, 6.0f);
    EXPECT_EQ(style.ItemSpacing.y, 5.0f);
    EXPECT_EQ(style.FramePadding.x, 8.0f);
    EXPECT_EQ(style.FramePadding.y, 4.0f);
    EXPECT_EQ(style.WindowPadding.x, 14.0f);
  }
}

}  // namespace
}  // namespace vorlane::ui::toolkit
