/*
 * Tests the project timeline: its defaults, the id counter, undo and redo with a history of 80
 * steps, cancelled undo steps, which fields undo restores, and how long assets stay alive. It also
 * covers cloning, the stable clip sort, the loop commands, and adding tracks and automation
 * points. Each edit follows the same order: push_undo_snapshot, then the change, then mark_edited.
 * The tests check both stacks and the revision counter after each of these calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "model/timeline.hpp"
#include "model/tracks.hpp"
#include "support/test_env.hpp"

namespace vorlane::model {
namespace {

// Builds a stereo cache asset at 48000 Hz whose two channels hold the same 0.5 samples.
AssetHandle tiny_asset(const char* name = "a", std::size_t frames = 4) {
  std::vector<float> l(frames, 0.5f);
  auto a = write_sample_cache(name, 48000, l, l);
  EXPECT_TRUE(a.has_value());
  return *a;
}

TEST(Timeline, NewProjectDefaults) {
  Timeline tl = new_project();
  EXPECT_EQ(tl.name, "Untitled Project");
  EXPECT_EQ(tl.sample_rate, 48000u);
  EXPECT_EQ(tl.revision, 1u);
  EXPECT_FALSE(tl.modified);
  EXPECT_TRUE(tl.auto_crossfade);
  EXPECT_TRUE(tl.snap_zero_crossing);
  EXPECT_FALSE(tl.loop_enabled);
  EXPECT_EQ(tl.selection.kind, SelectionKind::None);
  EXPECT_EQ(tl.master_fx, dsp::MasterBusConfig{});
  // On a new project, undo and redo have nothing to do and leave the revision and modified flag as
  // they were. A sample rate of 100 comes back as 8000.
  EXPECT_FALSE(undo(tl));
  EXPECT_FALSE(redo(tl));
  EXPECT_EQ(tl.revision, 1u);
  EXPECT_FALSE(tl.modified);
  EXPECT_EQ(new_project(44100).sample_rate, 44100u);
  EXPECT_EQ(new_project(100).sample_rate, 8000u);
}

TEST(Timeline, IdsAreTakenInOrderAndRaisedByLoading) {
  const std::uint64_t a = next_id();
  const std::uint64_t b = next_id();
  EXPECT_EQ(b, a + 1);
  // Raising to b + 100 makes the next id b + 101. Raising to 5 afterwards changes nothing, and
  // peek_next_id does not take an id.
  raise_next_id(b + 100);
  EXPECT_EQ(next_id(), b + 101);
  raise_next_id(5);  // never lowers
  EXPECT_EQ(peek_next_id(), b + 102);
}

// Edit i sets the master gain to i, the way every edit goes.
void edit(Timeline& tl, int i) {
  // The snapshot is taken before the change, so undoing edit i restores gain i - 1.
  push_undo_snapshot(tl);
  tl.master_gain_db = static_cast<float>(i);
  tl.mark_edited();
}

TEST(Timeline, UndoKeepsEightySteps) {
  Timeline tl = new_project();
  for (int i = 1; i <= 85; ++i) {
    // 85 edits keep only the last 80 snapshots. After 80 undos the gain is 5, the state before
    // edit 6.
    edit(tl, i);
  }
  EXPECT_EQ(tl.undo_stack.size(), 80u);
  for (int i = 0; i < 80; ++i) {
    ASSERT_TRUE(undo(tl));
    EXPECT_LE(tl.undo_stack.size() + tl.redo_stack.size(), 80u);
  }
  EXPECT_EQ(tl.master_gain_db, 5.0f);
  EXPECT_FALSE(undo(tl));
  // Every edit and every undo raises the revision once: 1 + 85 + 80.
  EXPECT_EQ(tl.revision, 1u + 85u + 80u);
  ASSERT_TRUE(redo(tl));
  EXPECT_EQ(tl.master_gain_db, 6.0f);
  edit(tl, 100);  // an edit after undo empties the redo stack
  EXPECT_TRUE(tl.redo_stack.empty());
  EXPECT_FALSE(redo(tl));
}

/// The master gains of a history's steps, oldest first: which steps it holds.
std::vector<float> step_gains(const std::vector<UndoSnapshot>& stack) {
  std::vector<float> out;
  for (const UndoSnapshot& s : stack) {
    out.push_back(s.master_gain_db);
  }
  return out;
}

TEST(Timeline, ACancelledUndoStepLeavesBothHistoriesAsTheyWere) {
  struct Case {
    int edits;
    int undos;
  };
  // At the limit (the push drops the oldest step), with a redo history (the
  // push clears it), and both.
  for (const Case c : {Case{85, 0}, Case{80, 3}, Case{4, 2}, Case{0, 0}}) {
    Timeline tl = new_project();
    for (int i = 1; i <= c.edits; ++i) {
      edit(tl, i);
    }
    for (int i = 0; i < c.undos; ++i) {
      ASSERT_TRUE(undo(tl));
    }
    const std::vector<float> undo_before = step_gains(tl.undo_stack);
    const std::vector<float> redo_before = step_gains(tl.redo_stack);
    const float gain = tl.master_gain_db;
    const Selection selection = tl.selection;

    PendingUndoStep step = begin_undo_step(tl);
    // Beginning the step empties the redo stack at once, and cancelling restores it, along with
    // the gain and the selection changed after it began.
    EXPECT_TRUE(tl.redo_stack.empty());
    tl.master_gain_db = -50.0f;  // the edit's first changes, then it fails
    tl.selection = {SelectionKind::AllTracks, 0, 1, 2};
    cancel_undo_step(tl, std::move(step));
    EXPECT_EQ(step_gains(tl.undo_stack), undo_before) << c.edits << "/" << c.undos;
    EXPECT_EQ(step_gains(tl.redo_stack), redo_before) << c.edits << "/" << c.undos;
    EXPECT_EQ(tl.master_gain_db, gain);
    EXPECT_EQ(tl.selection, selection);
  }
}

TEST(Timeline, UndoRestoresOnlyTheUndoableFields) {
  Timeline tl = new_project();
  const std::uint64_t id = add_default_track(tl, "Mic 1");
  tl.markers.push_back({"m", next_id(), 10, 0});
  tl.selection = {SelectionKind::OneTrack, id, 5, 9};
  const std::vector<Track> tracks = tl.tracks;
  push_undo_snapshot(tl);
  tl.tracks.clear();
  tl.markers.clear();
  tl.selection = {};
  tl.master_fx.mono_monitor = true;
  tl.name = "renamed";
  tl.sample_rate = 44100;
  tl.loop_range = LoopRange{1, 2};
  tl.auto_crossfade = false;
  tl.noise_profile = std::make_shared<const dsp::NoiseProfile>();
  tl.modified = false;
  const std::uint64_t rev = tl.revision;
  // Undo brings back the tracks, markers, selection and master effects. The name, sample rate,
  // loop range, auto-crossfade flag and noise profile keep their new values, and the undo still
  // raises the revision and sets modified.
  ASSERT_TRUE(undo(tl));
  EXPECT_EQ(tl.tracks, tracks);
  EXPECT_EQ(tl.markers.size(), 1u);
  EXPECT_EQ(tl.selection.start, 5u);
  EXPECT_FALSE(tl.master_fx.mono_monitor);
  EXPECT_EQ(tl.name, "renamed");
  EXPECT_EQ(tl.sample_rate, 44100u);
  EXPECT_EQ(tl.loop_range, (LoopRange{1, 2}));
  EXPECT_FALSE(tl.auto_crossfade);
  EXPECT_NE(tl.noise_profile, nullptr);
  EXPECT_EQ(tl.revision, rev + 1);
  EXPECT_TRUE(tl.modified);
  ASSERT_TRUE(redo(tl));
  EXPECT_TRUE(tl.tracks.empty());
  EXPECT_TRUE(tl.master_fx.mono_monitor);
  EXPECT_EQ(tl.revision, rev + 2);
}

TEST(Timeline, TrimmedSnapshotReleasesItsAsset) {
  Timeline tl = new_project();
  add_track(tl, tiny_asset(), 0);
  EXPECT_EQ(test::count_sf32(), 1u);
  // add_track already pushed the snapshot from before the asset, so this is the second one.
  push_undo_snapshot(tl);  // snapshot 2 holds the asset
  tl.tracks.clear();       // the asset now lives only in the undo history
  EXPECT_EQ(test::count_sf32(), 1u);
  for (int i = 0; i < 79; ++i) {
    // Together with the two snapshots, 79 edits exceed the 80-step limit by one, which drops only
    // the first, asset-free snapshot.
    edit(tl, i);
    ASSERT_EQ(test::count_sf32(), 1u) << i;
  }
  edit(tl, 79);  // trims the second snapshot, its last holder
  EXPECT_EQ(test::count_sf32(), 0u);
}

TEST(Timeline, CloneIsIndependentAndSharesAssets) {
  Timeline tl = new_project();
  add_track(tl, tiny_asset(), 0);
  // The clone copies the tracks and clips deeply, but its asset handles compare equal to the
  // original's. It also carries the undo history and the revision.
  Timeline job = clone_timeline(tl);
  tl.tracks[0].clips[0].timeline_start = 500;
  tl.tracks[0].name = "x";
  EXPECT_EQ(job.tracks[0].clips[0].timeline_start, 0u);
  EXPECT_EQ(job.tracks[0].clips[0].asset, tl.tracks[0].clips[0].asset);
  EXPECT_EQ(job.undo_stack.size(), 1u);
  EXPECT_EQ(job.revision, tl.revision);
}

TEST(Timeline, SortIsStable) {
  for (std::size_t n : {5u, 50u}) {
    std::vector<Clip> clips;
    for (std::size_t i = 0; i < n; ++i) {
      Clip c;
      c.id = i;
      // (n - i) / 3 falls in runs of equal values, and ids rise within each run, so ties must keep
      // their input order.
      c.timeline_start = (n - i) / 3;  // descending with ties
      clips.push_back(c);
    }
    sort_clips_small(clips);
    for (std::size_t i = 1; i < n; ++i) {
      ASSERT_LE(clips[i - 1].timeline_start, clips[i].timeline_start);
      if (clips[i - 1].timeline_start == clips[i].timeline_start) {
        EXPECT_LT(clips[i - 1].id, clips[i].id);
      }
    }
  }
}

TEST(Timeline, LoopCommands) {
  // keep_selection_loop_range: the range follows a selection that counts,
  // each change raising the revision once and never setting modified.
  struct Step {
    Selection selection;
    std::optional<LoopRange> range;  // selection_loop_range afterwards
    std::uint64_t revision;          // afterwards
  };
  // The revision rises only when selection_loop_range actually changes. An empty or reversed
  // selection, or one of kind None, gives no range.
  const Step steps[] = {
      {{SelectionKind::AllTracks, 0, 100, 200}, LoopRange{100, 200}, 2},
      {{SelectionKind::AllTracks, 0, 100, 200}, LoopRange{100, 200}, 2},  // unchanged
      {{SelectionKind::OneTrack, 7, 100, 300}, LoopRange{100, 300}, 3},
      {{SelectionKind::OneTrack, 7, 300, 300}, std::nullopt, 4},  // empty
      {{SelectionKind::OneTrack, 7, 300, 300}, std::nullopt, 4},
      {{SelectionKind::AllTracks, 0, 500, 400}, std::nullopt, 4},  // reversed
      {{SelectionKind::None, 0, 0, 900}, std::nullopt, 4},         // None never counts
      {{SelectionKind::AllTracks, 0, 0, 1}, LoopRange{0, 1}, 5},
      {{SelectionKind::None, 0, 0, 1}, std::nullopt, 6},
  };
  Timeline tl = new_project();
  for (const Step& s : steps) {
    tl.selection = s.selection;
    keep_selection_loop_range(tl);
    EXPECT_EQ(tl.selection_loop_range, s.range);
    EXPECT_EQ(tl.revision, s.revision);
  }
  EXPECT_FALSE(tl.modified);
  EXPECT_FALSE(tl.loop_range);
  EXPECT_FALSE(tl.loop_enabled);

  // loop_to_selection: only with a selection that counts.
  tl.selection = {SelectionKind::None, 0, 10, 20};
  // With a None selection, nothing changes, not even the revision.
  EXPECT_FALSE(loop_to_selection(tl));
  EXPECT_EQ(tl.revision, 6u);
  EXPECT_FALSE(tl.modified);
  tl.selection = {SelectionKind::OneTrack, 3, 10, 20};
  EXPECT_TRUE(loop_to_selection(tl));
  EXPECT_EQ(tl.loop_range, LoopRange(10, 20));
  EXPECT_TRUE(tl.loop_enabled);
  EXPECT_EQ(tl.revision, 7u);
  EXPECT_TRUE(tl.modified);

  // toggle_loop flips the switch as an edit.
  tl.modified = false;
  // Each toggle counts as an edit, taking the revision from 7 to 9, but pushes no undo snapshot.
  toggle_loop(tl);
  EXPECT_FALSE(tl.loop_enabled);
  toggle_loop(tl);
  EXPECT_TRUE(tl.loop_enabled);
  EXPECT_EQ(tl.revision, 9u);
  EXPECT_TRUE(tl.modified);
  EXPECT_EQ(tl.loop_range, LoopRange(10, 20));  // left as it was
  // None of them is undoable.
  EXPECT_TRUE(tl.undo_stack.empty());
}

TEST(Tracks, AddTrackForAnAsset) {
  Timeline tl = new_project();
  AssetHandle a = tiny_asset("Voice", 48000);
  // The track takes id, and its clip takes id + 1. The clip spans 48000 frames from 96000, so it
  // ends at 144000. The name comes from the asset, and one snapshot is pushed.
  const std::uint64_t id = add_track(tl, a, 96000);
  ASSERT_EQ(tl.tracks.size(), 1u);
  const Track& t = tl.tracks[0];
  EXPECT_EQ(t.id, id);
  EXPECT_EQ(t.name, "Voice");
  EXPECT_EQ(t.color, (Rgb{66, 165, 245}));
  EXPECT_EQ(t.height, 136.0f);
  EXPECT_EQ(t.view_mode, TrackViewMode::Waveform);
  EXPECT_EQ(t.fx, dsp::TrackFxConfig{});
  ASSERT_EQ(t.clips.size(), 1u);
  EXPECT_EQ(t.clips[0].id, id + 1);
  EXPECT_EQ(t.clips[0].name, "Voice");
  EXPECT_EQ(t.clips[0].timeline_start, 96000u);
  EXPECT_EQ(t.clips[0].end(), 144000u);
  EXPECT_EQ(t.clips[0].source_offset, 0u);
  EXPECT_EQ(tl.revision, 2u);
  EXPECT_TRUE(tl.modified);
  EXPECT_EQ(tl.undo_stack.size(), 1u);
}

TEST(Tracks, PaletteWrapsAfterEight) {
  Timeline tl = new_project();
  // Nine adds give nine revisions after the first and nine snapshots, and the ninth track's color
  // wraps back to the first palette entry.
  for (int i = 0; i < 9; ++i) {
    add_default_track(tl, "T");
  }
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(tl.tracks[i].color, kTrackPalette[i % 8]);
    EXPECT_TRUE(tl.tracks[i].clips.empty());
  }
  EXPECT_EQ(tl.tracks[8].color, (Rgb{66, 165, 245}));
  EXPECT_EQ(tl.tracks[1].color, (Rgb{102, 187, 106}));
  EXPECT_EQ(tl.tracks[7].color, (Rgb{156, 204, 101}));
  EXPECT_EQ(tl.revision, 10u);
  EXPECT_EQ(tl.undo_stack.size(), 9u);
}

TEST(Tracks, AutomationPointsClampAndReplace) {
  Track t;
  // The return value is the point's index in frame order. Gains are clamped to the range -60 to
  // +12 dB, a repeated frame replaces its point, and NaN is stored as -60.
  EXPECT_EQ(set_automation_point(t, 100, -80.0f), 0u);
  EXPECT_EQ(t.volume_automation[0].gain_db, -60.0f);
  EXPECT_EQ(set_automation_point(t, 50, 20.0f), 0u);
  EXPECT_EQ(t.volume_automation[0].gain_db, 12.0f);
  EXPECT_EQ(set_automation_point(t, 100, -3.0f), 1u);
  EXPECT_EQ(t.volume_automation.size(), 2u);
  EXPECT_EQ(t.volume_automation[1].gain_db, -3.0f);
  EXPECT_EQ(set_automation_point(t, 75, NAN), 1u);
  EXPECT_EQ(t.volume_automation[1].gain_db, -60.0f);  // never stores NaN
}

}  // namespace
}  // namespace vorlane::model
