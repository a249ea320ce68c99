/*
 * Tests the icon geometry as data: icon_metrics derives a unit and stroke from the rectangle's
 * shorter side, icon_shapes turns each IconKind into at most ten coloured shapes inside that
 * rectangle, icon_row_button picks its look and icon area, and shortcut symbols become Ctrl-style
 * text. Expected numbers are written as multiples of the unit D and the stroke so each traces back
 * to icon_metrics.
 */
#include "ui/widgets/vector_icons.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "dsp/numeric.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::widgets {
namespace {

using toolkit::Color32;

// A non-opaque ink, so tests can tell which parts keep its alpha of 200 and which lower it.
constexpr Color32 kInk{10, 20, 30, 200};

ImRect square(float side) {
  return ImRect(ImVec2(0.0f, 0.0f), ImVec2(side, side));
}

TEST(IconMetrics, UnitAndStrokeFollowTheShorterSide) {
  struct Case {
    ImRect rect;
    float unit;
    float stroke;
    ImVec2 centre;
  };
  // The unit is 0.42 of the shorter side and the stroke 0.22 of the unit held within [1.2, 1.8]:
  // 20 gives 8.4 with 1.848 cut to 1.8, 10 gives 4.2 with 0.924 raised to 1.2, and 15 gives 6.3
  // with 1.386 kept; the centre is the rectangle's.
  const Case cases[] = {
      {square(20.0f), 8.4f, 1.8f, {10.0f, 10.0f}},
      {square(10.0f), 4.2f, 1.2f, {5.0f, 5.0f}},  // the lower bound
      {ImRect(ImVec2(0.0f, 0.0f), ImVec2(40.0f, 20.0f)), 8.4f, 1.8f, {20.0f, 10.0f}},
      {square(15.0f), 6.3f, 0.22f * 6.3f, {7.5f, 7.5f}},  // between the bounds
  };
  for (const Case& c : cases) {
    const IconMetrics m = icon_metrics(c.rect);
    EXPECT_NEAR(m.unit, c.unit, 1e-5f);
    EXPECT_NEAR(m.stroke, c.stroke, 1e-5f);
    EXPECT_FLOAT_EQ(m.centre.x, c.centre.x);
    EXPECT_FLOAT_EQ(m.centre.y, c.centre.y);
  }
}

TEST(IconShapes, EveryKindStaysWithinItsBudgetAndItsRectangle) {
  // A 24-point square away from the origin, so points placed relative to (0, 0) instead of the
  // rectangle would fail Contains.
  const ImRect rect(ImVec2(100.0f, 50.0f), ImVec2(124.0f, 74.0f));
  for (std::size_t k = 0; k < kIconKindCount; ++k) {
    const IconShapes shapes = icon_shapes(static_cast<IconKind>(k), rect, kInk);
    // Every kind draws something and stays within ten shapes.
    ASSERT_GT(shapes.count, 0u) << k;
    ASSERT_LE(shapes.count, 10u) << k;
    for (std::size_t i = 0; i < shapes.count; ++i) {
      const IconShape& s = shapes.shapes[i];
      for (std::size_t p = 0; p < s.count; ++p) {
        EXPECT_TRUE(rect.Contains(s.points[p])) << "kind " << k << " shape " << i;
      }
      if (s.type == IconShapeType::FilledTriangle) {
        const ImVec2 a = s.points[0], b = s.points[1], c = s.points[2];
        // With y pointing down, a positive cross product of (b - a) and (c - a) means the triangle
        // winds clockwise as seen on screen.
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f)
            << "kind " << k << ": fills must be clockwise on screen";
      }
    }
  }
}

