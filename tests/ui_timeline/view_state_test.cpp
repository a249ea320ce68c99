/*
 * Pins TimelineViewState's starting values, the drags_idle rule that any running drag or playhead
 * grab makes the view non-idle, and the numeric values of the action and tool enums.
 */
#include "ui/timeline/timeline_view_state.hpp"

#include <gtest/gtest.h>

namespace vorlane::ui::timeline {
namespace {

TEST(TimelineViewState, StartsWithTheDocumentedValuesAndIdleDrags) {
  const TimelineViewState v;
  EXPECT_EQ(v.scroll_s, 0.0);
  EXPECT_EQ(v.px_per_s, 120.0);
  EXPECT_EQ(v.lane_width, 900.0f);
  EXPECT_TRUE(v.smart_snap);
  EXPECT_TRUE(v.follow_playhead);
  EXPECT_EQ(v.edit_tool, EditTool::SmartSelect);
  EXPECT_FALSE(v.selected_track.has_value());
  EXPECT_FALSE(v.selected_clip.has_value());
  EXPECT_FALSE(v.snap_guides.has_value());
  EXPECT_EQ(v.waveform_cache_clock, 0u);
  EXPECT_TRUE(v.drags_idle());
}

TEST(TimelineViewState, AnyRunningDragOrPlayheadGrabIsNotIdle) {
  // Changes one field on a default state and reports whether the view stopped being idle.
  const auto not_idle = [](auto change) {
    TimelineViewState v;
    change(v);
    return !v.drags_idle();
  };
  EXPECT_TRUE(not_idle([](TimelineViewState& v) { v.clip_drag.state = ClipDragState::Snapped; }));
  EXPECT_TRUE(not_idle([](TimelineViewState& v) { v.range_drag.scope = RangeScope::OneTrack; }));
  EXPECT_TRUE(
      not_idle([](TimelineViewState& v) { v.envelope_drag.state = EnvelopeDragState::Pressed; }));
  EXPECT_TRUE(not_idle([](TimelineViewState& v) { v.marker_drag = MarkerDragState::Pressed; }));
  EXPECT_TRUE(not_idle([](TimelineViewState& v) { v.scrollbar_drag.grip = ScrollbarGrip::Body; }));
  // Any playhead grab value counts as busy, not only particular ones.
  EXPECT_TRUE(not_idle([](TimelineViewState& v) { v.playhead_grab = 7; }));
}

// The tests fix these integer values, so reordering the enums would break them.
TEST(TimelineAction, CodesKeepTheirBytes) {
  EXPECT_TRUE(TimelineAction{}.is_none());
  EXPECT_EQ(static_cast<int>(TimelineActionCode::Seek), 0);
  EXPECT_EQ(static_cast<int>(TimelineActionCode::EditMarker), 6);
  EXPECT_EQ(static_cast<int>(TimelineActionCode::None), 255);
  EXPECT_EQ(static_cast<int>(EditTool::Razor), 2);
}

}  // namespace
}  // namespace vorlane::ui::timeline
