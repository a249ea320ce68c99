// The volume envelope: gain and height, readout, reordering, drawing, and
// its input through the real pointer adapter in a headless ImGui context.

#include <gtest/gtest.h>

#include "model/tracks.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/timeline/volume_envelope.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::timeline {
namespace {

using toolkit::PaintKind;

// A lane 200..1200 x 100..192: the envelope spans y 110..182 (H = 72, one
// point per dB).
constexpr LaneRect kLane{200.0f, 1200.0f, 100.0f, 192.0f};

void expect_at(ImVec2 p, float x, float y) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
}

TEST(EnvelopeMapping, GainAndHeightWithTheDeadZone) {
  const EnvelopeArea a = envelope_area(kLane);
  EXPECT_EQ(a.top, 110.0f);
  EXPECT_EQ(a.bottom, 182.0f);
  EXPECT_EQ(envelope_y(a, 12.0f), 110.0f);
  EXPECT_EQ(envelope_y(a, -60.0f), 182.0f);
  EXPECT_EQ(envelope_y(a, 0.0f), 110.0f + 72.0f / 6.0f);
  EXPECT_EQ(envelope_y(a, 40.0f), 110.0f);  // clamped
  EXPECT_EQ(envelope_gain_at(a, envelope_y(a, 0.5f)), 0.0f);
  EXPECT_EQ(envelope_gain_at(a, envelope_y(a, -0.5f)), 0.0f);
  EXPECT_NEAR(envelope_gain_at(a, envelope_y(a, 0.75f)), 0.75f, 1e-4);
  EXPECT_NEAR(envelope_gain_at(a, envelope_y(a, -6.0f)), -6.0f, 1e-4);
  EXPECT_EQ(envelope_gain_at(a, 50.0f), 12.0f);    // above the lane
  EXPECT_EQ(envelope_gain_at(a, 400.0f), -60.0f);  // below it
}

TEST(EnvelopeReadout, TextAndMinusInfinity) {
  EXPECT_EQ(envelope_readout(1.5f, 120, 48), "+1.5 dB @ 00:02.500");
  EXPECT_EQ(envelope_readout(-59.4f, 48, 48), "-59.4 dB @ 00:01.000");
  EXPECT_EQ(envelope_readout(-59.5f, 48, 48), "-∞ dB @ 00:01.000");
  EXPECT_EQ(envelope_readout(-60.0f, 0, 48), "-∞ dB @ 00:00.000");
  // The time carries into the minute instead of showing 60 seconds.
  EXPECT_EQ(envelope_readout(0.0f, 599996, 10000), "+0.0 dB @ 01:00.000");
}

TEST(EnvelopeReadout, BoxPlacement) {
  EXPECT_EQ(envelope_readout_box(500.0f, 150.0f, kLane).x, 510.0f);
  EXPECT_EQ(envelope_readout_box(500.0f, 150.0f, kLane).y, 132.0f);
  EXPECT_EQ(envelope_readout_box(1150.0f, 150.0f, kLane).x, 1200.0f - 118.0f);
  EXPECT_EQ(envelope_readout_box(500.0f, 112.0f, kLane).y, 104.0f);
  const LaneRect narrow{200.0f, 250.0f, 100.0f, 192.0f};
  EXPECT_EQ(envelope_readout_box(210.0f, 150.0f, narrow).x, 204.0f);
}

TEST(EnvelopeReorder, PastANeighbourButNotOntoAnEqualFrame) {
  std::vector<model::AutomationPoint> pts = {{100, 0.0f}, {200, 1.0f}, {300, 2.0f}};
  EXPECT_EQ(move_envelope_point(pts, 0, 250, 5.0f), 1u);
  EXPECT_EQ(pts, (std::vector<model::AutomationPoint>{{200, 1.0f}, {250, 5.0f}, {300, 2.0f}}));
  EXPECT_EQ(move_envelope_point(pts, 2, 50, -3.0f), 0u);
  EXPECT_EQ(pts[0], (model::AutomationPoint{50, -3.0f}));
  // Equal frames stay in list order.
  EXPECT_EQ(move_envelope_point(pts, 2, 200, 7.0f), 2u);
  EXPECT_EQ(pts[1].frame, 200u);
  EXPECT_EQ(pts[2], (model::AutomationPoint{200, 7.0f}));
  EXPECT_EQ(move_envelope_point(pts, 1, 200, 8.0f), 1u);
}

