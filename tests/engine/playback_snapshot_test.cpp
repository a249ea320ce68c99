/*
 * Checks build_playback_snapshot and AudioEngine::update_project. The snapshot copies the audible
 * parts of a Timeline, including tracks, master effects, loop ranges, gain and revision, while
 * sharing assets by handle. update_project publishes a new snapshot through the block's
 * SnapshotLock only when the project's revision differs from the published one, and it drops
 * plugin instances whose slots left the project. The helpers build assets, clips, tracks and slots
 * with fresh ids from model::next_id. add_block gives an engine an output block without stream or
 * mixer, so publishing shows up in snapshot_lock->current().
 */
#include "engine/playback_snapshot.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/audio_engine.hpp"
#include "engine/snapshot_lock.hpp"
#include "model/asset.hpp"
#include "model/timeline.hpp"
#include "support/test_env.hpp"

namespace vorlane::engine {
namespace {

// The largest frame value, used to show that end_frame saturates instead of wrapping.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Writes a cached stereo asset with left at 0.25 and right at -0.25. Each call adds one cache
// file, counted by test::count_sf32. On failure the test fails and nullptr is returned.
model::AssetHandle make_asset(std::size_t frames = 64) {
  const std::vector<float> left(frames, 0.25f);
  const std::vector<float> right(frames, -0.25f);
  auto asset = model::write_sample_cache("tone", 48000, left, right);
  EXPECT_TRUE(asset.has_value());
  return asset ? *asset : nullptr;
}

// Every clip gets its own id; fields not set keep their defaults.
model::Clip make_clip(model::AssetHandle asset, std::uint64_t start, std::uint64_t length,
                      bool muted = false) {
  model::Clip c;
  c.name = "clip";
  c.asset = std::move(asset);
  c.id = model::next_id();
  c.timeline_start = start;
  c.length = length;
  c.muted = muted;
  return c;
}

model::Track make_track(std::string name) {
  model::Track t;
  t.id = model::next_id();
  t.name = std::move(name);
  return t;
}

// The registry keys its instances on the slot's id, so each slot needs a fresh one.
dsp::AuPluginSlot make_slot() {
  dsp::AuPluginSlot slot;
  slot.id = model::next_id();
  slot.name = "Plug";
  slot.enabled = true;
  return slot;
}

TEST(PlaybackSnapshot, CopiesWhatIsHeard) {
  model::Timeline tl = model::new_project();
  const model::AssetHandle asset = make_asset();
  tl.name = "Not copied";
  tl.sample_rate = 44100;
  tl.master_gain_db = -3.5f;
  tl.master_fx.mono_monitor = true;
  tl.master_fx.au_plugins.push_back(make_slot());
  tl.loop_enabled = true;
  tl.loop_range = model::LoopRange{100, 900};
  tl.selection_loop_range = model::LoopRange{10, 20};
  tl.noise_profile = std::make_shared<const dsp::NoiseProfile>(dsp::NoiseProfile{2048, 44100, {}});
  tl.revision = 17;
  model::Track a = make_track("A");
  a.muted = true;
  a.pan = 0.5f;
  a.fx.compressor.enabled = true;
  a.fx.au_plugins.push_back(make_slot());
  a.volume_automation.push_back({5, -6.0f});
  a.clips.push_back(make_clip(asset, 0, 1000, /*muted=*/true));
  model::Track b = make_track("B");
  b.clips.push_back(make_clip(asset, 500, 250));
  tl.tracks = {a, b};

  // Counting references before the build shows that the two clips hold the asset by handle:
  // exactly two more references, no copy of the audio.
  const long refs_before = asset.use_count();
  const PlaybackSnapshot s = build_playback_snapshot(tl);
  EXPECT_EQ(s.loop_range, (model::LoopRange{100, 900}));
  // A selection becomes an active flag plus bounds.
  EXPECT_EQ(s.selection_loop_range, (SelectionLoopRange{true, 10, 20}));
  ASSERT_EQ(s.tracks.size(), 2u);
  EXPECT_EQ(s.tracks[0], tl.tracks[0]);
  EXPECT_EQ(s.tracks[1], tl.tracks[1]);
  EXPECT_EQ(s.master_fx, tl.master_fx);
  // end_frame is the furthest clip end over all tracks, mute ignored. Clip A spans 0 to 1000 and
  // clip B 500 to 750, so the result is 1000.
  EXPECT_EQ(s.end_frame, 1000u);  // the muted clip of the muted track counts
  EXPECT_EQ(s.noise_profile, tl.noise_profile);
  EXPECT_EQ(s.revision, 17u);
  EXPECT_EQ(s.sample_rate, 44100u);
  EXPECT_EQ(s.master_gain_db, -3.5f);
  EXPECT_TRUE(s.loop_enabled);
  // Audio is shared, not copied: one more reference per clip.
  EXPECT_EQ(asset.use_count(), refs_before + 2);
  EXPECT_EQ(s.tracks[1].clips[0].asset.get(), asset.get());

  // Later edits of the project do not reach the snapshot.
  tl.tracks[0].name = "changed";
  tl.tracks[0].clips.clear();
  tl.master_fx.au_plugins.clear();
  EXPECT_EQ(s.tracks[0].name, "A");
  EXPECT_EQ(s.tracks[0].clips.size(), 1u);
  EXPECT_EQ(s.master_fx.au_plugins.size(), 1u);
}

TEST(PlaybackSnapshot, SelectionLoopRangeAndEndFrame) {
  const model::AssetHandle asset = make_asset();
  struct Case {
    std::optional<model::LoopRange> selection;
    SelectionLoopRange expected;
  };
  // A selection loop is active only when start is below end. An equal or reversed range becomes
  // {false, 0, 0}.
  const Case ranges[] = {
      {std::nullopt, {false, 0, 0}},
      {model::LoopRange{10, 11}, {true, 10, 11}},
      {model::LoopRange{30, 30}, {false, 0, 0}},  // start equals end: inactive
      {model::LoopRange{40, 20}, {false, 0, 0}},
  };
  for (const Case& c : ranges) {
    model::Timeline tl = model::new_project();
    tl.selection_loop_range = c.selection;
    EXPECT_EQ(build_playback_snapshot(tl).selection_loop_range, c.expected);
  }

  struct EndCase {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> clips;  // start, length
    std::uint64_t end;
  };
  // end_frame is the maximum of start + length, and 0 with no clips or only empty ones. kMax - 10
  // + 100 would wrap, so the result stays at kMax.
  const EndCase ends[] = {
      {{}, 0},
      {{{0, 0}}, 0},
      {{{10, 5}, {0, 12}}, 15},
      {{{kMax - 10, 100}}, kMax},  // overflow saturates
      {{{kMax, 1}, {5, 5}}, kMax},
  };
  for (const EndCase& c : ends) {
    model::Timeline tl = model::new_project();
    tl.tracks.push_back(make_track("T"));
    tl.tracks.push_back(make_track("U"));  // a track without clips
    for (const auto& [start, length] : c.clips) {
      tl.tracks[0].clips.push_back(make_clip(asset, start, length));
    }
    EXPECT_EQ(build_playback_snapshot(tl).end_frame, c.end);
  }
}

// An engine whose output block was made directly, as `start_engine` does,
// but without a stream or a mixer.
void add_block(AudioEngine& engine, const model::Timeline& project) {
  OutputBlock block;
  block.shared = std::make_shared<EngineShared>();
  block.snapshot_lock = std::make_shared<SnapshotLock>(
      std::make_shared<const PlaybackSnapshot>(build_playback_snapshot(project)));
  // Same registry as the engine, as open_output sets it, so pruning in update_project reaches the
  // instances this block plays.
  block.registry = engine.registry;
  // Matches the project, so an update with the same revision publishes nothing.
  block.published_revision = project.revision;
  engine.output = std::move(block);
}

TEST(UpdateProject, PublishesOnlyOnANewRevision) {
  model::Timeline tl = model::new_project();
  AudioEngine engine;
  add_block(engine, tl);
  const auto first = engine.output->snapshot_lock->current();
  ASSERT_NE(first, nullptr);

  // Renaming without mark_edited leaves the revision unchanged, so current() stays the same
  // pointer.
  engine.update_project(tl);
  tl.name = "Renamed without a revision";
  engine.update_project(tl);
  EXPECT_EQ(engine.output->snapshot_lock->current(), first);

  tl.tracks.push_back(make_track("T"));
  // mark_edited changes the revision, so the next update builds and swaps in a new snapshot.
  tl.mark_edited();
  engine.update_project(tl);
  const auto second = engine.output->snapshot_lock->current();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->revision, tl.revision);
  EXPECT_EQ(second->tracks.size(), 1u);
  EXPECT_EQ(engine.output->published_revision, tl.revision);
  engine.update_project(tl);
  EXPECT_EQ(engine.output->snapshot_lock->current(), second);

