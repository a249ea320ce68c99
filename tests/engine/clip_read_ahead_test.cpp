// Read-ahead of clip audio: which asset frames play in the next seconds, and
// when the thread asks for them.

#include "engine/clip_read_ahead.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "model/asset.hpp"

namespace vorlane::engine {
namespace {

model::AssetHandle asset_of(std::size_t frames) {
  const std::vector<float> samples(frames, 0.25f);
  auto asset = model::write_sample_cache("clip", 8000, samples, samples);
  EXPECT_TRUE(asset);
  return *asset;
}

model::Clip clip_at(model::AssetHandle asset, std::uint64_t start, std::uint64_t offset,
                    std::uint64_t length) {
  model::Clip c;
  c.asset = std::move(asset);
  c.id = model::next_id();
  c.timeline_start = start;
  c.source_offset = offset;
  c.length = length;
  return c;
}

// Two tracks: the first plays frames 50..449 of A at 100..499 and holds a
// muted clip of B at 600..699; the second plays B (500 frames) from 0 on a
// clip of 2000 frames, which runs out of audio at 500.
struct Fixture {
  model::AssetHandle a = asset_of(1000);
  model::AssetHandle b = asset_of(500);
  PlaybackSnapshot snapshot;

  Fixture() {
    model::Track first;
    first.id = 1;
    first.clips.push_back(clip_at(a, 100, 50, 400));
    model::Clip muted = clip_at(b, 600, 0, 100);
    muted.muted = true;
    first.clips.push_back(muted);
    model::Track second;
    second.id = 2;
    second.clips.push_back(clip_at(b, 0, 0, 2000));
    snapshot.tracks = {first, second};
    snapshot.end_frame = project_end_frame(snapshot.tracks);
    snapshot.sample_rate = 8000;
  }
};

TEST(ClipReadAhead, ClipsAheadAreTheAssetFramesThatPlayInTheWindow) {
  // (asset: 'a' or 'b', first frame, frames)
  using Range = std::tuple<char, std::uint64_t, std::uint64_t>;
  struct Case {
    const char* name;
    std::function<void(PlaybackSnapshot&)> setup;
    std::uint64_t position;
    std::uint64_t frames;
    std::vector<Range> expected;
  };
  const auto loop = [](std::uint64_t s, std::uint64_t e) {
    return [s, e](PlaybackSnapshot& p) {
      p.loop_enabled = true;
      p.loop_range = model::LoopRange{s, e};
    };
  };
  const Case cases[] = {
      {"from the start", [](PlaybackSnapshot&) {}, 0, 200, {{'a', 50, 100}, {'b', 0, 200}}},
      {"across clip ends", [](PlaybackSnapshot&) {}, 450, 300, {{'a', 400, 50}, {'b', 450, 50}}},
      {"past the audio", [](PlaybackSnapshot&) {}, 1000, 500, {}},
      {"a muted track",
       [](PlaybackSnapshot& p) { p.tracks[1].muted = true; },
       0,
       200,
       {{'a', 50, 100}}},
      {"a soloed track",
       [](PlaybackSnapshot& p) { p.tracks[1].solo = true; },
       0,
       200,
       {{'b', 0, 200}}},
      {"looping: wraps at the loop end",
       loop(100, 300),
       250,
       100,
       {{'a', 200, 50}, {'a', 50, 50}, {'b', 250, 50}, {'b', 100, 50}}},
      {"looping: beyond the end starts at the loop start",
       loop(100, 300),
       900,
       100,
       {{'a', 50, 100}, {'b', 100, 100}}},
      {"looping: a short loop once",
       loop(100, 110),
       105,
       1000,
       {{'a', 55, 5}, {'a', 50, 10}, {'b', 105, 5}, {'b', 100, 10}}},
      {"loop switch off: no wrap",
       [](PlaybackSnapshot& p) {
         p.loop_range = {{100, 300}};
       },
       250,
       100,
       {{'a', 200, 100}, {'b', 250, 100}}},
      {"no frames", [](PlaybackSnapshot&) {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.setup(f.snapshot);
    std::vector<ReadAheadRange> got;
    clips_ahead(f.snapshot, c.position, c.frames, got);
    std::vector<ReadAheadRange> want;
    for (const auto& [asset, first, frames] : c.expected) {
      want.push_back({asset == 'a' ? f.a.get() : f.b.get(), first, frames});
    }
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(ClipReadAhead, PassesReadAheadWhilePlayingOrAfterAChangeElseOnceInAWhile) {
  Fixture f;
  f.snapshot.revision = 7;
  EngineShared shared;
  SnapshotLock lock(std::make_shared<const PlaybackSnapshot>(f.snapshot));
  ReadAheadState state;

  // The first pass reads the two seconds (16000 frames at 8000 Hz) from the
  // playhead.
  shared.playhead.store(300);
  ASSERT_TRUE(read_ahead_pass(state, shared, lock));
  const std::vector<ReadAheadRange> from_300 = {{f.a.get(), 250, 200}, {f.b.get(), 300, 200}};
  EXPECT_EQ(state.ranges, from_300);

  // Stopped, nothing changed: again only after the idle passes.
  for (std::uint32_t i = 1; i < kReadAheadIdlePasses; ++i) {
    EXPECT_FALSE(read_ahead_pass(state, shared, lock)) << "idle pass " << i;
  }
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  EXPECT_EQ(state.ranges, from_300);

  // Playing: every pass.
  shared.playing.store(true);
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  shared.playing.store(false);

  // A moved playhead, then a new snapshot: at once.
  shared.playhead.store(0);
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  EXPECT_EQ(state.ranges, (std::vector<ReadAheadRange>{{f.a.get(), 50, 400}, {f.b.get(), 0, 500}}));
  EXPECT_FALSE(read_ahead_pass(state, shared, lock));
  PlaybackSnapshot next = f.snapshot;
  next.revision = 8;
  next.tracks[0].muted = true;
  lock.publish(std::make_shared<const PlaybackSnapshot>(next));
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  EXPECT_EQ(state.ranges, (std::vector<ReadAheadRange>{{f.b.get(), 0, 500}}));
}

TEST(ClipReadAhead, TheThreadStopsWhenDropped) {
  Fixture f;
  EngineShared shared;
  shared.playing.store(true);
  SnapshotLock lock(std::make_shared<const PlaybackSnapshot>(f.snapshot));
  for (int i = 0; i < 20; ++i) {
    const ClipReadAhead read_ahead(shared, lock);
  }
}

}  // namespace
}  // namespace vorlane::engine
