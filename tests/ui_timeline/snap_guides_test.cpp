// Naming of snap targets, readout texts, the readout pill, the flash and the
// guides and decorations drawn from the view's snap record.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/tracks.hpp"
#include "ui/timeline/snap_guides.hpp"
#include "ui/timeline/timeline_text.hpp"

namespace vorlane::ui::timeline {
namespace {

using toolkit::Color32;
using toolkit::Language;
using toolkit::PaintKind;

struct SnapProject {
  model::Timeline project = model::new_project();
  std::uint64_t dragged = 0;

  SnapProject() {
    project.tracks.push_back(model::make_new_track("Other", 0));
    project.tracks.push_back(model::make_new_track("Drag", 1));
    dragged = add(1, 0, 500, "D");
  }
  std::uint64_t other_track() const { return project.tracks[0].id; }
  std::uint64_t drag_track() const { return project.tracks[1].id; }
  std::uint64_t add(std::size_t track, std::uint64_t start, std::uint64_t length,
                    std::string name) {
    model::Clip c;
    c.id = model::next_id();
    c.name = std::move(name);
    c.timeline_start = start;
    c.length = length;
    project.tracks[track].clips.push_back(c);
    return c.id;
  }
  void marker(std::uint64_t frame, std::string name) {
    model::Marker m;
    m.id = model::next_id();
    m.frame = frame;
    m.name = std::move(name);
    project.markers.push_back(m);
  }
  std::optional<SnapGuide> describe(ClipEdge edge, std::uint64_t c, std::uint64_t playhead = 7,
                                    Language lang = Language::En) const {
    return describe_snap_target(project, drag_track(), dragged, edge, c, playhead, lang);
  }
};

TEST(SnapGuides, RankTable) {
  SnapProject p;
  // The earlier track holds a clip starting at 1000 and one ending there;
  // the drag's own track holds "Next" starting at 1000.
  const std::uint64_t other_start = p.add(0, 1000, 300, "OtherStart");
  const std::uint64_t other_end = p.add(0, 600, 400, "OtherEnd");
  const std::uint64_t next = p.add(1, 1000, 200, "Next");
  const std::uint64_t prev = p.add(1, 800, 200, "Prev");

  struct Case {
    ClipEdge edge;
    const char* label;
  };
  // End edge onto a same-track start: butt splice beats everything.
  // Start edge: the same-track end (Prev) is a butt splice too.
  for (const Case c :
       {Case{ClipEdge::End, "Butt-splice 'Next'"}, Case{ClipEdge::Start, "Butt-splice 'Prev'"}}) {
    const auto g = p.describe(c.edge, 1000);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->label, c.label);
    EXPECT_EQ(g->frame, 1000u);
    const std::vector<SnapPartner> partners = {{p.other_track(), other_start, 1},
                                               {p.other_track(), other_end, 0},
                                               {p.drag_track(), next, 1},
                                               {p.drag_track(), prev, 0}};
    EXPECT_EQ(g->partners, partners);
  }

  // Without Prev, a start edge on 1000 sees only alignments: the same-track
  // start (rank 1) beats the earlier track's start and end (rank 2).
  p.project.tracks[1].clips.pop_back();
  EXPECT_EQ(p.describe(ClipEdge::Start, 1000)->label, "Align start 'Next'");
  // Only other-track edges: the first found among equal ranks.
  p.project.tracks[1].clips.pop_back();
  EXPECT_EQ(p.describe(ClipEdge::Start, 1000)->label, "Align start 'OtherStart'");
  EXPECT_EQ(p.describe(ClipEdge::End, 1000, 7, Language::Ja)->label, "先頭一致「OtherStart」");
  p.project.tracks[0].clips.erase(p.project.tracks[0].clips.begin());
  EXPECT_EQ(p.describe(ClipEdge::End, 1000)->label, "Align end 'OtherEnd'");

  // The dragged clip itself is never a partner.
  EXPECT_FALSE(p.describe(ClipEdge::Start, 500, 7));
}

TEST(SnapGuides, MarkerThenPlayheadThenTimelineStart) {
  SnapProject p;
  p.marker(3000, "Verse");
  p.marker(3000, "Second");
  const auto marker = p.describe(ClipEdge::Start, 3000, 3000);
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->label, "Snap Marker 'Verse'");
  EXPECT_TRUE(marker->partners.empty());
  EXPECT_EQ(p.describe(ClipEdge::Start, 4000, 4000)->label, "Snap Playhead");
  EXPECT_EQ(p.describe(ClipEdge::Start, 0, 0)->label, "Snap Playhead");
  EXPECT_EQ(p.describe(ClipEdge::Start, 0, 5)->label, "Snap 00:00");
  EXPECT_EQ(p.describe(ClipEdge::Start, 0, 5, Language::Ko)->label, "00:00 맞춤");
  EXPECT_FALSE(p.describe(ClipEdge::Start, 123, 5));
}

