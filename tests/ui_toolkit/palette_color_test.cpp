#include "ui/toolkit/color.hpp"
#include "ui/toolkit/theme_palette.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>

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

// Every colour is stored opaque (ImGui blends straight alpha; a
// translucent shade is made where it is drawn).
TEST(ThemePalette, EveryColourIsOpaque) {
  static_assert(sizeof(ThemePalette) == 22 * sizeof(Color32) + sizeof(bool));
  for (const bool dark : {false, true}) {
    const ThemePalette p = theme_palette(dark);
    EXPECT_EQ(p.dark, dark);
    const Color32* colours[] = {&p.bg,        &p.bg_alt,        &p.chrome_bg,  &p.panel_bg,
                                &p.surface,   &p.sunken_bg,     &p.hover_bg,   &p.active_bg,
                                &p.border,    &p.border_strong, &p.grid_line,  &p.grid_line_strong,
                                &p.text,      &p.text_dim,      &p.text_muted, &p.accent,
                                &p.selection, &p.success,       &p.warning,    &p.danger,
                                &p.info,      &p.playhead};
    static_assert(std::size(colours) == 22);
    for (std::size_t i = 0; i < std::size(colours); ++i) {
      EXPECT_EQ(colours[i]->a, 255) << "colour " << i << (dark ? " dark" : " light");
    }
  }
}

// What the palette is for: text reads on every background it is drawn on.
// Body text and its dim variant at least 4.5:1, the muted captions and the
// accent and danger texts at least 3:1, in both themes.
TEST(ThemePalette, TextColoursReadOnEveryBackground) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const ThemePalette p = theme_palette(dark);
    const std::pair<const char*, Color32> backgrounds[] = {{"bg", p.bg},
                                                           {"bg_alt", p.bg_alt},
                                                           {"chrome_bg", p.chrome_bg},
                                                           {"panel_bg", p.panel_bg},
                                                           {"surface", p.surface}};
    const std::tuple<const char*, Color32, double> texts[] = {{"text", p.text, 4.5},
                                                              {"text_dim", p.text_dim, 4.5},
                                                              {"text_muted", p.text_muted, 3.0},
                                                              {"accent", p.accent, 3.0},
                                                              {"danger", p.danger, 3.0}};
    for (const auto& [bg_name, bg] : backgrounds) {
      for (const auto& [text_name, text, least] : texts) {
        EXPECT_GE(contrast_ratio(text, bg), least) << text_name << " on " << bg_name;
      }
    }
    // The steps of emphasis stay in order on the panels.
    EXPECT_GT(contrast_ratio(p.text, p.panel_bg), contrast_ratio(p.text_dim, p.panel_bg));
    EXPECT_GT(contrast_ratio(p.text_dim, p.panel_bg), contrast_ratio(p.text_muted, p.panel_bg));
  }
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