TEST(EnvelopeDraw, ThinLineWhenTheSwitchIsOffFlatLineWhenOnWithoutPoints) {
  model::Track t = model::make_new_track("T", 0);
  TimelineViewState view;
  view.px_per_s = 1.0;  // one frame per point at rate 1
  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  toolkit::RecordingPainter painter;
  t.volume_automation = {{100, 0.0f}, {200, -12.0f}};
  draw_volume_envelope(painter, t, view, pal, kLane, 1);
  auto lines = painter.of_kind(PaintKind::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->color, toolkit::with_alpha(pal.accent, 110));
  EXPECT_EQ(lines[0]->thickness, 1.1f);
  ASSERT_EQ(lines[0]->points.size(), 4u);  // lane ends, then both points
  expect_at(lines[0]->points[0], 200.0f, 122.0f);
  expect_at(lines[0]->points[3], 1200.0f, 134.0f);
  EXPECT_TRUE(painter.of_kind(PaintKind::CircleFilled).empty());
  EXPECT_EQ(painter.find_text("0 dB"), nullptr);

  painter.clear();
  t.volume_automation.clear();
  t.show_automation = true;
  draw_volume_envelope(painter, t, view, pal, kLane, 1);
  EXPECT_NE(painter.find_text("0 dB"), nullptr);
  bool flat = false;
  for (const auto* c : painter.of_kind(PaintKind::Line)) {
    if (c->color == pal.accent && c->thickness == 1.8f) {
      expect_at(c->points[0], 200.0f, 122.0f);
      expect_at(c->points[1], 1200.0f, 122.0f);
      flat = true;
    }
  }
  EXPECT_TRUE(flat);
}

TEST(EnvelopeDraw, HeldPointIsLargerAndShowsItsReadout) {
  model::Track t = model::make_new_track("T", 0);
  t.show_automation = true;
  t.volume_automation = {{100, 0.0f}, {950, -60.0f}};
  TimelineViewState view;
  view.px_per_s = 1.0;
  view.envelope_drag = {t.id, 1, EnvelopeDragState::Dragging};
  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  toolkit::RecordingPainter painter;
  draw_volume_envelope(painter, t, view, pal, kLane, 1);
  const auto discs = painter.of_kind(PaintKind::CircleFilled);
  ASSERT_EQ(discs.size(), 2u);
  EXPECT_EQ(discs[0]->radius, 4.2f);
  EXPECT_EQ(discs[1]->radius, 5.5f);
  EXPECT_EQ(discs[1]->color, pal.accent);
  // Near the right end the box sits left of the point.
  const auto* text = painter.find_text("-∞ dB @ 15:50.000");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->color, pal.surface);
  bool box = false;
  for (const auto* c : painter.of_kind(PaintKind::RectFilled)) {
    if (c->color == pal.text) {
      EXPECT_EQ(c->points[0].x, 1200.0f - 118.0f);
      EXPECT_EQ(c->points[1].x - c->points[0].x, 114.0f);
      box = true;
    }
  }
  EXPECT_TRUE(box);
}

TEST(EnvelopeDraw, OnlyTheVisiblePointsAndOneOnEachSide) {
  // One point per 100 frames at rate 1 and one point per second: the lane
  // 200..1200 shows frames 0..1000 from scroll 2000.
  std::vector<model::AutomationPoint> pts;
  for (std::uint64_t f = 0; f <= 10000; f += 100) {
    pts.push_back({f, static_cast<float>(f % 700) / 100.0f});
  }
  const TimeAxis axis{kLane.left, 2000.0, 1.0, 1};
  const EnvelopeArea area = envelope_area(kLane);
  std::vector<ImVec2> line;
  envelope_line(pts, axis, area, kLane, line);
  // 1900 and 3100 just outside, 2000..3000 inside; no lane-edge ends.
  ASSERT_EQ(line.size(), 13u);
  expect_at(line.front(), 100.0f, envelope_y(area, 1900 % 700 / 100.0f));
  expect_at(line.back(), 1300.0f, envelope_y(area, 3100 % 700 / 100.0f));
  // Scrolled past the last point: from it (off to the left) to the lane end.
  const TimeAxis late{kLane.left, 20000.0, 1.0, 1};
  envelope_line(pts, late, area, kLane, line);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[1].x, kLane.right);
  EXPECT_EQ(line[0].y, line[1].y);
}