TEST(SnapGuides, NamesAreCutTo15And14CodePoints) {
  SnapProject p;
  p.add(0, 1000, 10, "ABCDEFGHIJKLMNOPQRST");  // 20
  p.add(0, 2000, 10, "ABCDEFGHIJKLMNO");       // exactly 15
  p.add(0, 3000, 10, "日本語のクリップの名前がとても長いです");
  p.marker(4000, "ABCDEFGHIJKLMNO");               // 15
  p.marker(5000, "한국어마커이름이아주길어요요");  // 14
  EXPECT_EQ(p.describe(ClipEdge::Start, 1000)->label, "Align start 'ABCDEFGHIJKLMNO…'");
  EXPECT_EQ(p.describe(ClipEdge::Start, 2000)->label, "Align start 'ABCDEFGHIJKLMNO'");
  EXPECT_EQ(p.describe(ClipEdge::Start, 3000, 7, Language::Zh)->label,
            "对齐起点「日本語のクリップの名前がとても…」");
  EXPECT_EQ(p.describe(ClipEdge::Start, 4000)->label, "Snap Marker 'ABCDEFGHIJKLMN…'");
  EXPECT_EQ(p.describe(ClipEdge::Start, 5000)->label, "Snap Marker '한국어마커이름이아주길어요요'");
  EXPECT_EQ(format_exact_match(Language::Vi, "X"), "Khớp trọn 'X'");
  EXPECT_EQ(format_exact_match(Language::En, "Clip 1"), "Exact match 'Clip 1'");
  EXPECT_EQ(format_exact_match(Language::Ja, "A"), "完全一致「A」");
}

TEST(SnapGuides, ReadoutsRoundBeforeSplitting) {
  model::Clip c;
  c.timeline_start = 75500;  // 75.5 s at 1000 Hz
  c.length = 1500;
  c.fade_in_frames = 250;
  c.fade_out_frames = 1234;
  EXPECT_EQ(clip_drag_readout(ClipDragKind::Move, c, 1000), "Move · 01:15.500");
  EXPECT_EQ(clip_drag_readout(ClipDragKind::TrimStart, c, 1000), "Trim L · 01:15.500 (1.50s)");
  EXPECT_EQ(clip_drag_readout(ClipDragKind::TrimEnd, c, 1000), "Trim R · 01:17.000 (1.50s)");
  EXPECT_EQ(clip_drag_readout(ClipDragKind::FadeIn, c, 1000), "Fade In · 0.25s");
  EXPECT_EQ(clip_drag_readout(ClipDragKind::FadeOut, c, 1000), "Fade Out · 1.23s");
  // 59.9996 s shows as the next minute, never as 60 seconds.
  EXPECT_EQ(readout_time(599996, 10000), "01:00.000");
  EXPECT_EQ(cut_readout(0, 0), "Cut · 00:00.000");
  EXPECT_EQ(snapped_readout("Move · 00:01.000", "Snap Marker 'Verse'"),
            "Move · 00:01.000  ◆ Snap Marker 'Verse'");
}

TEST(SnapGuides, PillWidthAndPlacement) {
  const LaneRect lane{242.0f, 1242.0f, 100.0f, 236.0f};
  const PillRect three = drag_label_rect(lane, 600.0f, 130.0f, 3);
  EXPECT_FLOAT_EQ(three.max.x - three.min.x, 58.0f);
  EXPECT_FLOAT_EQ(three.max.y - three.min.y, 18.0f);
  EXPECT_FLOAT_EQ(three.min.x, 571.0f);
  const PillRect sixty = drag_label_rect(lane, 600.0f, 130.0f, 60);
  EXPECT_FLOAT_EQ(sixty.max.x - sixty.min.x, 320.0f);
  const PillRect ten = drag_label_rect(lane, 600.0f, 130.0f, 10);
  EXPECT_FLOAT_EQ(ten.max.x - ten.min.x, 75.0f);
  // Near the right edge and below the lane it stays 4 inside.
  const PillRect right = drag_label_rect(lane, 1240.0f, 500.0f, 10);
  EXPECT_FLOAT_EQ(right.max.x, 1238.0f);
  EXPECT_FLOAT_EQ(right.min.y, 214.0f);
  const PillRect left = drag_label_rect(lane, 0.0f, 0.0f, 10);
  EXPECT_FLOAT_EQ(left.min.x, 246.0f);
  EXPECT_FLOAT_EQ(left.min.y, 104.0f);

  // CJK text counts code points, not bytes.
  toolkit::RecordingPainter painter;
  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  draw_drag_label(painter, pal.surface, pal.text, lane, 600.0f, 130.0f, "連結「ab」", pal.success);
  const auto fills = painter.of_kind(PaintKind::RectFilled);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_FLOAT_EQ(fills[0]->points[1].x - fills[0]->points[0].x, 58.0f);
  EXPECT_EQ(fills[0]->color, pal.success);
  const toolkit::PaintCall* text = painter.find_text("連結「ab」");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->color, (Color32{255, 255, 255, 255}));
  EXPECT_EQ(text->family, toolkit::FontFamily::Monospace);
  EXPECT_FLOAT_EQ(text->size, 9.5f);

  painter.clear();
  draw_drag_label(painter, pal.surface, pal.text, lane, 600.0f, 130.0f, "Fade In · 0.25s",
                  std::nullopt);
  EXPECT_EQ(painter.of_kind(PaintKind::RectFilled)[0]->color, pal.text);
  EXPECT_EQ(painter.find_text("Fade In · 0.25s")->color, pal.surface);
}

