// The ruler: labels, flag hit test, loop band, and the input step with
// pointer facts as the pointer adapter reports them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/tracks.hpp"
#include "ui/timeline/ruler.hpp"
#include "ui/timeline/timeline_coords.hpp"

namespace vorlane::ui::timeline {
namespace {

using toolkit::PaintKind;

TEST(RulerLabel, SecondsThenMinutesAndRoundingCarries) {
  const std::vector<std::pair<double, std::string>> cases = {
      {-1.0, "0s"},
      {2.0, "2s"},
      {2.5, "2.5s"},
      {2.25, "2.25s"},
      {59.9995, "60s"},
      {60.0, "1:00"},
      {65.5, "1:05.5"},
      {125.0, "2:05"},
      {3600.0, "60:00"},
      // Rounded to the shown digit before the split: never "1:60.0".
      {119.97, "2:00.0"},
      {119.995, "2:00"},
      {179.96, "3:00.0"},
      {61.04, "1:01.0"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(format_ruler_label(seconds), text) << seconds;
  }
}

TEST(RulerLabel, TicksSitOnWholeMultiplesOfTheStep) {
  // Far into the project at the finest step, labels must still read as
  // exact multiples of 0.01 s.
  model::Timeline project = model::new_project();
  TimelineViewState view;
  view.px_per_s = 7600.0;  // step 0.01 s
  view.scroll_s = 1234.5;
  toolkit::RecordingPainter painter;
  const RulerGeometry g{242.0f, 0.0f, 1242.0f, 34.0f};
  draw_ruler_strip(painter, project, view, toolkit::theme_palette(true), g, 0);
  std::vector<std::string> labels;
  for (const auto* call : painter.of_kind(PaintKind::Text)) {
    labels.push_back(call->text);
  }
  ASSERT_GE(labels.size(), 10u);
  EXPECT_EQ(labels.front(), "20:34.5");
  EXPECT_EQ(labels[1], "20:34.5");  // 1234.51 shows tenths only
  for (std::size_t k = 0; k < labels.size(); ++k) {
    EXPECT_EQ(labels[k], format_ruler_label(0.01 * (123450.0 + static_cast<double>(k))));
  }
}

TEST(RulerMarkers, FlagWidthByCharacters) {
  EXPECT_EQ(marker_flag_width(""), 24.0f);
  EXPECT_EQ(marker_flag_width("abcdefghijklmnopqrst"), 92.0f);
  EXPECT_FLOAT_EQ(marker_flag_width("日本語"), 5.8f * 3 + 10.0f);  // code points, not bytes
}

TEST(RulerMarkers, HitTestMarginsAndTheLaterFlagWins) {
  // 100 frames per second at 100 px/s: frame f sits at x = 242 + f.
  std::vector<model::Marker> markers = {{"a", 1, 100, 0}, {"b", 2, 110, 0}};
  const auto hit = [&](float x, float y) {
    return hit_test_marker(markers, 100, 0.0, 100.0, 242.0f, 10.0f, x, y);
  };
  EXPECT_EQ(hit(342.0f - 2.0f, 15.0f), 1u);
  EXPECT_EQ(hit(342.0f - 3.0f, 15.0f), std::nullopt);
  EXPECT_EQ(hit(355.0f, 15.0f), 2u);  // overlap of both flags
  EXPECT_EQ(hit(345.0f, 10.0f - 0.5f), 1u);
  EXPECT_EQ(hit(345.0f, 10.0f - 0.6f), std::nullopt);
  EXPECT_EQ(hit(345.0f, 10.0f + 18.0f), 1u);
  EXPECT_EQ(hit(345.0f, 10.0f + 18.2f), std::nullopt);
  EXPECT_EQ(hit_test_marker({}, 100, 0.0, 100.0, 242.0f, 10.0f, 345.0f, 15.0f), std::nullopt);
}

// Markers in one pixel column draw one flag: a click beside it must not find
// a marker whose wider flag is not drawn. Walk the flag row and compare.
TEST(RulerMarkers, WhatIsHitIsWhatIsDrawn) {
  // 1000 frames per second at 100 px/s: frame f sits at x = 242 + f / 10.
  model::Timeline project = model::new_project();
  project.sample_rate = 1000;
  project.markers = {{"a long name", 1, 1000, 0}, {"", 2, 1003, 0}, {"next", 3, 1500, 0}};
  TimelineViewState view;
  view.px_per_s = 100.0;
  const RulerGeometry g{242.0f, 0.0f, 1242.0f, 34.0f};
  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  toolkit::RecordingPainter painter;
  draw_ruler_strip(painter, project, view, pal, g, 0);
  std::vector<std::pair<float, float>> flags;  // x spans of the drawn flags
  for (const auto* c : painter.of_kind(PaintKind::RectFilled)) {
    if (c->color == pal.accent && c->rounding == 3.0f) {
      flags.emplace_back(c->points[0].x, c->points[1].x);
    }
  }
  ASSERT_EQ(flags.size(), 2u);
  for (float x = 300.0f; x < 500.0f; x += 0.5f) {
    const bool drawn = std::ranges::any_of(
        flags, [x](const auto& f) { return x >= f.first - 2.5f && x <= f.second + 2.5f; });
    const auto hit = hit_test_marker(project.markers, project.sample_rate, view.scroll_s,
                                     view.px_per_s, g.lane_left, g.top, x, 8.0f);
    EXPECT_EQ(hit.has_value(), drawn) << x;
    if (hit) {
      EXPECT_NE(*hit, 1u) << x;  // its flag is not drawn
    }
  }
}

TEST(RulerLoopBand, PreferenceOrder) {
  model::Timeline p = model::new_project();
  p.loop_enabled = true;
  EXPECT_EQ(ruler_loop_band(p), std::nullopt);  // no ranges, no tracks
  p.tracks.push_back(model::make_new_track("T", 0));
  model::Clip c;
  c.timeline_start = 100;
  c.length = 400;
  p.tracks[0].clips.push_back(c);
  EXPECT_EQ(ruler_loop_band(p), (model::LoopRange{0, 500}));
  p.loop_range = model::LoopRange{10, 20};
  EXPECT_EQ(ruler_loop_band(p), (model::LoopRange{10, 20}));
  p.selection_loop_range = model::LoopRange{30, 40};
  EXPECT_EQ(ruler_loop_band(p), (model::LoopRange{30, 40}));
  p.loop_enabled = false;
  EXPECT_EQ(ruler_loop_band(p), std::nullopt);
}

// A ruler 242..1242 x 0..34 at 100 frames per second and 100 px/s, with two
// markers; pointer facts are scripted frame by frame.
struct RulerFixture {
  model::Timeline project = model::new_project();
  TimelineViewState view;
  RulerGeometry g{242.0f, 0.0f, 1242.0f, 34.0f};
  TimelineAction action;

  RulerFixture() {
    project.sample_rate = 100;
    view.px_per_s = 100.0;
    project.markers = {{"one", 11, 100, 0}, {"two", 12, 300, 0}};
  }
  RulerInputResult step(const toolkit::PointerResponse& r) {
    action = {};
    return ruler_input(project, view, g, 0, r, 1.0 / 60.0, action);
  }
  static toolkit::PointerResponse at(float x, float y) {
    toolkit::PointerResponse r;
    r.hovered = true;
    r.pos = {x, y};
    return r;
  }
  // Drag frames: start at `from`, then each x, then release at the last.
  void drag(ImVec2 from, const std::vector<float>& xs) {
    toolkit::PointerResponse r = at(xs.front(), from.y);
    r.press_origin = from;
    r.held = r.dragged = r.drag_started = true;
    step(r);
    for (std::size_t i = 1; i < xs.size(); ++i) {
      r = at(xs[i], from.y);
      r.press_origin = from;
      r.held = r.dragged = true;
      r.drag_stopped = i + 1 == xs.size();
      step(r);
    }
  }
};

TEST(RulerInput, MarkerDragIsOneUndoStepAndKeepsItsIdThroughTheResort) {
  RulerFixture f;
  const std::uint64_t rev = f.project.revision;
  // Grab "one" (x 342) by the middle of its flag and drag past "two".
  f.drag({360.0f, 8.0f}, {345.0f, 500.0f, 600.0f, 650.0f});
  EXPECT_EQ(f.project.undo_stack.size(), 1u);
  ASSERT_EQ(f.project.markers.size(), 2u);
  EXPECT_EQ(f.project.markers[0].id, 12u);
  EXPECT_EQ(f.project.markers[1].id, 11u);
  EXPECT_EQ(f.project.markers[1].frame, 408u);  // 650 - 242
  EXPECT_GT(f.project.revision, rev);
  EXPECT_TRUE(f.project.modified);
  EXPECT_EQ(f.view.marker_drag, MarkerDragState::None);
  EXPECT_TRUE(f.action.is_none());  // no seeking during a marker drag
  // Undo puts both back in one step.
  ASSERT_TRUE(model::undo(f.project));
  EXPECT_EQ(f.project.markers[0].frame, 100u);
}

TEST(RulerInput, TheMarkerJumpsToThePointerInTheFirstDragFrame) {
  RulerFixture f;
  toolkit::PointerResponse r = RulerFixture::at(370.0f, 8.0f);
  r.press_origin = {362.0f, 8.0f};
  r.held = r.dragged = r.drag_started = true;
  f.step(r);
  EXPECT_EQ(f.view.marker_drag, MarkerDragState::Dragging);
  EXPECT_EQ(f.view.marker_drag_id, 11u);
  EXPECT_EQ(f.project.markers[0].frame, 128u);
}

TEST(RulerInput, ClicksSeekEditOrDoNothing) {
  RulerFixture f;
  // Click on a flag seeks to its marker.
  toolkit::PointerResponse r = RulerFixture::at(560.0f, 8.0f);
  r.clicked = true;
  f.step(r);
  EXPECT_EQ(f.action, (TimelineAction{TimelineActionCode::Seek, 300}));
  // Double-click on the flag opens its editor.
  r.double_clicked = true;
  f.step(r);
  EXPECT_EQ(f.action, (TimelineAction{TimelineActionCode::EditMarker, 12}));
  // A secondary click on a flag opens it too.
  r = RulerFixture::at(345.0f, 8.0f);
  r.secondary_clicked = true;
  f.step(r);
  EXPECT_EQ(f.action, (TimelineAction{TimelineActionCode::EditMarker, 11}));
  // A secondary click on the empty ruler does nothing.
  r = RulerFixture::at(800.0f, 25.0f);
  r.secondary_clicked = true;
  f.step(r);
  EXPECT_TRUE(f.action.is_none());
  // A double-click there seeks.
  r = RulerFixture::at(800.0f, 25.0f);
  r.clicked = r.double_clicked = true;
  f.step(r);
  EXPECT_EQ(f.action, (TimelineAction{TimelineActionCode::Seek, 558}));
  EXPECT_TRUE(f.project.undo_stack.empty());
}

TEST(RulerInput, DragThroughTheEmptyRulerScrubs) {
  RulerFixture f;
  toolkit::PointerResponse r = RulerFixture::at(700.0f, 28.0f);
  r.press_origin = {690.0f, 28.0f};
  r.held = r.dragged = r.drag_started = true;
  const RulerInputResult in = f.step(r);
  EXPECT_EQ(f.action, (TimelineAction{TimelineActionCode::Seek, 458}));
  EXPECT_EQ(in.cursor, platform::CursorIcon::ResizeHorizontal);
  EXPECT_EQ(f.view.marker_drag, MarkerDragState::None);
  EXPECT_TRUE(f.project.undo_stack.empty());
}

TEST(RulerDraw, LoopBandShowsTheSelectionRange) {
  RulerFixture f;
  f.project.loop_enabled = true;
  f.project.loop_range = model::LoopRange{0, 100};
  f.project.selection_loop_range = model::LoopRange{200, 400};
  toolkit::RecordingPainter painter;
  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  draw_ruler_strip(painter, f.project, f.view, pal, f.g, 0);
  bool found = false;
  for (const auto* c : painter.of_kind(PaintKind::RectFilled)) {
    if (c->color == pal.accent && c->points[1].y == 6.0f) {
      EXPECT_EQ(c->points[0].x, 442.0f);
      EXPECT_EQ(c->points[1].x, 642.0f);
      EXPECT_EQ(c->points[0].y, 2.0f);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vorlane::ui::timeline