TEST(EnvelopeDraw, ADenseColumnKeepsItsFirstHighestLowestAndLast) {
  // Ten points inside one pixel column (frames 1000..1009 at 0.1 points
  // per frame): the column keeps 4 of them, in time order.
  std::vector<model::AutomationPoint> pts;
  const float gains[10] = {0.0f, -3.0f, 6.0f, 1.0f, -20.0f, 2.0f, 3.0f, 4.0f, 5.0f, -1.0f};
  for (std::uint64_t i = 0; i < 10; ++i) {
    pts.push_back({1000 + i, gains[i]});
  }
  const TimeAxis axis{kLane.left, 0.0, 0.1, 1};
  const EnvelopeArea area = envelope_area(kLane);
  std::vector<ImVec2> line;
  envelope_line(pts, axis, area, kLane, line);
  // Lane left end, then first, highest (+6), lowest (-20), last, lane right end.
  ASSERT_EQ(line.size(), 6u);
  EXPECT_EQ(line[1].y, envelope_y(area, 0.0f));
  EXPECT_EQ(line[2].y, envelope_y(area, 6.0f));
  EXPECT_EQ(line[3].y, envelope_y(area, -20.0f));
  EXPECT_EQ(line[4].y, envelope_y(area, -1.0f));
}

TEST(EnvelopeDraw, AMillionPointsDrawABoundedFrame) {
  // 1,000,000 points, 1000 per pixel column when the whole envelope shows:
  // ImGui gets a few points per column, in pieces, and a disc per column.
  std::vector<toolkit::LocalText> texts = timeline_texts();
  toolkit::HeadlessUi ui({1400.0f, 400.0f}, toolkit::Language::En, texts);
  model::Track t = model::make_new_track("T", 0);
  t.show_automation = true;
  t.volume_automation.reserve(1'000'000);
  for (std::uint64_t i = 0; i < 1'000'000; ++i) {
    t.volume_automation.push_back({i, static_cast<float>(i % 37) - 30.0f});
  }
  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  TimelineViewState view;
  const auto draw = [&](toolkit::FrameInput&) {
    toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
    draw_volume_envelope(painter, t, view, pal, kLane, 1000);
  };
  view.px_per_s = 1.0;  // 1000 s of points over the 1000-point lane
  ui.frame(draw);
  const int whole = ui.draw_data()->TotalVtxCount;
  EXPECT_GT(whole, 1000);
  EXPECT_LT(whole, 100'000);
  view.px_per_s = 1000.0;  // zoomed in: one point per pixel
  view.scroll_s = 500.0;
  ui.frame(draw);
  EXPECT_LT(ui.draw_data()->TotalVtxCount, 100'000);
  view.px_per_s = 10.0;  // ten points per column: pieces of at most 4
  ui.frame(draw);
  EXPECT_LT(ui.draw_data()->TotalVtxCount, 100'000);
}

// A lane with the envelope editor on, run through the real pointer adapter.
struct EnvelopeFixture {
  std::vector<toolkit::LocalText> texts = timeline_texts();
  toolkit::HeadlessUi ui{{1400.0f, 400.0f}, toolkit::Language::En, texts};
  model::Timeline project = model::new_project();
  TimelineViewState view;
  RowRequests requests;
  int changed_frames = 0;

  EnvelopeFixture() {
    project.sample_rate = 100;
    view.px_per_s = 100.0;  // one frame per point
    project.tracks.push_back(model::make_new_track("T", 0));
    project.tracks[0].show_automation = true;
  }
  model::Track& track() { return project.tracks[0]; }
  std::function<void(toolkit::FrameInput&)> body() {
    return [this](toolkit::FrameInput&) {
      requests = {};
      const ImRect rect({kLane.left, kLane.top}, {kLane.right, kLane.bottom});
      const toolkit::PointerResponse r = toolkit::pointer_response(ImGui::GetID("lane"), rect);
      handle_envelope_input(project, 0, view, kLane, project.sample_rate, r, requests);
      changed_frames += requests.changed ? 1 : 0;
    };
  }
  void click(ImVec2 at, int button = 0) { ui.click(at, body(), button); }
};

TEST(EnvelopeInput, DoubleClickAddsThenRemovesAPoint) {
  EnvelopeFixture f;
  const ImVec2 at{500.0f, 140.0f};  // frame 300, -18 dB
  f.ui.move_mouse(at);
  f.ui.frame(f.body());
  for (int i = 0; i < 2; ++i) {
    f.ui.set_button(0, true);
    f.ui.frame(f.body());
    f.ui.set_button(0, false);
    f.ui.frame(f.body());
    if (i == 0) {
      ASSERT_EQ(f.track().volume_automation.size(), 1u);
      EXPECT_EQ(f.track().volume_automation[0], (model::AutomationPoint{300, -18.0f}));
    }
  }
  EXPECT_TRUE(f.track().volume_automation.empty());
  EXPECT_EQ(f.project.undo_stack.size(), 2u);
  EXPECT_EQ(f.changed_frames, 2);
  EXPECT_EQ(f.view.selected_track, f.track().id);
}

TEST(EnvelopeInput, APressWithoutMovementTakesNoUndo) {
  EnvelopeFixture f;
  f.track().volume_automation = {{300, 0.0f}};
  f.click({503.0f, 124.0f});  // within 10 points of the point (500, 122)
  EXPECT_TRUE(f.project.undo_stack.empty());
  EXPECT_EQ(f.track().volume_automation, (std::vector<model::AutomationPoint>{{300, 0.0f}}));
  EXPECT_EQ(f.changed_frames, 0);
  EXPECT_FALSE(f.view.envelope_drag.active());
}

TEST(EnvelopeInput, SecondaryClickRemovesOnlyAPointUnderThePointer) {
  EnvelopeFixture f;
  f.track().volume_automation = {{300, 0.0f}};
  f.click({800.0f, 124.0f}, 1);
  EXPECT_EQ(f.track().volume_automation.size(), 1u);
  EXPECT_TRUE(f.project.undo_stack.empty());
  f.click({500.0f, 122.0f}, 1);
  EXPECT_TRUE(f.track().volume_automation.empty());
  EXPECT_EQ(f.project.undo_stack.size(), 1u);
}

TEST(EnvelopeInput, DragAPointPastItsNeighbourInOneUndoStep) {
  EnvelopeFixture f;
  f.track().volume_automation = {{300, 0.0f}, {400, -6.0f}};
  f.ui.drag({500.0f, 122.0f}, {700.0f, 60.0f}, 4, f.body());
  EXPECT_EQ(f.project.undo_stack.size(), 1u);
  ASSERT_EQ(f.track().volume_automation.size(), 2u);
  EXPECT_EQ(f.track().volume_automation[0], (model::AutomationPoint{400, -6.0f}));
  EXPECT_EQ(f.track().volume_automation[1], (model::AutomationPoint{500, 12.0f}));
  EXPECT_FALSE(f.view.envelope_drag.active());
  EXPECT_GT(f.changed_frames, 0);
}

TEST(EnvelopeInput, NothingWhileTheSwitchIsOff) {
  EnvelopeFixture f;
  f.track().show_automation = false;
  f.track().volume_automation = {{300, 0.0f}};
  f.click({700.0f, 140.0f});
  f.click({500.0f, 122.0f}, 1);
  EXPECT_EQ(f.track().volume_automation.size(), 1u);
  EXPECT_TRUE(f.project.undo_stack.empty());
}

}  // namespace
}  // namespace vorlane::ui::timeline