TEST(SnapGuides, FlashAndGuideDrawing) {
  EXPECT_FLOAT_EQ(snap_flash(0.0), 1.0f);
  EXPECT_FLOAT_EQ(snap_flash(0.09), 0.25f);
  EXPECT_FLOAT_EQ(snap_flash(0.18), 0.0f);
  EXPECT_FLOAT_EQ(snap_flash(5.0), 0.0f);

  SnapProject p;
  const std::uint64_t partner = p.add(1, 1000, 200, "Next");
  p.project.tracks[1].clips[0].length = 1000;  // the dragged clip ends on 1000
  TimelineViewState view;
  view.px_per_s = 100.0;  // at 100 Hz one frame per point
  SnapGuide g;
  g.frame = 1000;
  g.partners = {{p.drag_track(), partner, 1}};
  view.snap_guides = SnapGuides{g, std::nullopt};
  view.snap_track_id = p.drag_track();
  view.snap_clip_id = p.dragged;

  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  const LaneRect lane{0.0f, 2000.0f, 100.0f, 236.0f};
  toolkit::RecordingPainter painter;
  draw_snap_guides(painter, p.project.tracks[1], view, pal, lane, 100, snap_flash(0.09));
  const auto fills = painter.of_kind(PaintKind::RectFilled);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_FLOAT_EQ(fills[0]->points[0].x, 1000.0f - 3.375f);
  EXPECT_FLOAT_EQ(fills[0]->points[1].x, 1000.0f + 3.375f);
  EXPECT_EQ(fills[0]->color, toolkit::with_alpha(pal.success, 28));
  // The partner's bar and the dragged clip's bar, each with two ticks, and
  // two diamonds.
  EXPECT_EQ(painter.of_kind(PaintKind::PolygonFilled).size(), 2u);
  std::size_t partner_ticks = 0;
  std::size_t own_ticks = 0;
  for (const auto* l : painter.of_kind(PaintKind::Line)) {
    if (l->thickness == 2.0f && l->points[0].y == l->points[1].y) {
      partner_ticks += l->points[1].x == 1008.0f;
      own_ticks += l->points[1].x == 992.0f;
    }
  }
  EXPECT_EQ(partner_ticks, 2u);
  EXPECT_EQ(own_ticks, 2u);

  // Another track's lane shows only the glow and the line.
  painter.clear();
  draw_snap_guides(painter, p.project.tracks[0], view, pal, lane, 100, 0.0f);
  EXPECT_EQ(painter.of_kind(PaintKind::RectFilled).size(), 1u);
  EXPECT_EQ(painter.of_kind(PaintKind::Line).size(), 1u);
  EXPECT_TRUE(painter.of_kind(PaintKind::PolygonFilled).empty());
  // Far outside the lane nothing is drawn.
  view.snap_guides->snap_guide.frame = 2011;
  painter.clear();
  draw_snap_guides(painter, p.project.tracks[0], view, pal, lane, 100, 0.0f);
  EXPECT_TRUE(painter.calls().empty());
}

