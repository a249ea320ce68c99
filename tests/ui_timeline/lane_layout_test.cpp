#include "ui/timeline/lane_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <vector>

#include "model/tracks.hpp"
#include "ui/timeline/clip_hit.hpp"
#include "ui/timeline/row_requests.hpp"

namespace vorlane::ui::timeline {
namespace {

model::Clip clip_at(std::uint64_t start, std::uint64_t length) {
  model::Clip c;
  c.id = model::next_id();
  c.timeline_start = start;
  c.length = length;
  return c;
}

TEST(LaneLayout, RowHeightAndTrackColour) {
  EXPECT_EQ(row_height(60.0f), 112.0f);
  EXPECT_EQ(row_height(500.0f), 320.0f);
  EXPECT_EQ(row_height(136.0f), 136.0f);
  EXPECT_EQ(row_height(NAN), 112.0f);
  EXPECT_EQ(track_colour_drawn({200, 100, 50}, false), (model::Rgb{144, 72, 36}));
  EXPECT_EQ(track_colour_drawn({200, 100, 50}, true), (model::Rgb{200, 100, 50}));
}

TEST(LaneLayout, ClipSpansAreClampedToTheLane) {
  // Lane 100..600, 1 frame per point (rate 100, 100 px/s).
  const TimeAxis axis{100.0f, 0.0, 100.0, 100};
  const auto span = visible_clip_span(clip_at(50, 0), axis, 600.0f);
  ASSERT_TRUE(span);  // a clip 0 frames long still has a body 1 wide
  EXPECT_EQ(span->w, 1.0f);
  EXPECT_EQ(span->x0, 150.0f);
  const auto wide = visible_clip_span(clip_at(0, 10000), axis, 600.0f);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->x0, 100.0f);
  EXPECT_EQ(wide->x1, 600.0f);
  EXPECT_FALSE(visible_clip_span(clip_at(500, 10), axis, 600.0f));  // starts at the right edge
  const TimeAxis scrolled{100.0f, 2.0, 100.0, 100};
  EXPECT_FALSE(visible_clip_span(clip_at(0, 150), scrolled, 600.0f));  // ends left of the lane
  EXPECT_TRUE(visible_clip_span(clip_at(0, 200), scrolled, 600.0f));   // ends on the left edge
}

TEST(LaneLayout, SourceRangeTakesSignedDifferences) {
  model::Clip c = clip_at(1000, 500);
  c.source_offset = 40;
  // The frame under the left edge rounded to one before the start.
  EXPECT_EQ(visible_source_range(c, 999, 1200).first, 40u);
  EXPECT_EQ(visible_source_range(c, 999, 1200).last, 240u);
  EXPECT_EQ(visible_source_range(c, 1100, 9999).first, 140u);
  EXPECT_EQ(visible_source_range(c, 1100, 9999).last, 540u);
  EXPECT_EQ(visible_source_range(c, 0, 900).last, 40u);  // right edge before the start
}

TEST(LaneLayout, CrossfadeMarksOnlyBetweenListNeighboursAtLeast4Wide) {
  const TimeAxis axis{0.0f, 0.0, 100.0, 100};  // 1 frame per point
  std::vector<CrossfadeMark> marks;
  std::vector<model::Clip> clips = {clip_at(0, 100), clip_at(97, 100)};  // 3 points of overlap
  crossfade_marks(clips, axis, 1000.0f, marks);
  EXPECT_TRUE(marks.empty());
  clips[1].timeline_start = 96;  // 4 points
  crossfade_marks(clips, axis, 1000.0f, marks);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].xa, 96.0f);
  EXPECT_EQ(marks[0].xb, 100.0f);
  // A third clip overlapping only the first is not its list neighbour.
  clips = {clip_at(0, 500), clip_at(100, 10), clip_at(200, 100)};
  crossfade_marks(clips, axis, 1000.0f, marks);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].xa, 100.0f);
  EXPECT_EQ(marks[0].xb, 110.0f);
  // A clip of length 0 makes no mark.
  clips = {clip_at(0, 500), clip_at(100, 0)};
  crossfade_marks(clips, axis, 1000.0f, marks);
  EXPECT_TRUE(marks.empty());
}

TEST(LaneLayout, GridLinesCoverTheVisibleWidthPlusOneStep) {
  std::vector<double> t;
  grid_line_times(2.5, 120.0, 600.0f, t);  // step 1 s, visible 2.5 .. 7.5
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front(), 2.0);
  EXPECT_EQ(t.back(), 8.0);
}

