// Each widget driven through real ImGui frames: press, drag and release
// scripted over several frames, rectangles found by the names widgets record.

#include <gtest/gtest.h>

#include <vector>

#include "ui/toolkit/animation.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/knob.hpp"
#include "ui/widgets/toggle_switch.hpp"
#include "ui/widgets/value_slider.hpp"

namespace vorlane::ui::widgets {
namespace {

using toolkit::FrameInput;
using toolkit::HeadlessUi;

const toolkit::ThemePalette kDark = toolkit::theme_palette(true);

struct KnobPanel {
  float value = 50.0f;
  std::vector<bool> changes;
  void operator()(FrameInput&) {
    KnobSpec spec{.value = value,
                  .min = 0.0f,
                  .max = 100.0f,
                  .default_value = 20.0f,
                  .colour = kDark.accent,
                  .size = 28.0f,
                  .caption = "GAIN",
                  .value_text = "50"};
    changes.push_back(knob(kDark, spec));
  }
};

TEST(WidgetsHeadless, KnobDragsUpAndDoubleClickRestoresTheDefault) {
  HeadlessUi ui;
  KnobPanel panel;
  auto body = [&](FrameInput& in) { panel(in); };
  ui.frame(body);
  const ImRect* rect = ui.rect_of("knob:GAIN");
  ASSERT_NE(rect, nullptr);
  EXPECT_FLOAT_EQ(rect->GetWidth(), 52.0f);
  EXPECT_FLOAT_EQ(rect->GetHeight(), 54.0f);

  // Up by 10 points in one frame: the drag starts and steps in that frame.
  const ImVec2 c = rect->GetCenter();
  panel.changes.clear();
  ui.drag(c, ImVec2(c.x, c.y - 10.0f), 1, body);
  EXPECT_NEAR(panel.value, 55.5f, 1e-3f);
  EXPECT_EQ(std::count(panel.changes.begin(), panel.changes.end(), true), 1);

  // With Shift, 1.21 per 10 points.
  ui.set_modifiers(toolkit::Modifiers{.shift = true});
  ui.drag(c, ImVec2(c.x, c.y - 10.0f), 1, body);
  ui.set_modifiers({});
  EXPECT_NEAR(panel.value, 56.71f, 1e-3f);

  // After a pause, two quick clicks: the second release writes the default.
  ui.set_delta_time(0.5f);
  ui.frame(body);
  ui.set_delta_time(1.0f / 60.0f);
  panel.changes.clear();
  ui.click(c, body);
  EXPECT_NEAR(panel.value, 56.71f, 1e-3f);
  ui.click(c, body);
  EXPECT_EQ(panel.value, 20.0f);
  EXPECT_EQ(std::count(panel.changes.begin(), panel.changes.end(), true), 1);
}

TEST(WidgetsHeadless, SliderFollowsThePointerButIgnoresItsValueText) {
  HeadlessUi ui;
  float gain = 0.0f;
  int changes = 0;
  auto body = [&](FrameInput&) {
    changes += value_slider(kDark, gain, -36.0f, 12.0f, 0.0f, kDark.accent, 72.0f, "+0.0 dB");
  };
  ui.frame(body);
  const ImRect* rect = ui.rect_of("value_slider:");
  ASSERT_NE(rect, nullptr);
  EXPECT_FLOAT_EQ(rect->GetWidth(), 118.0f);
  EXPECT_FLOAT_EQ(rect->GetHeight(), 18.0f);
  const float left = rect->Min.x;
  const float y = rect->GetCenter().y;

  // A click at the track's middle (ImGui floors pointer positions).
  ui.click(ImVec2(left + 5.0f + 31.0f, y), body);
  EXPECT_NEAR(gain, -12.0f, 1e-3f);
  EXPECT_EQ(changes, 1);

  // A drag to the right end and beyond clamps at the maximum.
  ui.drag(ImVec2(left + 20.0f, y), ImVec2(left + 70.0f, y), 4, body);
  EXPECT_NEAR(gain, 12.0f, 1e-3f);

  // A click on the value text changes nothing.
  changes = 0;
  ui.click(ImVec2(left + 72.0f + 10.0f, y), body);
  EXPECT_NEAR(gain, 12.0f, 1e-3f);
  EXPECT_EQ(changes, 0);
}

// Knobs and sliders drag with any button; clicks stay the primary button's.
TEST(WidgetsHeadless, KnobsAndSlidersDragWithAnyButton) {
  for (const int button : {ImGuiMouseButton_Right, ImGuiMouseButton_Middle}) {
    HeadlessUi ui;
    KnobPanel panel;
    float gain = 0.0f;
    auto body = [&](FrameInput& in) {
      panel(in);
      value_slider(kDark, gain, 0.0f, 100.0f, 0.0f, kDark.accent, 72.0f, "");
    };
    ui.frame(body);
    const ImVec2 c = ui.rect_of("knob:GAIN")->GetCenter();
    ui.drag(c, ImVec2(c.x, c.y - 10.0f), 1, body, button);
    EXPECT_NEAR(panel.value, 55.5f, 1e-3f) << button;

    const ImRect slider = *ui.rect_of("value_slider:");
    const float y = slider.GetCenter().y;
    ui.click(ImVec2(slider.Min.x + 36.0f, y), body, button);
    EXPECT_EQ(gain, 0.0f) << button;
    ui.drag(ImVec2(slider.Min.x + 10.0f, y), ImVec2(slider.Min.x + 36.0f, y), 2, body, button);
    EXPECT_NEAR(gain, 50.0f, 1e-3f) << button;
  }
}

// Centre x of the white thumb's solid vertices inside `rect` (dark theme:
// nothing else there is opaque white).
float thumb_centre_x(const HeadlessUi& ui, const ImRect& rect) {
  float sum = 0.0f;
  int n = 0;
  const ImDrawData* dd = ui.draw_data();
  for (int l = 0; l < dd->CmdListsCount; ++l) {
    for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer) {
      if (v.col == IM_COL32_WHITE && rect.Contains(v.pos)) {
        sum += v.pos.x;
        ++n;
      }
    }
  }
  return n > 0 ? sum / static_cast<float>(n) : -1.0f;
}

TEST(WidgetsHeadless, ToggleFlipsOncePerClickAndEasesOverTheAnimationTime) {
  HeadlessUi ui;
  bool on = false;
  std::vector<bool> changed;
  auto body = [&](FrameInput&) {
    changed.push_back(toggle_switch(kDark, on, kDark.accent).changed);
  };
  ui.set_delta_time(0.02f);
  ui.frame(body);
  const ImRect rect = *ui.rect_of("toggle_switch:");
  EXPECT_FLOAT_EQ(rect.GetWidth(), 28.0f);
  EXPECT_FLOAT_EQ(rect.GetHeight(), 15.0f);
  const float off_x = rect.Min.x + 7.5f;
  const float on_x = rect.Max.x - 7.5f;
  EXPECT_NEAR(thumb_centre_x(ui, rect), off_x, 0.05f);  // no animation on first appearance

  changed.clear();
  ui.move_mouse(rect.GetCenter());
  ui.frame(body);
  ui.set_button(0, true);
  ui.frame(body);
  ui.set_button(0, false);
  ui.frame(body);  // the release flips it; the thumb has run 0.02 s of 0.08 s
  EXPECT_TRUE(on);
  EXPECT_EQ(changed, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(toolkit::take_animation_running());  // the loop keeps repainting
  // Eased: 1 - (1 - x)^3 at x = 0.25, 0.5, 0.75, then at rest.
  for (const float x : {0.25f, 0.5f, 0.75f, 1.0f}) {
    const float a = 1.0f - (1.0f - x) * (1.0f - x) * (1.0f - x);
    EXPECT_NEAR(thumb_centre_x(ui, rect), off_x + a * (on_x - off_x), 0.05f) << x;
    ui.frame(body);
  }
  EXPECT_EQ(std::count(changed.begin(), changed.end(), true), 1);
  EXPECT_NEAR(thumb_centre_x(ui, rect), on_x, 0.05f);
  toolkit::take_animation_running();
  ui.frame(body);
  EXPECT_FALSE(toolkit::take_animation_running());  // at rest: idle again
}

TEST(WidgetsHeadless, ChipAndIconButtonReportClicksAndTheHoverText) {
  HeadlessUi ui;
  int chip_clicks = 0;
  int icon_clicks = 0;
  auto body = [&](FrameInput&) {
    chip_clicks += chip_button(kDark, "Bypass", true, true);
    icon_clicks +=
        icon_row_button(kDark, IconKind::Redo, 28.0f, 24.0f, false, std::nullopt, "Redo (⇧⌘Z)")
            .clicked;
  };
  ui.frame(body);
  const ImRect chip = *ui.rect_of("chip:Bypass");
  const ImRect icon = *ui.rect_of("icon_button:20");
  EXPECT_FLOAT_EQ(icon.GetWidth(), 28.0f);
  EXPECT_FLOAT_EQ(icon.GetHeight(), 24.0f);
  EXPECT_GT(chip.GetWidth(), 2.0f * ImGui::GetStyle().FramePadding.x);

  ui.click(chip.GetCenter(), body);
  EXPECT_EQ(chip_clicks, 1);
  EXPECT_EQ(icon_clicks, 0);
  ui.click(icon.GetCenter(), body);
  EXPECT_EQ(icon_clicks, 1);
  // A long drag off the button is no click.
  ui.drag(icon.GetCenter(), ImVec2(icon.Max.x + 60.0f, icon.Max.y), 4, body);
  EXPECT_EQ(icon_clicks, 1);

  // The hover text appears after the hover delay.
  auto tooltip_shown = [&] {
    ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w != nullptr && w->Active;
  };
  ImGui::SetCurrentContext(ui.context());
  ui.move_mouse(icon.GetCenter());
  ui.set_delta_time(0.1f);
  ui.frame(body);
  EXPECT_FALSE(tooltip_shown());
  for (int i = 0; i < 5; ++i) {
    ui.frame(body);
  }
  EXPECT_TRUE(tooltip_shown());
}

}  // namespace
}  // namespace vorlane::ui::widgets