TEST(SnapGuides, SnappedMoveReadoutOnASuccessPill) {
  SnapProject p;
  p.project.sample_rate = 48000;
  p.project.tracks[1].clips[0].timeline_start = 48000;  // starts at 1 s
  TimelineViewState view;
  view.clip_drag.track_id = p.drag_track();
  view.clip_drag.clip_id = p.dragged;
  view.clip_drag.kind = ClipDragKind::Move;
  view.clip_drag.state = ClipDragState::Snapped;
  SnapGuide g;
  g.frame = 48000;
  g.label = "Snap Marker 'Verse'";
  view.snap_guides = SnapGuides{g, std::nullopt};
  view.snap_track_id = p.drag_track();
  view.snap_clip_id = p.dragged;

  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  toolkit::RecordingPainter painter;
  DecorationInput in;
  draw_lane_decorations(painter, p.project.tracks[1], view, pal, {242.0f, 1242.0f, 100.0f, 236.0f},
                        48000, in);
  const toolkit::PaintCall* text = painter.find_text("Move · 00:01.000  ◆ Snap Marker 'Verse'");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->color, (Color32{255, 255, 255, 255}));
  bool success_pill = false;
  for (const auto* f : painter.of_kind(PaintKind::RectFilled)) {
    success_pill |= f->color == pal.success && f->rounding == 4.0f;
  }
  EXPECT_TRUE(success_pill);

  // Without the snap record the readout is plain and the pill in `text`.
  view.snap_guides.reset();
  painter.clear();
  draw_lane_decorations(painter, p.project.tracks[1], view, pal, {242.0f, 1242.0f, 100.0f, 236.0f},
                        48000, in);
  ASSERT_NE(painter.find_text("Move · 00:01.000"), nullptr);
  EXPECT_EQ(painter.find_text("Move · 00:01.000")->color, pal.surface);
}

TEST(SnapGuides, RazorAndPlayheadDecorations) {
  SnapProject p;
  p.project.sample_rate = 100;
  model::Track& track = p.project.tracks[0];
  track.clips.clear();
  p.add(0, 100, 200, "C");  // x 342 .. 542 at one frame per point
  TimelineViewState view;
  view.px_per_s = 100.0;
  view.edit_tool = EditTool::Razor;
  const LaneRect lane{242.0f, 1242.0f, 100.0f, 236.0f};
  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  toolkit::RecordingPainter painter;
  DecorationInput in;
  in.lane_hovered = true;
  in.playhead = 500;
  in.pointer = ImVec2{400.0f, 150.0f};

  // Over a clip: a cut line over the body and the "Cut" readout near its
  // bottom.
  draw_lane_decorations(painter, track, view, pal, lane, 100, in);
  const toolkit::PaintCall* cut = painter.find_text("Cut · 00:01.580");
  ASSERT_NE(cut, nullptr);
  bool body_line = false;
  for (const auto* l : painter.of_kind(PaintKind::Line)) {
    body_line |= l->points[0].x == 400.0f && l->points[0].y == 104.0f && l->points[1].y == 232.0f &&
                 l->color == pal.accent && l->thickness == 1.3f;
  }
  EXPECT_TRUE(body_line);
  EXPECT_FLOAT_EQ(painter.of_kind(PaintKind::RectFilled).back()->points[0].y, 210.0f);

  // Over empty lane: a faint line over the whole row, no readout.
  in.pointer = ImVec2{900.0f, 150.0f};
  painter.clear();
  draw_lane_decorations(painter, track, view, pal, lane, 100, in);
  ASSERT_EQ(painter.of_kind(PaintKind::Line).size(), 1u);
  EXPECT_EQ(painter.of_kind(PaintKind::Line)[0]->color, toolkit::with_alpha(pal.accent, 110));
  EXPECT_TRUE(painter.of_kind(PaintKind::Text).empty());

  // The playhead grabbed from this row: its grip at the pointer, kept 18
  // inside the row, and its time above it; in `danger` while recording.
  view.edit_tool = EditTool::SmartSelect;
  view.playhead_grab = track.id;
  in.lane_hovered = false;
  in.recording = true;
  in.pointer = ImVec2{0.0f, 105.0f};
  painter.clear();
  draw_lane_decorations(painter, track, view, pal, lane, 100, in);
  const toolkit::PaintCall* time = painter.find_text("00:05.000");
  ASSERT_NE(time, nullptr);
  bool grip = false;
  for (const auto* r : painter.of_kind(PaintKind::Rect)) {
    grip |= r->color == pal.danger && r->points[0].y == 108.0f && r->points[1].y == 128.0f &&
            r->points[0].x == 738.5f;
  }
  EXPECT_TRUE(grip);
  const auto pills = painter.of_kind(PaintKind::RectFilled);
  EXPECT_FLOAT_EQ(pills.back()->points[0].y, 106.0f);
}

TEST(SnapGuides, EveryLabelHasFiveVariants) {
  for (const auto& t : snap_label_texts()) {
    for (const auto v : t) {
      EXPECT_FALSE(v.empty());
    }
  }
  // The glyph ranges see them through the timeline's text list.
  const auto all = timeline_texts();
  EXPECT_NE(std::ranges::find(all, kSnapButtSplice), all.end());
}

}  // namespace
}  // namespace vorlane::ui::timeline