RowRequests arm(std::uint64_t id) {
  RowRequests r;
  r.arm = id;
  return r;
}
RowRequests remove(std::uint64_t id) {
  RowRequests r;
  r.delete_track = id;
  return r;
}
RowRequests up(std::uint64_t id) {
  RowRequests r;
  r.move_up = id;
  return r;
}
RowRequests down(std::uint64_t id) {
  RowRequests r;
  r.move_down = id;
  return r;
}

struct RowFixture {
  model::Timeline tl = model::new_project();
  TimelineViewState view;
  RowFixture() {
    for (int i = 0; i < 3; ++i) {
      tl.tracks.push_back(model::make_new_track("T", tl.tracks.size()));
    }
  }
  std::uint64_t id(std::size_t i) const { return tl.tracks[i].id; }
};

TEST(RowRequests, ArmIsExclusiveAndNoEdit) {
  RowFixture f;
  const auto rev = f.tl.revision;
  f.tl.tracks[0].armed = true;
  apply_row_requests(f.tl, f.view, arm(f.id(1)));
  EXPECT_FALSE(f.tl.tracks[0].armed);
  EXPECT_TRUE(f.tl.tracks[1].armed);
  apply_row_requests(f.tl, f.view, arm(f.id(1)));
  EXPECT_FALSE(f.tl.tracks[1].armed);
  EXPECT_EQ(f.tl.revision, rev);
  EXPECT_TRUE(f.tl.undo_stack.empty());
  EXPECT_FALSE(f.tl.modified);
}

TEST(RowRequests, DeleteReselectsAndClearsItsOneTrackSelection) {
  RowFixture f;
  const auto first = f.id(0);
  const auto second = f.id(1);
  f.view.selected_track = first;
  f.tl.selection = {model::SelectionKind::OneTrack, first, 10, 20};
  apply_row_requests(f.tl, f.view, remove(first));
  EXPECT_EQ(f.tl.tracks.size(), 2u);
  EXPECT_EQ(f.view.selected_track, second);
  EXPECT_EQ(f.tl.selection.kind, model::SelectionKind::None);
  EXPECT_EQ(f.tl.undo_stack.size(), 1u);
  EXPECT_TRUE(f.tl.modified);
  // An id no track carries still makes an undo step and a revision.
  const auto rev = f.tl.revision;
  apply_row_requests(f.tl, f.view, remove(999999));
  EXPECT_EQ(f.tl.undo_stack.size(), 2u);
  EXPECT_EQ(f.tl.revision, rev + 1);
  EXPECT_EQ(f.view.selected_track, second);
  // Deleting the rest leaves no selection.
  apply_row_requests(f.tl, f.view, remove(f.id(0)));
  apply_row_requests(f.tl, f.view, remove(f.id(0)));
  EXPECT_TRUE(f.tl.tracks.empty());
  EXPECT_FALSE(f.view.selected_track.has_value());
}

// ---- finding clips and markers in view ---------------------------------------

// The pixel columns a set of clips covers in the lane, as the lane draws them
// (at least one column each).
std::set<int> covered_columns(std::span<const model::Clip> clips,
                              std::span<const std::size_t> indices, const TimeAxis& axis,
                              float lane_right) {
  std::set<int> cols;
  for (const std::size_t i : indices) {
    if (const auto s = visible_clip_span(clips[i], axis, lane_right)) {
      for (int c = static_cast<int>(std::floor(s->x0)); c <= static_cast<int>(std::floor(s->x1));
           ++c) {
        cols.insert(c);
      }
    }
  }
  return cols;
}