TEST(IconShapes, PauseBarsHaveAMinimumWidth) {
  // D = 4.2: bars 2.3 wide; D = 42: bars 16.8 wide.
  const IconShapes small = icon_shapes(IconKind::Pause, square(10.0f), kInk);
  ASSERT_EQ(small.count, 2u);
  EXPECT_NEAR(small.shapes[0].points[1].x - small.shapes[0].points[0].x, 2.3f, 1e-5f);
  // Each bar's inner edge sits 0.28 D from the centre, and the bars are rounded by 1.
  EXPECT_NEAR(small.shapes[0].points[1].x, 5.0f - 0.28f * 4.2f, 1e-5f);
  EXPECT_NEAR(small.shapes[1].points[0].x, 5.0f + 0.28f * 4.2f, 1e-5f);
  EXPECT_EQ(small.shapes[0].rounding, 1.0f);
  const IconShapes big = icon_shapes(IconKind::Pause, square(100.0f), kInk);
  EXPECT_NEAR(big.shapes[1].points[1].x - big.shapes[1].points[0].x, 16.8f, 1e-4f);
}

TEST(IconShapes, TranslucentPartsAndWidths) {
  const IconShapes razor = icon_shapes(IconKind::Razor, square(20.0f), kInk);
  ASSERT_EQ(razor.count, 3u);
  // The razor's first part keeps the ink's RGB at alpha 90 and draws 0.75 of the stroke wide; the
  // second part is the full ink.
  EXPECT_EQ(razor.shapes[0].colour, (Color32{10, 20, 30, 90}));
  EXPECT_FLOAT_EQ(razor.shapes[0].width, 0.75f * 1.8f);
  EXPECT_EQ(razor.shapes[1].colour, kInk);

  const IconShapes bands = icon_shapes(IconKind::Spectrogram, square(20.0f), kInk);
  ASSERT_EQ(bands.count, 3u);
  // The three bands step up in alpha to the ink's own 200; the last is drawn 1.15 strokes wide.
  EXPECT_EQ(bands.shapes[0].colour.a, 90);
  EXPECT_EQ(bands.shapes[1].colour.a, 144);
  EXPECT_EQ(bands.shapes[2].colour.a, 200);
  EXPECT_FLOAT_EQ(bands.shapes[2].width, 1.15f * 1.8f);

  const IconShapes bars = icon_shapes(IconKind::Waveform, square(10.0f), kInk);
  ASSERT_EQ(bars.count, 6u);
  // Six bars at 0.95 of the 1.2 stroke; the fourth reaches 0.9 D above the centre.
  EXPECT_FLOAT_EQ(bars.shapes[3].width, 0.95f * 1.2f);
  EXPECT_NEAR(bars.shapes[3].points[0].y, 5.0f - 0.9f * 4.2f, 1e-5f);
}

TEST(IconShapes, ArcsAndTheMagnet) {
  const IconShapes moon = icon_shapes(IconKind::Moon, square(20.0f), kInk);
  ASSERT_EQ(moon.count, 2u);
  // The two moon arcs hold 17 and 13 points; the big arc's last point is at 198 degrees on a
  // circle of radius 0.72 D.
  EXPECT_EQ(moon.shapes[0].count, 17u);
  EXPECT_EQ(moon.shapes[1].count, 13u);
  // The big arc runs through the bottom (y down).
  EXPECT_NEAR(moon.shapes[0].points[16].x,
              10.0f + 0.72f * 8.4f * std::cos(198.0f * dsp::kPi / 180.0f), 1e-4f);

  const IconShapes magnet = icon_shapes(IconKind::Magnet, square(20.0f), kInk);
  ASSERT_EQ(magnet.count, 3u);
  const IconShape& u = magnet.shapes[0];
  EXPECT_EQ(u.type, IconShapeType::OpenPath);
  // The magnet's U is one 17-point open path drawn 2.0 wide, with its left leg at centre - 0.56 D,
  // its lowest point at centre + 0.64 D and its end at centre - 0.62 D.
  EXPECT_EQ(u.count, 17u);
  EXPECT_FLOAT_EQ(u.width, 2.0f);
  EXPECT_NEAR(u.points[1].x, 10.0f - 0.56f * 8.4f, 1e-4f);
  EXPECT_NEAR(u.points[8].y, 10.0f + (0.08f + 0.56f) * 8.4f, 1e-4f);  // bottom of the U
  EXPECT_NEAR(u.points[16].y, 10.0f - 0.62f * 8.4f, 1e-4f);

  const IconShapes gear = icon_shapes(IconKind::Gear, square(20.0f), kInk);
  // The gear is a ring of radius 0.44 D plus six more shapes; the third shape ends 0.86 D from the
  // centre at 60 degrees.
  ASSERT_EQ(gear.count, 7u);
  EXPECT_EQ(gear.shapes[0].type, IconShapeType::StrokedCircle);
  EXPECT_NEAR(gear.shapes[0].radius, 0.44f * 8.4f, 1e-5f);
  EXPECT_NEAR(gear.shapes[2].points[1].y, 10.0f + 0.86f * 8.4f * std::sin(dsp::kPi / 3.0f), 1e-4f);
  EXPECT_EQ(icon_shapes(IconKind::Sun, square(20.0f), kInk).count, 9u);
}

