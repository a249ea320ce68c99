// Clip drags over the project without a GUI: snapping with and without the
// magnet, the limits of each kind, the undo step, the release with its zero
// crossings, re-sort and crossfades; then whole gestures in the headless
// harness.

#include <gtest/gtest.h>

#include <vector>

#include "model/tracks.hpp"
#include "ui/timeline/clip_drag.hpp"
#include "ui/timeline/row_requests.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::timeline {
namespace {

using Clock = std::chrono::steady_clock;

// A project at 48000 Hz viewed at 100 points per second from a lane whose
// left edge is 0: 480 frames per point.
struct DragFixture {
  model::Timeline project = model::new_project();
  TimelineViewState view;
  std::uint64_t playhead = 10'000'000;  // out of the way
  std::size_t track = 0;
  Clock::time_point now = Clock::now();

  DragFixture() {
    view.px_per_s = 100.0;
    project.tracks.push_back(model::make_new_track("A", 0));
    project.tracks.push_back(model::make_new_track("B", 1));
  }
  model::Clip& add(std::size_t t, std::uint64_t start, std::uint64_t length,
                   std::string name = "clip") {
    model::Clip c;
    c.id = model::next_id();
    c.name = std::move(name);
    c.timeline_start = start;
    c.length = length;
    project.tracks[t].clips.push_back(c);
    return project.tracks[t].clips.back();
  }
  model::Clip* find(std::uint64_t id) {
    for (auto& t : project.tracks) {
      for (auto& c : t.clips) {
        if (c.id == id) {
          return &c;
        }
      }
    }
    return nullptr;
  }
  void start(std::size_t t, std::uint64_t id, ClipDragKind kind, float press_x = 0.0f) {
    track = t;
    ASSERT_TRUE(start_clip_drag(view, project.tracks[t], id, kind, press_x, 0.0f));
  }
  // Drags by `frames` from the press (pointer at press + frames / 480).
  bool by(double frames, bool alt = false) {
    const float x = static_cast<float>(view.clip_drag.grab_time_s * 100.0 + frames / 480.0);
    return update_clip_drag(project, track, view, x, 0.0f, project.sample_rate, playhead, alt,
                            toolkit::Language::En, now);
  }
  void release() { release_clip_drag(project, track, view); }
};

model::AssetHandle asset_of(std::vector<float> samples) {
  auto a = model::write_sample_cache("a", 48000, samples, samples);
  EXPECT_TRUE(a.has_value());
  return a ? *a : nullptr;
}

TEST(ClipDrag, SnapRadius) {
  EXPECT_EQ(snap_radius_frames(48000, 0.15, true), 432000u);  // zoom taken as 1 pt/s
  EXPECT_EQ(snap_radius_frames(48000, 24000.0, true), 18u);
  EXPECT_EQ(snap_radius_frames(48000, 100.0, true), 4320u);
  EXPECT_EQ(snap_radius_frames(48000, 100.0, false), 576u);
  EXPECT_EQ(snap_radius_frames(8000, 24000.0, false), 1u);  // 0.4 rounds to 0
  EXPECT_EQ(snap_radius_frames(0, 24000.0, true), 1u);
}

TEST(ClipDrag, CandidatesAreSortedUniqueAndSkipTheDraggedClip) {
  DragFixture f;
  const auto dragged = f.add(0, 500, 100).id;
  f.add(0, 100, 400);
  f.add(1, 300, 200);
  model::Marker m;
  m.frame = 250;
  f.project.markers.push_back(m);
  std::vector<std::uint64_t> c;
  snap_candidates(f.project, dragged, 500, c);
  EXPECT_EQ(c, (std::vector<std::uint64_t>{0, 100, 250, 300, 500}));
}

TEST(ClipDrag, MoveWithoutTargetIsOneUndoStep) {
  DragFixture f;
  const auto id = f.add(0, 96000, 48000).id;
  f.start(0, id, ClipDragKind::Move, 250.0f);
  EXPECT_EQ(f.view.selected_clip, (ClipRef{f.project.tracks[0].id, id}));
  for (const double d : {0.0, 12000.0, 30000.0, 48000.0}) {
    EXPECT_TRUE(f.by(d));
  }
  EXPECT_EQ(f.find(id)->timeline_start, 144000u);
  EXPECT_EQ(f.view.clip_drag.state, ClipDragState::Dragging);
  EXPECT_FALSE(f.view.snap_guides);
  f.release();
  EXPECT_FALSE(f.view.clip_drag.active());
  ASSERT_EQ(f.project.undo_stack.size(), 1u);
  ASSERT_TRUE(model::undo(f.project));
  EXPECT_EQ(f.find(id)->timeline_start, 96000u);
}

TEST(ClipDrag, MagnetButtSplicesAndAltOnlyNames) {
  DragFixture f;
  const auto id = f.add(0, 0, 48000, "Moved").id;
  f.add(0, 96000, 48000, "Next");
  f.start(0, id, ClipDragKind::Move);
  // The end comes 1920 frames (4 points) short of Next's start: it lands.
  f.by(46080);
  EXPECT_EQ(f.find(id)->timeline_start, 48000u);
  ASSERT_TRUE(f.view.snap_guides);
  EXPECT_EQ(f.view.snap_guides->snap_guide.label, "Butt-splice 'Next'");
  EXPECT_EQ(f.view.snap_guides->snap_guide.frame, 96000u);
  EXPECT_EQ(f.view.clip_drag.state, ClipDragState::Snapped);
  EXPECT_EQ(f.view.snap_clip_id, id);

  // Alt: 4 points is beyond 1.2, so nothing is named and nothing moves.
  f.by(46080, true);
  EXPECT_EQ(f.find(id)->timeline_start, 46080u);
  EXPECT_FALSE(f.view.snap_guides);
  EXPECT_EQ(f.view.clip_drag.state, ClipDragState::Dragging);
  // Within 1.2 points the target is named, still not moved.
  f.by(47520, true);
  EXPECT_EQ(f.find(id)->timeline_start, 47520u);
  ASSERT_TRUE(f.view.snap_guides);
  EXPECT_EQ(f.view.snap_guides->snap_guide.label, "Butt-splice 'Next'");
  EXPECT_EQ(f.view.clip_drag.state, ClipDragState::Dragging);
}

TEST(ClipDrag, FlashStampStaysOnTheSameTarget) {
  DragFixture f;
  const auto id = f.add(0, 0, 48000).id;
  f.add(0, 96000, 48000);
  f.add(1, 200000, 30000);
  f.start(0, id, ClipDragKind::Move);
  const auto t0 = f.now;
  f.by(46080);
  EXPECT_EQ(f.view.flash_stamp, t0);
  f.now = t0 + std::chrono::milliseconds(50);
  f.by(47000);  // same target
  EXPECT_EQ(f.view.flash_stamp, t0);
  f.by(200000);  // the start onto the other track's clip: a new target
  EXPECT_EQ(f.view.flash_stamp, f.now);
  EXPECT_EQ(f.view.snap_guides->snap_guide.label, "Align start 'clip'");
}

TEST(ClipDrag, MoveToZeroAndExactMatch) {
  DragFixture f;
  const auto id = f.add(0, 10000, 1000).id;
  f.add(1, 50000, 1000, "Twin");
  f.start(0, id, ClipDragKind::Move);
  f.by(-9000);  // start at 1000, within the radius of 0
  EXPECT_EQ(f.find(id)->timeline_start, 0u);
  EXPECT_EQ(f.view.snap_guides->snap_guide.label, "Snap 00:00");
  // Both edges onto Twin's edges: the exact-match label names it.
  f.by(39990);
  EXPECT_EQ(f.find(id)->timeline_start, 50000u);
  ASSERT_TRUE(f.view.snap_guides->snap_guide2);
  EXPECT_EQ(f.view.snap_guides->snap_guide.label, "Exact match 'Twin'");
  EXPECT_EQ(f.view.snap_guides->snap_guide2->label, "Align end 'Twin'");
  // Far left the start stays at 0.
  f.view.smart_snap = false;
  f.by(-1e12);
  EXPECT_EQ(f.find(id)->timeline_start, 0u);
}

TEST(ClipDrag, TrimAndFadeLimits) {
  DragFixture f;
  f.view.smart_snap = false;
  f.project.snap_zero_crossing = false;
  model::Clip& c = f.add(0, 100, 500);
  c.asset = asset_of(std::vector<float>(1000, 0.25f));
  c.source_offset = 200;
  c.fade_in_frames = 300;
  c.fade_out_frames = 100;
  const auto id = c.id;

  // TrimEnd: within 64 .. what the asset holds from the offset (800).
  f.start(0, id, ClipDragKind::TrimEnd);
  f.by(1e9);
  EXPECT_EQ(f.find(id)->length, 800u);
  f.by(-1e9);
  EXPECT_EQ(f.find(id)->length, 64u);
  EXPECT_EQ(f.find(id)->fade_in_frames, 64u);  // fades stay within the clip
  f.by(0);
  EXPECT_EQ(f.find(id)->length, 500u);
  f.release();

  // TrimStart: the start not before 0 nor the source before its first frame.
  f.start(0, id, ClipDragKind::TrimStart);
  f.by(-1e9);
  EXPECT_EQ(f.find(id)->timeline_start, 0u);
  EXPECT_EQ(f.find(id)->source_offset, 100u);
  EXPECT_EQ(f.find(id)->length, 600u);
  f.by(1e9);
  EXPECT_EQ(f.find(id)->length, 64u);
  EXPECT_EQ(f.find(id)->timeline_start, 536u);
  EXPECT_EQ(f.find(id)->source_offset, 636u);
  f.by(0);
  f.release();

  // Fades: fade-in + fade-out never exceed the length.
  f.find(id)->fade_in_frames = 100;
  f.find(id)->fade_out_frames = 150;
  f.start(0, id, ClipDragKind::FadeIn);
  f.by(1e9);
  EXPECT_EQ(f.find(id)->fade_in_frames, 350u);
  f.by(-1e9);
  EXPECT_EQ(f.find(id)->fade_in_frames, 0u);
  f.release();
  f.start(0, id, ClipDragKind::FadeOut);
  f.by(-1e9);  // leftwards lengthens a fade-out
  EXPECT_EQ(f.find(id)->fade_out_frames, 500u);
  f.release();
  EXPECT_EQ(f.project.undo_stack.size(), 4u);
}

TEST(ClipDrag, ReleaseMovesAnUnsnappedTrimToTheZeroCrossing) {
  // Positive everywhere but one zero at frame 1000.
  std::vector<float> samples(4000, 0.5f);
  samples[1000] = 0.0f;
  for (const bool snapped : {false, true}) {
    SCOPED_TRACE(snapped);
    DragFixture f;
    model::Clip& c = f.add(0, 0, 2000);
    c.asset = asset_of(samples);
    const auto id = c.id;
    if (snapped) {
      f.add(1, 0, 1100);  // an end to snap onto
    }
    f.start(0, id, ClipDragKind::TrimEnd);
    f.by(-900);
    EXPECT_EQ(f.find(id)->length, 1100u);
    EXPECT_EQ(f.view.clip_drag.state, snapped ? ClipDragState::Snapped : ClipDragState::Dragging);
    f.release();
    EXPECT_EQ(f.find(id)->length, snapped ? 1100u : 1000u);
  }
  // The same trim with the project's switch off keeps its frame.
  DragFixture f;
  f.project.snap_zero_crossing = false;
  model::Clip& c = f.add(0, 0, 2000);
  c.asset = asset_of(samples);
  f.start(0, c.id, ClipDragKind::TrimEnd);
  f.by(-900);
  f.release();
  EXPECT_EQ(f.project.tracks[0].clips[0].length, 1100u);
}

TEST(ClipDrag, ReleaseMovesAnUnsnappedTrimStartToTheZeroCrossing) {
  std::vector<float> samples(4000, 0.5f);
  samples[1000] = 0.0f;
  DragFixture f;
  model::Clip& c = f.add(0, 5000, 2000);
  c.asset = asset_of(samples);
  const auto id = c.id;
  f.start(0, id, ClipDragKind::TrimStart);
  f.by(900);
  EXPECT_EQ(f.find(id)->source_offset, 900u);
  f.release();
  // The crossing at asset frame 1000 moves start and source together.
  EXPECT_EQ(f.find(id)->source_offset, 1000u);
  EXPECT_EQ(f.find(id)->timeline_start, 6000u);
  EXPECT_EQ(f.find(id)->length, 1000u);
}

TEST(ClipDrag, ReleaseSortsAndCrossfadesOverlaps) {
  struct Case {
    const char* what;
    std::uint64_t b_length;
    std::int64_t move;
    std::uint64_t a_fade_out_before;
    std::uint64_t a_fade_out;
    std::uint64_t b_fade_in;
  };
  const Case cases[] = {
      {"overlap gets crossfades", 10000, -15000, 0, 5000, 5000},
      {"a longer fade stays", 10000, -15000, 8000, 8000, 5000},
      {"overlap as long as the clip", 3000, -16000, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DragFixture f;
    f.view.smart_snap = false;
    model::Clip& a = f.add(0, 0, 10000, "A");
    a.fade_out_frames = k.a_fade_out_before;
    const auto a_id = a.id;
    const auto b_id = f.add(0, 20000, k.b_length, "B").id;
    f.start(0, b_id, ClipDragKind::Move);
    f.by(static_cast<double>(k.move));
    f.release();
    ASSERT_EQ(f.project.tracks[0].clips.front().id, a_id);
    EXPECT_EQ(f.find(a_id)->fade_out_frames, k.a_fade_out);
    EXPECT_EQ(f.find(b_id)->fade_in_frames, k.b_fade_in);
  }
  // Moved before A, B is sorted first.
  DragFixture f;
  f.view.smart_snap = false;
  f.add(0, 10000, 1000, "A");
  const auto b_id = f.add(0, 20000, 1000, "B").id;
  f.start(0, b_id, ClipDragKind::Move);
  f.by(-18000);
  EXPECT_EQ(f.project.tracks[0].clips.back().id, b_id);  // not re-sorted while dragging
  f.release();
  EXPECT_EQ(f.project.tracks[0].clips.front().id, b_id);
}

TEST(ClipDrag, ClipRemovedMidDrag) {
  DragFixture f;
  const auto id = f.add(0, 1000, 1000).id;
  f.add(0, 50000, 1000);
  f.start(0, id, ClipDragKind::Move);
  f.project.tracks[0].clips.erase(f.project.tracks[0].clips.begin());
  const auto revision = f.project.revision;
  EXPECT_FALSE(f.by(5000));
  EXPECT_TRUE(f.project.undo_stack.empty());
  EXPECT_EQ(f.project.revision, revision);
  f.release();
  EXPECT_FALSE(f.view.clip_drag.active());
  EXPECT_FALSE(f.view.snap_guides);
  EXPECT_EQ(f.project.tracks[0].clips.size(), 1u);
}

// ---- whole gestures in the headless harness ------------------------------------------------

struct GestureFixture {
  std::vector<toolkit::LocalText> texts = timeline_texts();
  toolkit::HeadlessUi ui{{1400.0f, 860.0f}, toolkit::Language::En, texts};
  model::Timeline project = model::new_project();
  toolkit::EngineView engine;
  TimelineViewState view;
  SpectrogramCache cache;
  SpectrogramSettings settings;
  toolkit::ThemePalette palette = toolkit::theme_palette(true);
  TimelineAction last;

  GestureFixture() {
    project.tracks.push_back(model::make_new_track("One", 0));
    project.tracks.push_back(model::make_new_track("Two", 1));
  }
  std::function<void(toolkit::FrameInput&)> body() {
    return [this](toolkit::FrameInput&) {
      last = show_timeline_panel(palette, toolkit::Language::En, toolkit::KeymapPreset::Vorlane,
                                 project, engine, view, cache, settings);
      apply_row_requests(project, view, last.rows);  // as the App does after the frame
    };
  }
  // Screen position of a time on a row, y points below the row's top
  // (rows are 136 high; the view starts at 0 s, 120 points per second).
  ImVec2 at(double seconds, std::size_t row, float y) const {
    const ImVec2 o = ImGui::GetStyle().WindowPadding;
    return {o.x + kHeaderWidth + static_cast<float>(seconds * view.px_per_s),
            o.y + kRulerHeight + 136.0f * static_cast<float>(row) + y};
  }
  // Presses at `from` and moves to `to` with the button held, a frame each.
  void press_and_move(ImVec2 from, ImVec2 to) {
    ui.move_mouse(from);
    ui.frame(body());
    ui.set_button(0, true);
    ui.frame(body());
    ui.move_mouse(to);
    ui.frame(body());
  }
  model::Clip& add(std::size_t t, std::uint64_t start, std::uint64_t length, std::string name) {
    model::Clip c;
    c.id = model::next_id();
    c.name = std::move(name);
    c.timeline_start = start;
    c.length = length;
    project.tracks[t].clips.push_back(c);
    return project.tracks[t].clips.back();
  }
};

TEST(ClipGesture, MoveSnapsOntoAnEndAndCrossfades) {
  GestureFixture f;
  const auto a = f.add(0, 0, 120000, "A").id;      // 0 .. 2.5 s
  const auto b = f.add(0, 144000, 48000, "B").id;  // 3 .. 4 s
  f.add(1, 0, 96000, "C");                         // 0 .. 2 s on the other row
  f.ui.frame(f.body());
  const auto revision = f.project.revision;

  // Press B's title band, drag in several frames so that its start comes to
  // 2.0167 s, within 9 points of C's end.
  const ImVec2 from = f.at(3.5, 0, 12.0f);
  const ImVec2 to{from.x - 118.0f, from.y + 3.0f};
  f.ui.move_mouse(from);
  f.ui.frame(f.body());
  f.ui.set_button(0, true);
  f.ui.frame(f.body());
  bool snapped_seen = false;
  for (int i = 1; i <= 6; ++i) {
    f.ui.move_mouse({from.x + (to.x - from.x) * i / 6.0f, from.y + (to.y - from.y) * i / 6.0f});
    f.ui.frame(f.body());
    EXPECT_EQ(f.project.undo_stack.size(), 1u);  // from the drag-start frame on
    // On its way B's start passes A's end (a butt splice) before C's end.
    if (f.view.clip_drag.state == ClipDragState::Snapped &&
        f.view.snap_guides->snap_guide.label == "Butt-splice 'A'") {
      snapped_seen = true;
    }
  }
  EXPECT_TRUE(snapped_seen);
  EXPECT_EQ(f.view.clip_drag.state, ClipDragState::Snapped);
  EXPECT_EQ(f.view.snap_guides->snap_guide.label, "Align end 'C'");
  f.ui.set_button(0, false);
  f.ui.frame(f.body());

  EXPECT_FALSE(f.view.clip_drag.active());
  const model::Track& t = f.project.tracks[0];
  ASSERT_EQ(t.clips.size(), 2u);
  EXPECT_EQ(t.clips[1].id, b);
  EXPECT_EQ(t.clips[1].timeline_start, 96000u);
  EXPECT_EQ(t.clips[0].id, a);
  EXPECT_EQ(t.clips[0].fade_out_frames, 24000u);
  EXPECT_EQ(t.clips[1].fade_in_frames, 24000u);
  EXPECT_EQ(f.view.selected_clip, (ClipRef{t.id, b}));
  EXPECT_GT(f.project.revision, revision);
  EXPECT_TRUE(f.project.modified);
  // One undo step for the whole gesture, crossfades included.
  ASSERT_EQ(f.project.undo_stack.size(), 1u);
  ASSERT_TRUE(model::undo(f.project));
  EXPECT_EQ(f.project.tracks[0].clips[1].timeline_start, 144000u);
  EXPECT_EQ(f.project.tracks[0].clips[0].fade_out_frames, 0u);
  f.ui.frame(f.body());
  EXPECT_FALSE(f.view.snap_guides);
}

TEST(ClipGesture, ADragWhoseReleaseTheLaneNeverSawEnds) {
  GestureFixture f;
  f.add(0, 0, 120000, "A");
  const auto b = f.add(0, 144000, 48000, "B").id;
  f.ui.frame(f.body());
  const ImVec2 from = f.at(3.5, 0, 12.0f);
  f.press_and_move(from, {from.x - 40.0f, from.y});
  ASSERT_TRUE(f.view.clip_drag.active());
  f.view.playhead_grab = f.project.tracks[0].id;

  // The row was out of view while its press went away: the next time the
  // lane runs it sees no press and ends the drag as a release would.
  f.ui.frame([&](toolkit::FrameInput&) {
    RowRequests requests;
    TimelineAction action;
    handle_lane_input(f.project, 0, f.view, LaneRect{242.0f, 1242.0f, 0.0f, 136.0f}, 48000, 0,
                      toolkit::PointerResponse{}, requests, action, toolkit::Language::En);
    EXPECT_TRUE(requests.changed);
  });
  EXPECT_FALSE(f.view.clip_drag.active());
  EXPECT_FALSE(f.view.playhead_grab);
  EXPECT_FALSE(f.view.snap_guides);
  EXPECT_EQ(f.project.undo_stack.size(), 1u);
  EXPECT_LT(f.project.tracks[0].clips[1].timeline_start, 144000u);
  EXPECT_EQ(f.project.tracks[0].clips[1].id, b);
}

TEST(ClipGesture, ADragWhoseTrackIsDeletedEnds) {
  GestureFixture f;
  f.add(0, 144000, 48000, "B");
  f.ui.frame(f.body());
  const ImVec2 from = f.at(3.5, 0, 12.0f);
  f.press_and_move(from, {from.x - 40.0f, from.y});
  ASSERT_TRUE(f.view.clip_drag.active());

  // A shortcut deletes the track while the button is still held.
  f.project.tracks.erase(f.project.tracks.begin());
  f.ui.frame(f.body());
  EXPECT_FALSE(f.view.clip_drag.active());
  EXPECT_FALSE(f.view.snap_guides);
  f.ui.set_button(0, false);
  f.ui.frame(f.body());
  EXPECT_FALSE(f.view.clip_drag.active());
}

TEST(ClipGesture, ShiftDragOnATitleBandSelectsTimeOnAllTracks) {
  GestureFixture f;
  f.add(0, 0, 96000, "A");
  f.ui.frame(f.body());
  f.ui.set_modifiers({.shift = true});
  f.ui.drag(f.at(0.5, 0, 12.0f), f.at(1.5, 0, 12.0f), 4, f.body());
  f.ui.set_modifiers({});
  EXPECT_EQ(f.project.tracks[0].clips[0].timeline_start, 0u);
  EXPECT_EQ(f.project.selection.kind, model::SelectionKind::AllTracks);
  EXPECT_EQ(f.project.selection.start, 24000u);
  EXPECT_EQ(f.project.selection.end, 72000u);
  EXPECT_FALSE(f.view.range_drag.active());
  EXPECT_TRUE(f.project.undo_stack.empty());
  EXPECT_FALSE(f.project.modified);
}

TEST(ClipGesture, ClicksPerTool) {
  GestureFixture f;
  const auto a = f.add(0, 48000, 96000, "A").id;  // 1 .. 3 s
  f.project.selection = {model::SelectionKind::AllTracks, 0, 0, 10};
  f.ui.frame(f.body());

  // Move tool: selects the clip, keeps the selection, no seek.
  f.view.edit_tool = EditTool::Move;
  TimelineAction seen;
  auto watch = [&](toolkit::FrameInput& in) {
    f.body()(in);
    if (!f.last.is_none()) {
      seen = f.last;
    }
  };
  f.ui.click(f.at(2.0, 0, 80.0f), watch);
  EXPECT_EQ(f.view.selected_clip, (ClipRef{f.project.tracks[0].id, a}));
  EXPECT_EQ(f.project.selection.kind, model::SelectionKind::AllTracks);
  EXPECT_TRUE(seen.is_none());

  // Smart Select on empty lane: clears the selection and the clip, seeks.
  f.view.edit_tool = EditTool::SmartSelect;
  f.ui.click(f.at(4.0, 0, 80.0f), watch);
  EXPECT_EQ(f.view.selected_clip, std::nullopt);
  EXPECT_EQ(f.project.selection.kind, model::SelectionKind::None);
  EXPECT_EQ(seen.code, TimelineActionCode::Seek);
  EXPECT_EQ(seen.value, 192000u);

  // Razor: a click cuts the clip there (one undo step of its own).
  f.view.edit_tool = EditTool::Razor;
  f.ui.click(f.at(2.0, 0, 5.0f), watch);
  ASSERT_EQ(f.project.tracks[0].clips.size(), 2u);
  EXPECT_EQ(f.project.tracks[0].clips[1].timeline_start, 96000u);
  EXPECT_EQ(f.project.undo_stack.size(), 1u);
}

TEST(ClipGesture, DoubleClickOnAFadeHandleRemovesIt) {
  GestureFixture f;
  model::Clip& c = f.add(0, 0, 96000, "A");
  c.fade_in_frames = 24000;  // handle at 0.5 s, on the row below the band
  f.ui.frame(f.body());
  const ImVec2 handle = f.at(0.5, 0, 4.0f + 18.0f + 5.0f);
  for (int i = 0; i < 2; ++i) {
    f.ui.move_mouse(handle);
    f.ui.frame(f.body());
    f.ui.set_button(0, true);
    f.ui.frame(f.body());
    f.ui.set_button(0, false);
    f.ui.frame(f.body());
  }
  EXPECT_EQ(f.project.tracks[0].clips[0].fade_in_frames, 0u);
  EXPECT_EQ(f.project.undo_stack.size(), 1u);
  EXPECT_TRUE(f.project.modified);
}

}  // namespace
}  // namespace vorlane::ui::timeline