TEST(LaneLayout, ClipsToDrawCoverWhatEveryVisibleClipCoversWithAFewPerColumn) {
  // Lane 100..1100. Random clips, some dense, some long and overlapping,
  // one from the start to past the view (it must be found although it
  // starts long before the view).
  std::mt19937 rng(7);
  std::vector<model::Clip> clips;
  clips.push_back(clip_at(0, 2'000'000));
  for (int i = 0; i < 20000; ++i) {
    clips.push_back(clip_at(1 + rng() % 1'000'000, 1 + rng() % (i % 50 == 0 ? 50000 : 40)));
  }
  model::sort_clips_small(clips);
  std::vector<std::uint64_t> reach;
  clip_reach(clips, reach);
  std::vector<std::size_t> all(clips.size());
  std::iota(all.begin(), all.end(), 0);
  struct Case {
    double scroll_s;
    double px_per_s;
  };
  // rate 1000: zoomed out (about 1000 clips per column), mid, close up,
  // and scrolled past every clip but the long one.
  for (const Case c :
       {Case{0.0, 1.0}, Case{300.0, 40.0}, Case{512.3, 2000.0}, Case{1500.0, 100.0}}) {
    const TimeAxis axis{100.0f, c.scroll_s, c.px_per_s, 1000};
    std::vector<std::size_t> drawn;
    clips_to_draw(clips, reach, axis, 1100.0f, drawn);
    EXPECT_EQ(covered_columns(clips, drawn, axis, 1100.0f),
              covered_columns(clips, all, axis, 1100.0f))
        << c.scroll_s;
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
    // Under the long first clip: one step per clip, but still only the
    // first of a column and those reaching past it drawn, and the 400
    // long ones.
    EXPECT_LE(drawn.size(), 3u * 1000u + 401u) << c.scroll_s;
    // Clips that end soon after they start (no overlap reaching far ahead,
    // which keeps the clips after it candidates): a few per column drawn.
    std::vector<model::Clip> rest;
    for (const model::Clip& k : clips) {
      if (k.length <= 40) {
        rest.push_back(k);
      }
    }
    std::vector<std::uint64_t> rest_reach;
    clip_reach(rest, rest_reach);
    std::vector<std::size_t> thinned;
    clips_to_draw(rest, rest_reach, axis, 1100.0f, thinned);
    std::vector<std::size_t> rest_all(rest.size());
    std::iota(rest_all.begin(), rest_all.end(), 0);
    EXPECT_EQ(covered_columns(rest, thinned, axis, 1100.0f),
              covered_columns(rest, rest_all, axis, 1100.0f));
    EXPECT_LE(thinned.size(), 3u * 1000u) << c.scroll_s;
    // Without the index every clip is a candidate: the same columns.
    std::vector<std::size_t> unindexed;
    clips_to_draw(clips, {}, axis, 1100.0f, unindexed);
    EXPECT_EQ(covered_columns(clips, unindexed, axis, 1100.0f),
              covered_columns(clips, all, axis, 1100.0f));
  }
  // The long first clip is the only one past every other.
  std::vector<std::size_t> drawn;
  clips_to_draw(clips, reach, TimeAxis{100.0f, 1500.0, 100.0, 1000}, 1100.0f, drawn);
  EXPECT_EQ(drawn, std::vector<std::size_t>{0});
}

TEST(LaneLayout, EvenlySpacedClipsDrawAFewPerColumn) {
  // 200,000 clips 4 frames long every 5 frames, 200 to a pixel column when
  // zoomed out: the last clip of nearly every column reaches into the next,
  // which once made every clip after the first of a column a candidate.
  std::vector<model::Clip> clips;
  clips.reserve(200000);
  for (std::uint64_t i = 0; i < 200000; ++i) {
    clips.push_back(clip_at(i * 5, 4));
  }
  std::vector<std::uint64_t> reach;
  clip_reach(clips, reach);
  std::vector<std::size_t> all(clips.size());
  std::iota(all.begin(), all.end(), 0);
  for (const double px_per_s : {1.3, 3.7, 50.0}) {
    const TimeAxis axis{100.0f, 0.0, px_per_s, 1000};
    std::vector<std::size_t> drawn;
    clips_to_draw(clips, reach, axis, 1100.0f, drawn);
    EXPECT_LE(drawn.size(), 2u * 1000u + 2u) << px_per_s;
    EXPECT_EQ(covered_columns(clips, drawn, axis, 1100.0f),
              covered_columns(clips, all, axis, 1100.0f))
        << px_per_s;
  }
}