TEST(IconRowButton, LooksAndIconRectangle) {
  const toolkit::ThemePalette p = toolkit::theme_palette(true);
  const Color32 red{220, 38, 38, 255};
  // A selected button with a colour override fills and outlines in that colour and draws a white
  // icon.
  const IconButtonLook coloured = icon_button_look(p, true, red, true);
  EXPECT_EQ(coloured.fill, red);
  EXPECT_EQ(coloured.outline, red);
  EXPECT_EQ(coloured.icon, (Color32{255, 255, 255, 255}));
  const IconButtonLook plain = icon_button_look(p, true, std::nullopt, false);
  EXPECT_EQ(plain.fill, p.surface);
  EXPECT_EQ(plain.outline, p.border_strong);
  EXPECT_EQ(plain.icon, p.text);
  // Not selected but with the last flag set: the hover fill and plain border, with the colour
  // override not used for either.
  const IconButtonLook hovered = icon_button_look(p, false, red, true);
  EXPECT_EQ(hovered.fill, p.hover_bg);
  EXPECT_EQ(hovered.outline, p.border);
  const IconButtonLook idle = icon_button_look(p, false, std::nullopt, false);
  // An idle button has no fill or outline at all, only a dimmed icon.
  EXPECT_FALSE(idle.fill);
  EXPECT_FALSE(idle.outline);
  EXPECT_EQ(idle.icon, p.text_dim);

  // The icon area is 0.56 of each side, centred: 15.68 by 13.44 for a 28 by 24 button, so D = 0.42
  // × 13.44 ≈ 5.645.
  const ImRect icon = icon_button_icon_rect(ImRect(ImVec2(0.0f, 0.0f), ImVec2(28.0f, 24.0f)));
  EXPECT_NEAR(icon.GetWidth(), 15.68f, 1e-4f);
  EXPECT_NEAR(icon.GetHeight(), 13.44f, 1e-4f);
  EXPECT_NEAR(icon_metrics(icon).unit, 5.645f, 1e-3f);
  EXPECT_FLOAT_EQ(icon.GetCenter().x, 14.0f);
}

TEST(PlatformShortcutText, SymbolsBecomeCtrlStyleText) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Modifiers come out in Ctrl, Alt, Shift order whatever the input order, text around a shortcut
  // is kept, and text already in Ctrl style passes through.
  const Case cases[] = {
      {"⇧⌘Z", "Ctrl+Shift+Z"},
      {"⌥⇧X", "Alt+Shift+X"},
      {"Ctrl+S", "Ctrl+S"},
      {"⌥⌘S", "Ctrl+Alt+S"},
      {"⌃⌫", "Ctrl+Backspace"},
      {"Undo (⌘Z)", "Undo (Ctrl+Z)"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform_shortcut_text(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace vorlane::ui::widgets