  // A lower revision (a project replaced by a loaded one) is published too:
  // any difference counts.
  model::Timeline loaded = model::new_project();
  // The loaded project's revision is 1, below the published one. It is still published because any
  // difference in revision counts.
  engine.update_project(loaded);
  EXPECT_EQ(engine.output->snapshot_lock->current()->revision, 1u);
}

// Without a block, update_project builds nothing. add_block later snapshots the project as it is
// at that moment.
TEST(UpdateProject, NothingIsBuiltWithoutAnOutputBlock) {
  model::Timeline tl = model::new_project();
  AudioEngine engine;
  tl.mark_edited();
  engine.update_project(tl);
  EXPECT_FALSE(engine.output.has_value());
  // Once a block exists it starts from the project of that moment.
  tl.tracks.push_back(make_track("late"));
  tl.mark_edited();
  add_block(engine, tl);
  EXPECT_EQ(engine.output->snapshot_lock->current()->tracks.size(), 1u);
  EXPECT_EQ(engine.output->published_revision, tl.revision);
}

TEST(UpdateProject, AssetOutlivesTheEditWhileTheMixerHoldsTheOldSnapshot) {
  const std::size_t before = test::count_sf32();
  model::Timeline tl = model::new_project();
  tl.tracks.push_back(make_track("T"));
  tl.tracks[0].clips.push_back(make_clip(make_asset(), 0, 64));
  EXPECT_EQ(test::count_sf32(), before + 1);

  AudioEngine engine;
  add_block(engine, tl);
  // The mixer takes its reference for a fill cycle.
  std::shared_ptr<const PlaybackSnapshot> held = engine.output->snapshot_lock->current();

  tl.tracks[0].clips.clear();  // the last clip of the asset goes
  tl.mark_edited();
  engine.update_project(tl);
  // The cache file survives the edit because the held snapshot still references the asset.
  EXPECT_EQ(test::count_sf32(), before + 1);  // still played by the mixer
  held.reset();                               // end of the fill cycle
  // The mixer's drop never releases the asset: its cache file is deleted
  // by the UI thread, at its next hand-over of the project.
  EXPECT_EQ(test::count_sf32(), before + 1);
  // The same revision again, yet this call frees the asset. Its last reference is released here on
  // the calling thread, not when the mixer dropped its copy.
  engine.update_project(tl);
  EXPECT_EQ(test::count_sf32(), before);
}

// A host that hands out instances, so pruning has something to drop.
class InstanceHost final : public plugins::PluginHost {
 public:
  // Returns a new default instance for every slot and never fails, so each slot the registry is
  // asked about gets an instance to count.
  std::expected<std::shared_ptr<plugins::AuInstance>, plugins::AuHostError> create_instance(
      const dsp::AuPluginSlot&) override {
    return std::make_shared<plugins::AuInstance>();
  }
  // Accepts any state and does nothing.
  std::expected<void, plugins::AuHostError> restore_state(plugins::AuInstance&,
                                                          std::span<const std::byte>) override {
    return {};
  }
};

// Pruning happens with or without an output block. project_plugin_slot_ids lists track slots in
// track order, then the master slots.
TEST(UpdateProject, RemovedSlotsLeaveTheRegistryWithOrWithoutOutput) {
  for (const bool with_block : {false, true}) {
    auto registry = std::make_shared<plugins::AuInstanceRegistry>(std::make_shared<InstanceHost>());
    AudioEngine engine(registry);
    model::Timeline tl = model::new_project();
    model::Track a = make_track("A");
    a.fx.au_plugins.push_back(make_slot());
    model::Track b = make_track("B");
    b.fx.au_plugins.push_back(make_slot());
    tl.tracks = {a, b};
    tl.master_fx.au_plugins.push_back(make_slot());
    if (with_block) {
      add_block(engine, tl);
    }
    for (const auto* slot :
         {&a.fx.au_plugins[0], &b.fx.au_plugins[0], &tl.master_fx.au_plugins[0]}) {
      ASSERT_NE(registry->get_or_create_instance(*slot), nullptr);
    }
    EXPECT_EQ(project_plugin_slot_ids(tl),
              (std::vector<std::uint64_t>{a.fx.au_plugins[0].id, b.fx.au_plugins[0].id,
                                          tl.master_fx.au_plugins[0].id}));

    // The set of slots is unchanged, so all three instances stay.
    engine.update_project(tl);  // nothing left the project
    EXPECT_EQ(registry->instance_count(), 3u);

    // Erasing track A removes only its slot, so the next update drops only that instance.
    tl.tracks.erase(tl.tracks.begin());  // track A and its slot go
    tl.mark_edited();
    engine.update_project(tl);
    EXPECT_EQ(registry->instance_count(), 2u) << with_block;
    EXPECT_EQ(registry->get_instance(a.fx.au_plugins[0].id), nullptr);
    EXPECT_NE(registry->get_instance(b.fx.au_plugins[0].id), nullptr);
  }
}

}  // namespace
}  // namespace vorlane::engine
