/*
 * Covers the timeline's navigation arithmetic: converting between frames and x positions, choosing
 * the grid step, zooming to fit or to a selection, wheel scrolling, panning and zooming, following
 * the playhead, autoscrolling at the lane edges, and truncating labels. Every function reads and
 * writes the scroll_s, px_per_s and lane_width fields of one TimelineViewState. The tests pin the
 * clamps: the zoom floor of 0.15, the zoom maximum of 24000, scroll never below 0, and sample rate
 * 0 counting as 1.
 */
#include "ui/timeline/view_navigation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ui/timeline/label_truncation.hpp"
#include "ui/timeline/timeline_coords.hpp"

namespace vorlane::ui::timeline {
namespace {

TEST(TimeAxis, FrameAndXConvertBothWaysWithTheFloors) {
  struct Case {
    const char* what;
    TimeAxis axis;
    float x;
    std::uint64_t frame;
  };
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // The fields are lane left x, scroll seconds, points per second and sample rate. In "plain",
  // (342 − 242) / 100 + 1.0 = 2 s, and 2 s × 48000 = 96000. Results left of zero clamp to frame 0,
  // and overflow saturates at the largest frame.
  const Case cases[] = {
      {"plain", {242.0f, 1.0, 100.0, 48000}, 342.0f, 96000},
      {"rate 0 counts as 1", {0.0f, 0.0, 10.0, 0}, 50.0f, 5},
      {"left of the lane is frame 0", {242.0f, 0.5, 100.0, 48000}, 0.0f, 0},
      // A zoom below the floor divides by 0.15: 3 points are 20 s.
      {"zoom floor 0.15", {0.0f, 0.0, 0.0, 1}, 3.0f, 20},
      {"saturates at the top", {0.0f, 1e30, 1.0, 48000}, 10.0f, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.axis.frame_at_x(c.x), c.frame) << c.what;
  }
  const TimeAxis axis{242.0f, 1.0, 100.0, 48000};
  EXPECT_FLOAT_EQ(axis.x_of_frame(96000), 342.0f);
  // Frame 0 is 1 s before the scroll position, so it lies 100 points left of the lane at x 142.
  EXPECT_FLOAT_EQ(axis.x_of_frame(0), 142.0f);
  EXPECT_FLOAT_EQ((TimeAxis{0.0f, 0.0, 10.0, 0}).x_of_frame(5), 50.0f);
}

// At 7600 points per second, 0.01 s is exactly 76 points, so a step of exactly 76 points
// qualifies. At the 0.15 floor, 600 s is 90 points wide.
TEST(MajorGridStep, SmallestStepAtLeast76PointsWide) {
  EXPECT_EQ(major_grid_step(120.0), 1.0);
  EXPECT_EQ(major_grid_step(7600.0), 0.01);
  EXPECT_EQ(major_grid_step(0.2), 600.0);
  EXPECT_EQ(major_grid_step(0.15), 600.0);
}

TEST(Zoom, ToFitAndToSelection) {
  TimelineViewState v;
  v.scroll_s = 9.0;
  zoom_to_fit_duration(v, 0.0);
  // With the default 900-point lane, 382.5 = 0.85 × 900 / 2, so a zero duration is fitted as two
  // seconds. Scroll returns to 0.
  EXPECT_DOUBLE_EQ(v.px_per_s, 382.5);
  EXPECT_EQ(v.scroll_s, 0.0);
  v.lane_width = 20000.0f;
  zoom_to_fit_duration(v, 0.1);  // capped far below the zoom maximum
  EXPECT_DOUBLE_EQ(v.px_per_s, 4000.0);
  v.lane_width = 100.0f;  // counts as 300
  zoom_to_fit_duration(v, 100.0);
  EXPECT_DOUBLE_EQ(v.px_per_s, 0.85 * 300 / 100);

  v.lane_width = 1000.0f;
  // Frames 48000..144000 at rate 48000 span 2 s. 0.84 × 1000 / 2 = 420 points per second, and
  // scroll starts 80 points (80/420 s) before the selection.
  zoom_to_selection(v, 48000, 144000, 48000);
  EXPECT_DOUBLE_EQ(v.px_per_s, 420.0);
  EXPECT_NEAR(v.scroll_s, 1.0 - 80.0 / 420.0, 1e-12);
  EXPECT_NEAR(v.scroll_s, 0.8095, 1e-4);
  zoom_to_selection(v, 0, 1, 48000);  // ranges count as at least 0.05 s
  // A 0.05 s range gives 0.84 × 1000 / 0.05 = 16800.
  EXPECT_DOUBLE_EQ(v.px_per_s, 16800.0);
  v.lane_width = 2000.0f;
  zoom_to_selection(v, 0, 1, 48000);  // and may reach the zoom maximum
  // 33600 would exceed the maximum, so the zoom clamps to 24000. Scroll clamps to 0 because the
  // 80-point margin would start before time 0.
  EXPECT_DOUBLE_EQ(v.px_per_s, 24000.0);
  EXPECT_EQ(v.scroll_s, 0.0);
  v.lane_width = 1000.0f;
  zoom_to_selection(v, 2, 4, 0);  // rate 0 counts as 1
  EXPECT_DOUBLE_EQ(v.px_per_s, 420.0);
}

TEST(Wheel, CtrlWheelZoomsAboutThePointerWithinItsFactorLimits) {
  // Ctrl+wheel turns dy into a zoom factor. Each case checks that scroll_s + pointer_dx /
  // px_per_s, the time under the pointer, stays the same.
  for (const auto& [dy, factor] : {std::pair{100.0f, 1.4}, {-100.0f, 0.7}, {25.0f, 1.1}}) {
    TimelineViewState v;
    v.scroll_s = 10.0;
    v.px_per_s = 100.0;
    WheelInput in;
    in.dy = dy;
    in.ctrl = true;
    in.pointer_dx = 300.0f;
    const double t_before = v.scroll_s + 300.0 / v.px_per_s;
    EXPECT_EQ(apply_wheel(v, in), WheelEffect::Zoomed);
    EXPECT_NEAR(v.px_per_s, 100.0 * factor, 1e-9) << dy;
    EXPECT_NEAR(v.scroll_s + 300.0 / v.px_per_s, t_before, 1e-9) << dy;
  }
  TimelineViewState v;
  v.px_per_s = 24000.0;
  WheelInput in;
  // zoom_factor zooms without Ctrl. Here it is held at the 24000 maximum.
  in.zoom_factor = 2.0f;
  apply_wheel(v, in);
  EXPECT_EQ(v.px_per_s, 24000.0);
  v.px_per_s = 0.2;
  in.zoom_factor = 0.5f;
  in.pointer_dx = 100.0f;
  apply_wheel(v, in);
  EXPECT_EQ(v.px_per_s, 0.15);
  // The pointer was at 100 / 0.2 = 500 s. Keeping it there at 0.15 needs 500 − 666.7 s, so scroll
  // clamps to 0.
  EXPECT_EQ(v.scroll_s, 0.0);  // the time under the pointer would go negative
}

TEST(Wheel, FirstMatchingCaseScrollsOrPans) {
  struct Case {
    const char* what;
    WheelInput in;
    WheelEffect effect;
    double scroll;
  };
  const auto input = [](float dx, float dy, bool shift, bool middle, float move) {
    WheelInput in;
    in.dx = dx;
    in.dy = dy;
    in.shift = shift;
    in.middle_down = middle;
    in.pointer_move_x = move;
    return in;
  };
  // At 100 points per second, dx 50 moves scroll back 0.5 s and Shift+dy −200 moves it forward 2
  // s. A middle drag of 100 points moves scroll back 1 s. The first matching input decides, and
  // near-zero deltas do nothing.
  const Case cases[] = {
      {"horizontal", input(50, 0, false, false, 0), WheelEffect::Scrolled, 9.5},
      {"horizontal wins over shift", input(50, 200, true, false, 0), WheelEffect::Scrolled, 9.5},
      {"shift+wheel", input(0, -200, true, false, 0), WheelEffect::Scrolled, 12.0},
      {"plain wheel leaves time alone", input(0, 200, false, false, 0), WheelEffect::None, 10.0},
      {"middle drag", input(0, 0, false, true, 100), WheelEffect::Panned, 9.0},
      {"clamped at 0", input(5000, 0, false, false, 0), WheelEffect::Scrolled, 0.0},
      {"tiny deltas", input(0.05f, 0.05f, true, true, 0.005f), WheelEffect::None, 10.0},
  };
  for (const Case& c : cases) {
    TimelineViewState v;
    v.scroll_s = 10.0;
    v.px_per_s = 100.0;
    EXPECT_EQ(apply_wheel(v, c.in), c.effect) << c.what;
    EXPECT_DOUBLE_EQ(v.scroll_s, c.scroll) << c.what;
    EXPECT_EQ(v.px_per_s, 100.0) << c.what;
  }
}

TEST(FollowPlayhead, JumpsWithin40PointsOfTheRightEdgeOrLeftOfTheLane) {
  // Lane from 242 to 1242 (width 1000), 100 px/s, rate 100.
  const auto run = [](double scroll, std::uint64_t playhead) {
    TimelineViewState v;
    v.scroll_s = scroll;
    v.px_per_s = 100.0;
    v.lane_width = 1000.0f;
    const bool jumped = follow_playhead_jump(v, playhead, 100, 242.0f, 1242.0f);
    return std::pair{jumped, v.scroll_s};
  };
  // Playhead frame 959 at rate 100 is 9.59 s, which sits at x 242 + 959 = 1201, 41 points short of
  // the 1242 edge.
  EXPECT_EQ(run(0.0, 959), std::pair(false, 0.0));  // 41 points left of the edge
  const auto [jumped, scroll] = run(0.0, 961);      // 39 points left of it
  EXPECT_TRUE(jumped);
  // 1.5 s is 150 points, 15 % of the 1000-point lane.
  EXPECT_DOUBLE_EQ(scroll, 9.61 - 1.5);            // lands 15 % of the lane from the left
  // The playhead at 1 s is left of the lane while scroll is at 5 s. Scroll jumps, clamped to 0
  // rather than 1 − 1.5.
  EXPECT_EQ(run(5.0, 100), std::pair(true, 0.0));  // left of the lane, near the start
  // Playhead 5 s with scroll 5 s sits exactly on the lane's left edge, which does not trigger a
  // jump.
  EXPECT_EQ(run(5.0, 500).first, false);
}

TEST(Autoscroll, MarginsAndSpeedFollowTheRangeWidth) {
  TimelineViewState v;
  v.px_per_s = 100.0;
  // 200 wide: margin 24; at 23 points from the right edge it scrolls.
  EXPECT_FALSE(autoscroll_step(v, 0.0f, 200.0f, 175.0f, 0.01));
  EXPECT_TRUE(autoscroll_step(v, 0.0f, 200.0f, 177.0f, 0.01));
  // 177 is 1 point inside the 24-point margin. The speed is 150 + 10.5 per point of depth, and
  // scroll advances speed × dt / px_per_s.
  EXPECT_NEAR(v.scroll_s, (150.0 + 10.5 * 1.0) * 0.01 / 100.0, 1e-12);
  // 1000 wide: margin 46; at the very edge the speed is 150 + 483 = 633.
  v.scroll_s = 0.0;
  EXPECT_TRUE(autoscroll_step(v, 0.0f, 1000.0f, 1000.0f, 0.01));
  EXPECT_NEAR(v.scroll_s, 633.0 * 0.01 / 100.0, 1e-12);
  // The time step is clamped to 0.05 s; the speed to 1800 points per second.
  v.scroll_s = 0.0;
  autoscroll_step(v, 0.0f, 1000.0f, 5000.0f, 1.0);
  EXPECT_NEAR(v.scroll_s, 1800.0 * 0.05 / 100.0, 1e-12);
  // Leftwards only while scrolled, and never past 0.
  v.scroll_s = 0.0;
  EXPECT_FALSE(autoscroll_step(v, 0.0f, 1000.0f, 0.0f, 0.01));
  v.scroll_s = 0.01;
  EXPECT_TRUE(autoscroll_step(v, 0.0f, 1000.0f, 0.0f, 0.05));
  // A leftward step of 633 × 0.05 / 100 ≈ 0.32 s would pass 0, so scroll stops at 0.
  EXPECT_EQ(v.scroll_s, 0.0);
  // Away from the edges nothing moves.
  v.scroll_s = 3.0;
  EXPECT_FALSE(autoscroll_step(v, 0.0f, 1000.0f, 500.0f, 0.01));
  EXPECT_EQ(v.scroll_s, 3.0);
}

// The limit counts characters, so the ten-character Japanese string keeps four. When text is cut,
// "…" is appended; text that fits is returned unchanged. A zero limit leaves only the ellipsis.
TEST(TruncateLabel, CountsCharactersNotBytes) {
  EXPECT_EQ(truncate_label("Nineteen characters", 14), "Nineteen chara…");
  EXPECT_EQ(truncate_label("Exactly 14 chr", 14), "Exactly 14 chr");
  EXPECT_EQ(truncate_label("ギターのテイク二番目", 4), "ギターの…");
  EXPECT_EQ(truncate_label("", 3), "");
  EXPECT_EQ(truncate_label("abc", 0), "…");
}

}  // namespace
}  // namespace vorlane::ui::timeline