TEST(LaneLayout, CandidatesNearAPointAndMarkersInARangeMatchAFullScan) {
  std::mt19937 rng(11);
  std::vector<model::Clip> clips;
  for (int i = 0; i < 3000; ++i) {
    clips.push_back(clip_at(rng() % 100'000, 1 + rng() % 3000));
  }
  model::sort_clips_small(clips);
  std::vector<std::uint64_t> reach;
  clip_reach(clips, reach);
  std::vector<model::Marker> markers;
  for (int i = 0; i < 3000; ++i) {
    model::Marker m;
    m.frame = rng() % 100'000;
    markers.push_back(m);
  }
  std::ranges::sort(markers, {}, &model::Marker::frame);
  const TimeAxis axis{100.0f, 12.5, 20.0, 1000};  // 50 frames per point
  for (const float x : {100.0f, 337.7f, 900.0f, 2100.0f}) {
    const auto near = clips_near_x(clips, reach, axis, x, kHitSlackPx);
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const float xa = axis.x_of_frame(clips[i].timeline_start);
      const float xb = axis.x_of_frame(clips[i].end());
      const bool within = xb >= x - kHitSlackPx && xa <= x + kHitSlackPx;
      const bool found = &clips[i] >= near.data() && &clips[i] < near.data() + near.size();
      EXPECT_TRUE(!within || found) << i << " at " << x;
    }
    // Every marker in [x0, x1] is in the range, and nothing more than a
    // frame's margin beyond it.
    const float x0 = x - 92.0f;
    const float x1 = x + 3.0f;
    const MarkerRange r = markers_between_x(markers, axis, x0, x1);
    for (std::size_t i = 0; i < markers.size(); ++i) {
      const float mx = axis.x_of_frame(markers[i].frame);
      const bool in_range = i >= r.begin && i < r.end;
      if (mx >= x0 && mx <= x1) {
        EXPECT_TRUE(in_range) << i << " at " << x;
      }
      if (in_range) {
        EXPECT_TRUE(mx >= x0 - 1.0f && mx <= x1 + 1.0f) << i << " at " << x;
      }
    }
  }
}

TEST(RowRequests, MovesSwapRowsAndOutOfRangeMovesPushNoUndo) {
  RowFixture f;
  const auto a = f.id(0);
  const auto c = f.id(2);
  apply_row_requests(f.tl, f.view, up(a));
  apply_row_requests(f.tl, f.view, down(c));
  apply_row_requests(f.tl, f.view, up(999999));  // no track carries it
  apply_row_requests(f.tl, f.view, down(999999));
  EXPECT_TRUE(f.tl.undo_stack.empty());
  EXPECT_FALSE(f.tl.modified);
  apply_row_requests(f.tl, f.view, up(c));
  EXPECT_EQ(f.id(1), c);
  apply_row_requests(f.tl, f.view, down(a));
  EXPECT_EQ(f.id(1), a);
  EXPECT_EQ(f.tl.undo_stack.size(), 2u);
}

TEST(RowRequests, AMoveInTheFrameOfADeleteMovesTheTrackItWasFor) {
  // The rows drew before either was carried out: the delete of an earlier
  // track shifts the rows under the move.
  struct Case {
    const char* what;
    RowRequests requests;
    std::vector<std::size_t> order;  // of the three tracks after the frame
  };
  RowFixture f;
  const auto a = f.id(0);
  const auto b = f.id(1);
  const auto c = f.id(2);
  RowRequests delete_a_up_c = up(c);
  delete_a_up_c.delete_track = a;
  RowRequests delete_a_down_b = down(b);
  delete_a_down_b.delete_track = a;
  RowRequests delete_b_up_c = up(c);
  delete_b_up_c.delete_track = b;
  const Case cases[] = {
      {"delete A, C up", delete_a_up_c, {2, 1}},
      {"delete A, B down", delete_a_down_b, {2, 1}},
      {"delete B, C up (now first)", delete_b_up_c, {2, 0}},
  };
  for (const Case& k : cases) {
    RowFixture g = f;
    apply_row_requests(g.tl, g.view, k.requests);
    std::vector<std::size_t> order;
    for (const model::Track& t : g.tl.tracks) {
      order.push_back(t.id == a ? 0 : t.id == b ? 1 : 2);
    }
    EXPECT_EQ(order, k.order) << k.what;
  }
}

TEST(RowRequests, ChangedRaisesTheRevisionOnce) {
  RowFixture f;
  const auto rev = f.tl.revision;
  RowRequests changed;
  changed.changed = true;
  apply_row_requests(f.tl, f.view, changed);
  EXPECT_EQ(f.tl.revision, rev + 1);
  EXPECT_TRUE(f.tl.modified);
  EXPECT_TRUE(f.tl.undo_stack.empty());
}

}  // namespace
}  // namespace vorlane::ui::timeline
