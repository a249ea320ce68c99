/*
 * Exercises the timeline edits on clips: range delete with and without ripple, split, start and
 * end trims, moves with automatic crossfades, copy, cut and paste, duplicate, remove and fade
 * placement. Each test builds a Timeline through Fixture, runs one or more edits and checks the
 * clip fields that result. Fixture places clips that share one asset onto new tracks, with
 * zero-crossing snapping off. Tests also watch revision, modified and undo_stack. A successful
 * edit adds one undo step and raises revision by one. A refused edit returns false and leaves the
 * clips and those counters as they were.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/clip_edit.hpp"
#include "model/tracks.hpp"

namespace vorlane::model {
namespace {

AssetHandle silent_asset(std::size_t frames = 1000) {
  // Every frame is 0.25 on both channels; Fixture gives this one handle to all of its clips.
  std::vector<float> z(frames, 0.25f);
  auto a = write_sample_cache("src", 48000, z, z);
  EXPECT_TRUE(a.has_value());
  return *a;
}

// A project with snapping off: one track per entry of `layout`, each holding
// clips at the given (start, length).
struct Fixture {
  Timeline tl = new_project();
  AssetHandle asset = silent_asset();

  // Each clip gets a fresh id from next_id, so tests can tell an original clip from a new piece by
  // id alone.
  explicit Fixture(std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> layout) {
    // With snapping off, splits and trims land exactly on the requested frame;
    // SplitSnapsToZeroCrossingWhenOn covers the snapping case.
    tl.snap_zero_crossing = false;
    for (const auto& clips : layout) {
      Track t = make_new_track("T", tl.tracks.size());
      for (auto [start, len] : clips) {
        Clip c;
        c.name = "c";
        c.asset = asset;
        c.id = next_id();
        c.timeline_start = start;
        c.length = len;
        t.clips.push_back(c);
      }
      tl.tracks.push_back(std::move(t));
    }
  }
  Track& track(std::size_t i = 0) { return tl.tracks[i]; }
  Clip& clip(std::size_t t, std::size_t c) { return tl.tracks[t].clips[c]; }
};

struct Piece {
  bool same_id;  // keeps the original id (else a new one)
  std::uint64_t start;
  // offset is the expected source_offset, the first asset frame the piece plays.
  std::uint64_t offset;
  std::uint64_t length;
  std::uint64_t fade_in;
  std::uint64_t fade_out;
};

void expect_pieces(const Track& t, std::uint64_t orig_id, const std::vector<Piece>& want,
                   const char* what) {
  ASSERT_EQ(t.clips.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Clip& c = t.clips[i];
    SCOPED_TRACE(testing::Message() << what << " piece " << i);
    // Compares identity, not equality: in the table below only the left piece of a split or delete
    // keeps the original id.
    EXPECT_EQ(c.id == orig_id, want[i].same_id);
    EXPECT_EQ(c.timeline_start, want[i].start);
    EXPECT_EQ(c.source_offset, want[i].offset);
    EXPECT_EQ(c.length, want[i].length);
    EXPECT_EQ(c.fade_in_frames, want[i].fade_in);
    EXPECT_EQ(c.fade_out_frames, want[i].fade_out);
  }
}

TEST(ClipEdit, CutPiecesTable) {
  // One clip at 0 of length 300 with fades 150/150, source offset 10.
  struct Case {
    const char* what;
    std::function<bool(Timeline&, std::uint64_t track_id)> op;
    std::vector<Piece> want;
  };
  // Splits and deletes clamp only the fade at the cut edge to the new piece; trims clamp both
  // fades to the new length. E.g. delete 100..200 leaves the left piece with fades 150 and 100,
  // not 100 and 100.
  const std::vector<Case> cases{
      {"delete 100..200 ripple",
       [](Timeline& tl, std::uint64_t id) {
         // The right piece starts at source 10 + 200 = 210 and, with ripple, moves from 200 back
         // to 100.
         delete_range(tl, {SelectionKind::OneTrack, id, 100, 200}, true);
         return true;
       },
       {{true, 0, 10, 100, 150, 100}, {false, 100, 210, 100, 100, 150}}},
      {"delete 100..200 plain",
       [](Timeline& tl, std::uint64_t id) {
         delete_range(tl, {SelectionKind::OneTrack, id, 100, 200}, false);
         return true;
       },
       {{true, 0, 10, 100, 150, 100}, {false, 200, 210, 100, 100, 150}}},
      {"delete 0..100 (start inside)",
       [](Timeline& tl, std::uint64_t) {
         // Deleting the head leaves a piece with a new id, starting at 100 with source 110 and
         // length 200.
         delete_range(tl, {SelectionKind::AllTracks, 0, 0, 100}, false);
         return true;
       },
       {{false, 100, 110, 200, 150, 150}}},
      {"delete whole",
       [](Timeline& tl, std::uint64_t) {
         delete_range(tl, {SelectionKind::AllTracks, 0, 0, 400}, true);
         return true;
       },
       {}},
      {"split at 50",
       [](Timeline& tl, std::uint64_t id) { return split_at(tl, 50, true, id); },
       {{true, 0, 10, 50, 150, 50}, {false, 50, 60, 250, 150, 150}}},
      {"split at 250",
       [](Timeline& tl, std::uint64_t) { return split_at(tl, 250, false, 0); },
       {{true, 0, 10, 250, 150, 150}, {false, 250, 260, 50, 50, 150}}},
      {"trim end at 200",
       [](Timeline& tl, std::uint64_t id) { return trim_clip_end_at(tl, 200, true, id, false); },
       {{true, 0, 10, 200, 150, 150}}},
      {"trim end at 100",
       [](Timeline& tl, std::uint64_t id) { return trim_clip_end_at(tl, 100, true, id, false); },
       {{true, 0, 10, 100, 100, 100}}},
      {"trim start at 100",
       [](Timeline& tl, std::uint64_t id) {
         // first reports whether the trim happened; second is a seek position, checked in
         // RippleTrims.
         return trim_clip_start_at(tl, 100, true, id, false).first;
       },
       {{true, 100, 110, 200, 150, 150}}},
      {"trim start at 236 (64 stay)",
       [](Timeline& tl, std::uint64_t id) {
         // 300 - 236 = 64 frames remain, the shortest length RefusedEditsChangeNothing accepts;
         // both fades clamp to 64.
         return trim_clip_start_at(tl, 236, true, id, false).first;
       },
       {{true, 236, 246, 64, 64, 64}}},
  };
  for (const Case& c : cases) {
    Fixture f({{{0, 300}}});
    Clip& clip = f.clip(0, 0);
    clip.source_offset = 10;
    clip.fade_in_frames = 150;
    clip.fade_out_frames = 150;
    const std::uint64_t orig = clip.id;
    const std::uint64_t rev = f.tl.revision;
    // Each case runs on a fresh Fixture, so the counters below measure this single edit.
    ASSERT_TRUE(c.op(f.tl, f.track().id)) << c.what;
    expect_pieces(f.track(), orig, c.want, c.what);
    EXPECT_EQ(f.tl.revision, rev + 1) << c.what;
    EXPECT_TRUE(f.tl.modified);
    EXPECT_EQ(f.tl.undo_stack.size(), 1u) << c.what;
  }
}

TEST(ClipEdit, RefusedEditsChangeNothing) {
  struct Case {
    const char* what;
    std::function<bool(Timeline&, std::uint64_t track_id, std::uint64_t clip_id)> op;
  };
  const std::vector<Case> cases{
      {"split at start", [](Timeline& tl, auto id, auto) { return split_at(tl, 100, true, id); }},
      {"split at end", [](Timeline& tl, auto id, auto) { return split_at(tl, 400, true, id); }},
      {"split other track", [](Timeline& tl, auto, auto) { return split_at(tl, 200, true, 0); }},
      {"trim end to 63",
       [](Timeline& tl, auto id, auto) { return trim_clip_end_at(tl, 163, true, id, false); }},
      {"trim start leaving 63",
       [](Timeline& tl, auto id, auto) {
         return trim_clip_start_at(tl, 337, true, id, false).first;
       }},
      {"move by 0", [](Timeline& tl, auto t, auto c) { return move_clip(tl, t, c, 0); }},
      {"move missing", [](Timeline& tl, auto t, auto c) { return move_clip(tl, t, c + 99, 5); }},
      {"remove missing", [](Timeline& tl, auto t, auto c) { return remove_clip(tl, t + 99, c); }},
      {"duplicate missing",
       [](Timeline& tl, auto t, auto c) { return duplicate_clip(tl, t, c + 99); }},
      {"paste nothing", [](Timeline& tl, auto, auto) { return paste_clipboard(tl, 0, 0, {}); }},
      {"delete empty range",
       [](Timeline& tl, auto, auto) {
         // delete_range returns nothing, so the lambda returns false and the checks below show the
         // empty range changed nothing.
         delete_range(tl, {SelectionKind::AllTracks, 0, 200, 200}, true);
         return false;
       }},
  };
  for (const Case& c : cases) {
    Fixture f({{{100, 300}}});
    const std::vector<Clip> before = f.track().clips;
    EXPECT_FALSE(c.op(f.tl, f.track().id, f.clip(0, 0).id)) << c.what;
    EXPECT_EQ(f.track().clips, before) << c.what;
    // 1 is the Fixture's starting revision: nothing was recorded.
    EXPECT_EQ(f.tl.revision, 1u) << c.what;
    EXPECT_TRUE(f.tl.undo_stack.empty()) << c.what;
  }
  Fixture f({{{100, 300}}});
  EXPECT_TRUE(trim_clip_end_at(f.tl, 164, true, f.track().id, false));
  EXPECT_EQ(f.clip(0, 0).length, 64u);
  Fixture at_zero({{{0, 300}}});
  // A clip already at 0 cannot move left, so the move is refused rather than counted as an edit.
  EXPECT_FALSE(move_clip(at_zero.tl, at_zero.track().id, at_zero.clip(0, 0).id, -10));
}

TEST(ClipEdit, DeleteRangeMovesLaterClipsOnlyWithRipple) {
  for (bool ripple : {false, true}) {
    // Track 0 has clips at 0..50, 120..150 and 300..400; only the middle one lies inside 100..200.
    Fixture f({{{0, 50}, {120, 30}, {300, 100}}, {{350, 10}}});
    f.tl.selection = {SelectionKind::OneTrack, f.track().id, 100, 200};
    delete_range(f.tl, f.tl.selection, ripple);
    ASSERT_EQ(f.track().clips.size(), 2u);  // the inside clip is gone
    // Ripple pulls the clip at 300 left by the 100 deleted frames.
    EXPECT_EQ(f.clip(0, 1).timeline_start, ripple ? 200u : 300u);
    EXPECT_EQ(f.clip(1, 0).timeline_start, 350u);  // other track untouched
    EXPECT_EQ(f.tl.selection.kind, ripple ? SelectionKind::None : SelectionKind::OneTrack);
  }
  // Ripple saturates at 0; an empty stretch still makes an undo step.
  Fixture f({{{0, 50}, {150, 30}}});
  delete_range(f.tl, {SelectionKind::AllTracks, 0, 60, 140}, true);
  // No clip lies inside 60..140, yet the later clip still moves: 150 - 80 = 70.
  EXPECT_EQ(f.clip(0, 1).timeline_start, 70u);
  EXPECT_EQ(f.tl.undo_stack.size(), 1u);
  // Revision 2 is one step past the Fixture's starting revision of 1.
  EXPECT_EQ(f.tl.revision, 2u);
}

TEST(ClipEdit, MoveSaturatesAndCrossfades) {
  Fixture f({{{0, 1000}, {2000, 1000}}});
  const std::uint64_t tid = f.track().id;
  const std::uint64_t b = f.clip(0, 1).id;
  // B moves from 2000 to 500; it overlaps A on 500..1000, and those 500 frames become both fades.
  EXPECT_TRUE(move_clip(f.tl, tid, b, -1500));  // overlaps the last 500 frames of A
  EXPECT_EQ(f.clip(0, 1).timeline_start, 500u);
  EXPECT_EQ(f.clip(0, 0).fade_out_frames, 500u);
  EXPECT_EQ(f.clip(0, 1).fade_in_frames, 500u);
  // Clamped at 0, not refused, because the clip still moves from 500.
  EXPECT_TRUE(move_clip(f.tl, tid, b, -10000));
  EXPECT_EQ(f.clip(0, 1).id, b);  // both at 0: the stable sort keeps A first
  EXPECT_EQ(f.clip(0, 1).timeline_start, 0u);

  // Containment: no fades.
  Fixture g({{{0, 1000}, {2000, 100}}});
  // B moves to 200, covering 200..300 wholly inside A, which counts as containment rather than
  // overlap.
  EXPECT_TRUE(move_clip(g.tl, g.track().id, g.clip(0, 1).id, -1800));
  EXPECT_EQ(g.clip(0, 0).fade_out_frames, 0u);
  EXPECT_EQ(g.clip(0, 1).fade_in_frames, 0u);
  // Switch off: no fades.
  Fixture h({{{0, 1000}, {2000, 1000}}});
  h.tl.auto_crossfade = false;
  EXPECT_TRUE(move_clip(h.tl, h.track().id, h.clip(0, 1).id, -1500));
  EXPECT_EQ(h.clip(0, 0).fade_out_frames, 0u);
}

TEST(ClipEdit, CopyCutPaste) {
  Fixture f({{{0, 300}}, {{100, 300}}});
  f.clip(0, 0).fade_in_frames = 50;
  f.clip(0, 0).fade_out_frames = 50;
  f.clip(1, 0).gain_db = -6.0f;
  f.tl.selection = {SelectionKind::AllTracks, 0, 0, 400};
  const std::uint64_t rev = f.tl.revision;
  auto cb = copy_selection(f.tl);
  ASSERT_TRUE(cb.has_value());
  // Copy does not change the timeline, so revision stays put.
  EXPECT_EQ(f.tl.revision, rev);
  EXPECT_EQ(cb->length, 400u);
  ASSERT_EQ(cb->entries.size(), 2u);
  // track_offset is the track index relative to the first selected track; timeline_start is
  // relative to the selection start.
  EXPECT_EQ(cb->entries[0].track_offset, 0u);
  EXPECT_EQ(cb->entries[0].clip.fade_in_frames, 0u);  // fades not carried
  EXPECT_EQ(cb->entries[0].clip.fade_out_frames, 0u);
  EXPECT_NE(cb->entries[0].clip.id, f.clip(0, 0).id);
  EXPECT_EQ(cb->entries[1].track_offset, 1u);
  EXPECT_EQ(cb->entries[1].clip.timeline_start, 100u);
  EXPECT_EQ(cb->entries[1].clip.gain_db, -6.0f);

  // Partial copy of the second track only: offset 0, relative start.
  f.tl.selection = {SelectionKind::OneTrack, f.track(1).id, 150, 200};
  auto part = copy_selection(f.tl);
  ASSERT_TRUE(part.has_value());
  ASSERT_EQ(part->entries.size(), 1u);
  EXPECT_EQ(part->entries[0].track_offset, 0u);
  EXPECT_EQ(part->entries[0].clip.timeline_start, 0u);
  // The selection starts 50 frames into the clip at 100, so the copy begins 50 frames into the
  // source.
  EXPECT_EQ(part->entries[0].clip.source_offset, 50u);
  EXPECT_EQ(part->entries[0].clip.length, 50u);
  // Nothing selected, or an unknown track: none.
  f.tl.selection = {SelectionKind::OneTrack, 0, 150, 200};
  EXPECT_FALSE(copy_selection(f.tl).has_value());
  f.tl.selection = {SelectionKind::None, 0, 150, 200};
  EXPECT_FALSE(copy_selection(f.tl).has_value());
  EXPECT_FALSE(cut_selection(f.tl).has_value());
  EXPECT_TRUE(f.tl.undo_stack.empty());

  // Cut = copy + ripple delete.
  f.tl.selection = {SelectionKind::AllTracks, 0, 0, 100};
  auto cut = cut_selection(f.tl);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(f.tl.selection.kind, SelectionKind::None);
  EXPECT_EQ(f.clip(0, 0).timeline_start, 0u);
  // Cutting 0..100 leaves 200 frames of the first clip at 0.
  EXPECT_EQ(f.clip(0, 0).length, 200u);
  // The second track's clip starts at 100, so nothing of it is removed; ripple only moves it.
  EXPECT_EQ(f.clip(1, 0).timeline_start, 0u);  // rippled left by 100
}

TEST(ClipEdit, PasteCreatesNumberedTracks) {
  Fixture f({{{0, 300}}});
  AssetHandle a = f.asset;
  Clip c;
  c.asset = a;
  c.name = "p";
  c.length = 100;
  c.fade_in_frames = 7;
  c.id = 1;
  // The offsets 0 and 2 from target track 0 need a third track, so pasting creates tracks 2 and 3.
  std::vector<ClipboardEntry> entries{{0, c}, {2, c}};
  entries[1].clip.timeline_start = 10;
  // Arguments are the paste position 1000 and target track index 0; each entry lands at position +
  // its own start.
  ASSERT_TRUE(paste_clipboard(f.tl, 1000, 0, entries));
  ASSERT_EQ(f.tl.tracks.size(), 3u);
  // New tracks are numbered by position; the color comes from kTrackPalette at the track's index.
  EXPECT_EQ(f.tl.tracks[1].name, "Track 2");
  EXPECT_EQ(f.tl.tracks[2].name, "Track 3");
  EXPECT_EQ(f.tl.tracks[2].color, kTrackPalette[2]);
  EXPECT_TRUE(f.tl.tracks[1].clips.empty());
  ASSERT_EQ(f.tl.tracks[2].clips.size(), 1u);
  EXPECT_EQ(f.tl.tracks[2].clips[0].timeline_start, 1010u);
  // Paste keeps the entry's fades, while copy_selection clears them.
  EXPECT_EQ(f.tl.tracks[2].clips[0].fade_in_frames, 7u);
  EXPECT_NE(f.tl.tracks[2].clips[0].id, 1u);
  EXPECT_EQ(f.track().clips.size(), 2u);
  EXPECT_EQ(f.tl.undo_stack.size(), 1u);
  EXPECT_EQ(f.tl.revision, 2u);
  // Pasting again gives fresh ids again; an absurd target is refused.
  ASSERT_TRUE(paste_clipboard(f.tl, 1000, 0, entries));
  EXPECT_NE(f.tl.tracks[2].clips[0].id, f.tl.tracks[2].clips[1].id);
  // The target index is beyond any track that could be created, so the paste is refused and no
  // track is added.
  EXPECT_FALSE(paste_clipboard(f.tl, 0, UINT64_MAX - 1, entries));
  EXPECT_EQ(f.tl.tracks.size(), 3u);
}

TEST(ClipEdit, DuplicateAndRemove) {
  Fixture f({{{100, 300}}});
  const std::uint64_t tid = f.track().id;
  const std::uint64_t cid = f.clip(0, 0).id;
  f.clip(0, 0).fade_in_frames = 20;
  ASSERT_TRUE(duplicate_clip(f.tl, tid, cid));
  ASSERT_EQ(f.track().clips.size(), 2u);
  // The copy is placed right after the original, which ends at 100 + 300 = 400.
  EXPECT_EQ(f.clip(0, 1).timeline_start, 400u);
  EXPECT_EQ(f.clip(0, 1).fade_in_frames, 20u);
  EXPECT_NE(f.clip(0, 1).id, cid);
  ASSERT_TRUE(remove_clip(f.tl, tid, cid));
  ASSERT_EQ(f.track().clips.size(), 1u);
  EXPECT_EQ(f.clip(0, 0).timeline_start, 400u);
  // Duplicate and remove each count as one undo step.
  EXPECT_EQ(f.tl.undo_stack.size(), 2u);
}

TEST(ClipEdit, RippleTrims) {
  Fixture f({{{0, 1000}, {1000, 100}, {2000, 100}}});
  const std::uint64_t tid = f.track().id;
  // The clip is shortened by 200, and ripple pulls every later clip left by the same 200.
  ASSERT_TRUE(trim_clip_end_at(f.tl, 800, true, tid, true));
  EXPECT_EQ(f.clip(0, 0).length, 800u);
  EXPECT_EQ(f.clip(0, 1).timeline_start, 800u);
  EXPECT_EQ(f.clip(0, 2).timeline_start, 1800u);

  Fixture g({{{500, 1000}, {1500, 100}}});
  auto [ok, seek] = trim_clip_start_at(g.tl, 700, true, g.track().id, true);
  ASSERT_TRUE(ok);
  // With ripple the clip stays at 500 and its source offset becomes 700 - 500 = 200; the seek
  // returned is the clip's start.
  EXPECT_EQ(seek, 500u);
  EXPECT_EQ(g.clip(0, 0).timeline_start, 500u);
  EXPECT_EQ(g.clip(0, 0).source_offset, 200u);
  EXPECT_EQ(g.clip(0, 0).length, 800u);
  EXPECT_EQ(g.clip(0, 1).timeline_start, 1300u);
  // Without ripple the clip starts at the trim point and the seek follows it.
  auto [ok2, seek2] = trim_clip_start_at(g.tl, 600, true, g.track().id, false);
  ASSERT_TRUE(ok2);
  EXPECT_EQ(seek2, 600u);
  EXPECT_EQ(g.clip(0, 0).timeline_start, 600u);
}

TEST(ClipEdit, TrimAcrossTracksRunsTheCrossfadePassEverywhere) {
  // Track 2 already overlaps but has no clip at the position: the pass still
  // runs on it when the trim works on every track.
  Fixture f({{{0, 1000}}, {{0, 600}, {400, 600}}});
  // The second track's clips overlap on 400..600, 200 frames, which become the fade out and fade
  // in checked below.
  ASSERT_TRUE(trim_clip_end_at(f.tl, 900, false, 0, false));
  EXPECT_EQ(f.clip(0, 0).length, 900u);
  EXPECT_EQ(f.clip(1, 0).fade_out_frames, 200u);
  EXPECT_EQ(f.clip(1, 1).fade_in_frames, 200u);
}

TEST(ClipEdit, FadeAt) {
  Fixture f({{{1000, 48000}, {49000, 100}}});
  const std::uint64_t tid = f.track().id;
  // Inside: the distance from the edge.
  EXPECT_EQ(set_clip_fade_at(f.tl, 1480, true, tid, true), 480.0 / 48000.0);
  EXPECT_EQ(f.clip(0, 0).fade_in_frames, 480u);
  // At the start edge with a fade present: removed; again: default length.
  EXPECT_EQ(set_clip_fade_at(f.tl, 1000, true, tid, true), 0.0);
  EXPECT_EQ(f.clip(0, 0).fade_in_frames, 0u);
  // The default 12000 frames is a quarter second at 48000 Hz.
  EXPECT_EQ(set_clip_fade_at(f.tl, 1000, true, tid, true), 0.25);
  EXPECT_EQ(f.clip(0, 0).fade_in_frames, 12000u);
  // Fade-out limited by the room the fade-in leaves.
  f.clip(0, 0).fade_in_frames = 47000;
  // The distance to the end is 47000 frames, but a 47000-frame fade-in leaves only 1000 for the
  // fade-out.
  EXPECT_EQ(set_clip_fade_at(f.tl, 2000, true, tid, false), 1000.0 / 48000.0);
  // At 49000 the first clip in list order (ending there) is hit.
  f.clip(0, 0).fade_out_frames = 0;
  ASSERT_TRUE(set_clip_fade_at(f.tl, 49000, true, tid, false).has_value());
  EXPECT_EQ(f.clip(0, 0).fade_out_frames, 500u);  // min(12000, 1000 / 2)
  EXPECT_EQ(f.clip(0, 1).fade_out_frames, 0u);
  // Nowhere near a clip.
  EXPECT_EQ(set_clip_fade_at(f.tl, 90000, true, tid, false), std::nullopt);
  // No room left: at least one frame only while the other fade fits.
  Fixture g({{{0, 100}}});
  g.clip(0, 0).fade_out_frames = 100;
  // A 100-frame fade-out fills the clip, so no fade-in frame fits and zero seconds come back.
  EXPECT_EQ(set_clip_fade_at(g.tl, 0, false, 0, true), 0.0);
  g.clip(0, 0).fade_out_frames = 99;
  EXPECT_EQ(set_clip_fade_at(g.tl, 0, false, 0, true), 1.0 / 48000.0);
  // Low rates use 64 frames.
  Fixture h({{{0, 1000}}});
  h.tl.sample_rate = 200;
  // A quarter second at 200 Hz would be 50 frames, yet 64 are set.
  EXPECT_EQ(set_clip_fade_at(h.tl, 0, false, 0, true), 64.0 / 200.0);
}

TEST(ClipEdit, SplitSnapsToZeroCrossingWhenOn) {
  std::vector<float> v(1000, 0.5f);
  for (std::size_t i = 600; i < 1000; ++i) {
    v[i] = -0.5f;
  }
  // The only sign change is between frames 599 and 600.
  auto a = write_sample_cache("z", 48000, v, v);
  ASSERT_TRUE(a.has_value());
  Timeline tl = new_project();
  add_track(tl, *a, 0);
  // new_project has snapping on, so a split asked for at 500 lands at 600, the zero crossing,
  // giving a 600-frame first piece.
  ASSERT_TRUE(split_at(tl, 500, false, 0));
  EXPECT_EQ(tl.tracks[0].clips[0].length, 600u);
}

}  // namespace
}  // namespace vorlane::model
