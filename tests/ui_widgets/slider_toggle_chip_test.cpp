/*
 * Tests the value slider's size, track and pointer handling, the toggle switch's easing and thumb
 * position, and the chip button's colour choice, all as plain functions of rectangles, pointer
 * states and palettes. value_slider_behaviour takes the value by reference and returns whether it
 * wrote.
 */
#include <gtest/gtest.h>

#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/toggle_switch.hpp"
#include "ui/widgets/value_slider.hpp"

namespace vorlane::ui::widgets {
namespace {

// A 72-wide track plus 46 for the value text, 18 tall, starting at x = 100.
const ImRect kSliderRect(ImVec2(100.0f, 10.0f), ImVec2(100.0f + 72.0f + 46.0f, 28.0f));
// A 48 dB range; the default 0 sits at 0.75 of the track.
const SliderRange kGain{.min = -36.0f, .max = 12.0f, .default_value = 0.0f};

// A press at height 19, the track's centre line.
SliderPointer click_at(float x) {
  return SliderPointer{.primary_clicked = true, .pointer_pos = ImVec2(x, 19.0f)};
}

TEST(ValueSlider, SizeAndTrack) {
  EXPECT_EQ(value_slider_size(72.0f, true).x, 118.0f);
  EXPECT_EQ(value_slider_size(72.0f, false).x, 72.0f);
  EXPECT_EQ(value_slider_size(72.0f, false).y, 18.0f);
  const SliderTrack t = slider_track(kSliderRect, 72.0f);
  // The track is inset 5 from each side of the slider width: 105 to 100 + 72 - 5 = 167, 62 wide.
  EXPECT_EQ(t.left, 105.0f);
  EXPECT_EQ(t.right, 167.0f);
  EXPECT_EQ(t.centre_y, 19.0f);
  // 10 pixels of insets on a 4-wide slider would leave a negative width; the track is held at 1
  // pixel instead.
  EXPECT_EQ(slider_track(kSliderRect, 4.0f).width(), 1.0f);  // floored
}

TEST(ValueSlider, PressesSetTheValueFromThePointer) {
  struct Case {
    float x;
    bool changed;
    float expected;
  };
  // 136 is (136 - 105) / 62 = 0.5 of the track, giving -36 + 24 = -12; presses left of the track
  // or just past its end clamp, and those beyond left + width + 4 = 176 leave v alone and return
  // false.
  const Case cases[] = {
      {105.0f, true, -36.0f}, {136.0f, true, -12.0f}, {167.0f, true, 12.0f},
      {90.0f, true, -36.0f},  {176.0f, true, 12.0f},  // up to left + width + 4
      {176.5f, false, 3.0f},  {200.0f, false, 3.0f},  // on the value text
  };
  for (const Case& c : cases) {
    float v = 3.0f;
    EXPECT_EQ(value_slider_behaviour(v, kGain, kSliderRect, 72.0f, click_at(c.x)), c.changed)
        << c.x;
    EXPECT_FLOAT_EQ(v, c.expected) << c.x;
  }
}

TEST(ValueSlider, DragDoubleClickAndUnknownPointer) {
  float v = 3.0f;
  // A drag uses only the pointer's x: y = 40 lies outside the rectangle yet still sets -12.
  EXPECT_TRUE(
      value_slider_behaviour(v, kGain, kSliderRect, 72.0f,
                             SliderPointer{.dragged = true, .pointer_pos = ImVec2(136.0f, 40.0f)}));
  EXPECT_FLOAT_EQ(v, -12.0f);
  v = 0.0f;  // a double-click reports a change even on the default
  EXPECT_TRUE(
      value_slider_behaviour(v, kGain, kSliderRect, 72.0f, SliderPointer{.double_clicked = true}));
  EXPECT_FLOAT_EQ(v, 0.0f);
  v = 3.0f;
  // A drag without a pointer position changes nothing; nor does a position with no press or drag.
  EXPECT_FALSE(
      value_slider_behaviour(v, kGain, kSliderRect, 72.0f, SliderPointer{.dragged = true}));
  EXPECT_FALSE(value_slider_behaviour(v, kGain, kSliderRect, 72.0f,
                                      SliderPointer{.pointer_pos = ImVec2(136.0f, 19.0f)}));
  EXPECT_FLOAT_EQ(v, 3.0f);
}

TEST(ToggleSwitch, EasingAndThumbTravel) {
  // Easing is 1 - (1 - t)³, so 0.5 gives 0.875, and t above 1 is held at 1.
  EXPECT_FLOAT_EQ(ease_out_cubic(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(ease_out_cubic(0.5f), 0.875f);
  EXPECT_FLOAT_EQ(ease_out_cubic(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(ease_out_cubic(2.0f), 1.0f);
  const ImRect r(ImVec2(10.0f, 0.0f), ImVec2(38.0f, 15.0f));
  // The thumb centre stays half the height, 7.5, inside each end: 17.5 off, 30.5 on, linear
  // between.
  EXPECT_FLOAT_EQ(toggle_thumb_x(r, 0.0f), 17.5f);
  EXPECT_FLOAT_EQ(toggle_thumb_x(r, 1.0f), 30.5f);
  EXPECT_FLOAT_EQ(toggle_thumb_x(r, 0.5f), 24.0f);
}

TEST(ChipButton, ColoursOfTheFourLooks) {
  // Both themes must keep the same mapping from flags to palette entries.
  for (const bool dark : {false, true}) {
    const toolkit::ThemePalette p = toolkit::theme_palette(dark);
    const ChipColours sel_emph = chip_colours(p, true, true);
    EXPECT_EQ(sel_emph.fill, p.text);
    EXPECT_EQ(sel_emph.stroke, p.text);
    // White on the light theme's dark fill; the dark theme's fill is
    // near-white, so its label is the background colour.
    EXPECT_EQ(sel_emph.label, (dark ? p.bg : toolkit::Color32{255, 255, 255, 255}));
    const ChipColours sel = chip_colours(p, true, false);
    EXPECT_EQ(sel.fill, p.sunken_bg);
    EXPECT_EQ(sel.stroke, p.border_strong);
    EXPECT_EQ(sel.label, p.text_muted);
    const ChipColours emph = chip_colours(p, false, true);
    EXPECT_EQ(emph.fill, p.panel_bg);
    EXPECT_EQ(emph.stroke, p.border);
    EXPECT_EQ(emph.label, p.text_dim);
    EXPECT_EQ(chip_colours(p, false, false).label, p.text_muted);
  }
}

}  // namespace
}  // namespace vorlane::ui::widgets
