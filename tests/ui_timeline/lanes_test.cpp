// The lane drawing through a recording painter: the facts of colours,
// shapes and texts the lanes promise, without a GUI context.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "model/tracks.hpp"
#include "ui/timeline/spectrogram_tiles.hpp"
#include "ui/timeline/track_lanes.hpp"

namespace vorlane::ui::timeline {
namespace {

using toolkit::Color32;
using toolkit::PaintKind;

// One track with clips, drawn into a lane 242..1242 at 1 frame per point.
struct LaneFixture {
  model::Timeline project = model::new_project();
  TimelineViewState view;
  toolkit::ThemePalette palette = toolkit::theme_palette(true);
  RowRequests requests;
  TimelineAction action;
  SpectrogramCache spectrogram_cache;
  SpectrogramSettings spectrogram_settings;
  LaneScratch scratch;
  RecordingView recording_view;
  bool recording = false;
  std::uint64_t playhead = 0;
  toolkit::RecordingPainter painter;

  LaneFixture() {
    project.sample_rate = 100;
    view.px_per_s = 100.0;
    project.tracks.push_back(model::make_new_track("A", 0));
    project.tracks.push_back(model::make_new_track("B", 1));
    project.tracks[0].color = {200, 100, 50};
  }
  model::Clip& add_clip(std::size_t track, std::uint64_t start, std::uint64_t length,
                        std::string name = "clip") {
    model::Clip c;
    c.id = model::next_id();
    c.name = std::move(name);
    c.timeline_start = start;
    c.length = length;
    project.tracks[track].clips.push_back(c);
    return project.tracks[track].clips.back();
  }
  void draw(std::size_t track = 0) {
    painter.clear();
    LanesContext ctx{project,
                     view,
                     palette,
                     toolkit::Language::En,
                     requests,
                     action,
                     project.sample_rate,
                     playhead,
                     recording ? &recording_view : nullptr,
                     spectrogram_cache,
                     spectrogram_settings,
                     scratch};
    draw_lane(painter, ctx, project.tracks[track], track,
              row_geometry(0.0f, 1242.0f, 100.0f, 136.0f));
  }
  std::size_t lines_of(Color32 colour, float thickness) const {
    std::size_t n = 0;
    for (const auto* c : painter.of_kind(PaintKind::Line)) {
      n += c->color == colour && c->thickness == thickness;
    }
    return n;
  }
};

TEST(Lanes, ClipTintUsesTheTrackColourDarkenedInTheLightTheme) {
  LaneFixture f;
  f.palette = toolkit::theme_palette(false);
  f.add_clip(0, 100, 200);
  f.draw();
  const auto fills = f.painter.of_kind(PaintKind::RectFilled);
  ASSERT_GE(fills.size(), 3u);  // lane background, body, tint
  EXPECT_EQ(fills[1]->color, f.palette.surface);
  EXPECT_EQ(fills[2]->color, (Color32{144, 72, 36, 14}));
  EXPECT_EQ(fills[2]->points[0].x, 342.0f);
  EXPECT_EQ(fills[2]->points[1].x, 542.0f);
  f.palette = toolkit::theme_palette(true);
  f.draw();
  EXPECT_EQ(f.painter.of_kind(PaintKind::RectFilled)[2]->color, (Color32{200, 100, 50, 22}));
}

TEST(Lanes, ClipNameNeedsMoreThan32Points) {
  LaneFixture f;
  f.add_clip(0, 0, 30, "thirty");
  f.add_clip(0, 100, 33, "thirty-three");
  f.draw();
  EXPECT_EQ(f.painter.find_text("thirty"), nullptr);
  const auto* name = f.painter.find_text("thirty-three");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->points[0].x, 342.0f + 6.0f);
  EXPECT_EQ(name->size, 10.5f);
}

TEST(Lanes, CrossfadeXOnlyBetweenNeighboursAtLeast4Wide) {
  LaneFixture f;
  f.add_clip(0, 0, 100);
  f.add_clip(0, 97, 100);  // 3 points of overlap
  f.draw();
  const Color32 diagonal = toolkit::with_alpha(f.palette.accent, 150);
  EXPECT_EQ(f.lines_of(diagonal, 1.1f), 0u);
  f.project.tracks[0].clips[1].timeline_start = 90;
  f.draw();
  EXPECT_EQ(f.lines_of(diagonal, 1.1f), 2u);
}

TEST(Lanes, SelectionOfOneTrackShowsOnlyInItsLaneAndPlayheadTurnsRedWhileRecording) {
  LaneFixture f;
  const Color32 edge = toolkit::with_alpha(f.palette.selection, 255);
  f.project.selection = {model::SelectionKind::OneTrack, f.project.tracks[1].id, 100, 300};
  f.draw(0);
  EXPECT_EQ(f.lines_of(edge, 1.2f), 0u);
  f.draw(1);
  EXPECT_EQ(f.lines_of(edge, 1.2f), 2u);
  f.project.selection.kind = model::SelectionKind::AllTracks;
  f.draw(0);
  EXPECT_EQ(f.lines_of(edge, 1.2f), 2u);

  f.playhead = 50;
  f.draw(0);
  EXPECT_EQ(f.lines_of(f.palette.playhead, 1.5f), 1u);
  f.recording = true;
  f.recording_view.track_id = f.project.tracks[1].id;
  f.draw(0);
  EXPECT_EQ(f.lines_of(f.palette.playhead, 1.5f), 0u);
  EXPECT_EQ(f.lines_of(f.palette.danger, 1.5f), 1u);
}

TEST(Lanes, FadeInStartsAtTheVisibleLeftEdge) {
  LaneFixture f;
  model::Clip& c = f.add_clip(0, 0, 1000);
  c.fade_in_frames = 300;
  f.view.scroll_s = 1.0;  // the clip's first 100 frames are scrolled out
  f.draw();
  const auto tris = f.painter.of_kind(PaintKind::TriangleFilled);
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_EQ(tris[0]->points[0].x, 242.0f);
  EXPECT_EQ(tris[0]->points[1].x, 442.0f);
}

TEST(Lanes, NarrowClipsThatTouchDrawAsOneStrip) {
  // At one point per frame: ten touching clips a frame long, a wide clip,
  // two touching narrow ones, one 3 points further on, and a selected one.
  LaneFixture f;
  for (std::uint64_t i = 0; i < 10; ++i) {
    f.add_clip(0, i, 1);
  }
  f.add_clip(0, 20, 100);
  f.add_clip(0, 200, 1);
  f.add_clip(0, 201, 1);
  f.add_clip(0, 205, 1);
  f.view.selected_clip = ClipRef{f.project.tracks[0].id, f.add_clip(0, 300, 1).id};
  f.draw();
  const auto outlines = f.painter.of_kind(PaintKind::Rect);
  ASSERT_EQ(outlines.size(), 5u);
  struct Want {
    float x0;
    float x1;
    float rounding;
  };
  const Want want[] = {{242.5f, 251.5f, 0.0f},
                       {262.5f, 361.5f, kClipRounding},
                       {442.5f, 443.5f, 0.0f},
                       {447.5f, 447.5f, 0.0f},
                       {542.75f, 542.25f, kClipRounding}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(outlines[i]->points[0].x, want[i].x0) << i;
    EXPECT_EQ(outlines[i]->points[1].x, want[i].x1) << i;
    EXPECT_EQ(outlines[i]->rounding, want[i].rounding) << i;
  }
  EXPECT_EQ(outlines[4]->color, f.palette.text) << "the selected one keeps its outline";
  // No waveform, fade or name in a strip: one body, tint and band each.
  EXPECT_EQ(f.painter.of_kind(PaintKind::TriangleFilled).size(), 0u);
  EXPECT_EQ(f.painter.of_kind(PaintKind::PolygonFilled).size(), 2u) << "bands of the two clips";
}

TEST(Lanes, MarkersDrawOneLinePerPixelColumn) {
  // Ten frames to a point: markers at every frame from 0 to 999 and three
  // far apart draw one line in each column they reach.
  LaneFixture f;
  f.view.px_per_s = 10.0;
  for (std::uint64_t frame = 0; frame < 1000; ++frame) {
    f.project.markers.push_back({.name = "", .id = frame + 1, .frame = frame});
  }
  for (const std::uint64_t frame : {5000u, 5004u, 7003u}) {
    f.project.markers.push_back({.name = "", .id = frame + 1, .frame = frame});
  }
  f.draw();
  const Color32 colour = toolkit::with_alpha(f.palette.accent, 70);  // dark theme
  std::set<float> xs;
  for (const auto* c : f.painter.of_kind(PaintKind::Line)) {
    if (c->color == colour) {
      EXPECT_TRUE(xs.insert(std::floor(c->points[0].x)).second) << c->points[0].x;
    }
  }
  EXPECT_EQ(xs.size(), 100u + 2u);
  EXPECT_TRUE(xs.contains(242.0f + 500.0f) && xs.contains(242.0f + 700.0f));
}

class NullSink final : public model::ByteSink {
 public:
  core::CoreResult<void> write_all(std::span<const std::byte>) override { return {}; }
};

TEST(Lanes, RecordingRegionIsAtLeast256FramesAndShowsLiveColumns) {
  LaneFixture f;
  f.recording = true;
  f.recording_view = {f.project.tracks[0].id, 100, 10, 0.0f, true, {}, 64};
  f.draw();
  const auto outline = f.painter.of_kind(PaintKind::Rect);
  ASSERT_FALSE(outline.empty());
  const auto* region = outline.back();
  EXPECT_EQ(region->color, f.palette.danger);
  EXPECT_EQ(region->points[0].x, 342.0f);
  EXPECT_EQ(region->points[1].x, 342.0f + 256.0f);
  EXPECT_NE(f.painter.find_text("REC"), nullptr);
  // No bins yet: a flat line of zero columns, one range quad per column.
  EXPECT_EQ(f.painter.of_kind(PaintKind::Quad).size(), 256u);
  // Without a peak record the region shows no waveform at all.
  f.recording_view.live = false;
  f.draw();
  EXPECT_TRUE(f.painter.of_kind(PaintKind::Quad).empty());
}

TEST(Lanes, RecordingRegionDrawsTheBinsOfItsView) {
  // 512 frames recorded in eight 64-frame bins: loud in the first half only.
  std::vector<model::PeakBin> bins(8, model::PeakBin{});
  for (std::size_t i = 0; i < 4; ++i) {
    bins[i] = {-0.5f, 0.5f, 0.35f};
  }
  LaneFixture f;
  f.recording = true;
  f.recording_view = {f.project.tracks[0].id, 0, 512, 0.0f, true, bins, 64};
  f.draw();
  // Each column draws its range (and, where it has level, its RMS core):
  // the tallest quad of the first half stands above every quad of the second.
  const auto quads = f.painter.of_kind(PaintKind::Quad);
  ASSERT_GE(quads.size(), 512u);
  float left = 1e9f;
  float right = -1e9f;
  for (const auto* q : quads) {
    for (const ImVec2& p : q->points) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
    }
  }
  const float mid = (left + right) / 2.0f;
  float loud = 0.0f;
  float quiet = 0.0f;
  for (const auto* q : quads) {
    float lo = q->points[0].y;
    float hi = q->points[0].y;
    float x = 0.0f;
    for (const ImVec2& p : q->points) {
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
      x += p.x / static_cast<float>(q->points.size());
    }
    (x < mid ? loud : quiet) = std::max(x < mid ? loud : quiet, hi - lo);
  }
  EXPECT_GT(loud, quiet + 10.0f) << "the loud half stands higher";
}

}  // namespace
}  // namespace vorlane::ui::timeline
