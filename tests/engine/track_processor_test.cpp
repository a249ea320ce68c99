// What a track's processor costs: little for a track without effects, and
// the memory of an effect only once a snapshot switches it on.

#include "engine/track_processor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/stereo_delay.hpp"
#include "engine/mixer_block.hpp"
#include "model/timeline.hpp"
#include "support/memory_probes.hpp"

namespace vorlane::engine {
namespace {

std::vector<model::Track> plain_tracks(std::size_t n) {
  std::vector<model::Track> tracks(n);
  for (model::Track& t : tracks) {
    t.id = model::next_id();
  }
  return tracks;
}

TEST(TrackProcessor, ATrackWithoutEffectsCostsLittle) {
  const std::vector<model::Track> tracks = plain_tracks(64);
  TrackProcessorCache cache;
  const std::size_t before = test::heap_bytes_in_use();
  const auto processors = cache.prepare(tracks, 48000, kMixerBlockFrames, false);
  const std::size_t per_track = (test::heap_bytes_in_use() - before) / tracks.size();
  EXPECT_LT(per_track, 16u * 1024u);
  EXPECT_EQ(processors.size(), tracks.size());
}

TEST(TrackProcessor, RoomIsMadeOnceWhenASnapshotSwitchesAPartOn) {
  // Tracks a and b play, c is muted; each step is one edit and one prepared
  // snapshot.
  std::vector<model::Track> tracks = plain_tracks(3);
  tracks[2].muted = true;
  TrackProcessorCache cache;
  auto compensate = [&] { return tracks_may_compensate(tracks, false); };
  auto prepare = [&] { return cache.prepare(tracks, 48000, kMixerBlockFrames, compensate()); };
  const auto first = prepare();
  for (const auto& p : first) {
    EXPECT_EQ(p->room.noise_reducer, nullptr);
    EXPECT_EQ(p->room.delay.line_left.capacity(), 0u);
    EXPECT_TRUE(p->room.reverb.combs_left.empty());
    EXPECT_EQ(p->compensation_room.left.capacity(), 0u);
  }

  // Delay on a: room for its lines, written, on the processor it already had.
  tracks[0].fx.delay.enabled = true;
  const auto second = prepare();
  ASSERT_EQ(second[0], first[0]);
  const dsp::StereoDelay& delay_room = second[0]->room.delay;
  const std::size_t len = dsp::delay_line_length(48000);
  ASSERT_GE(delay_room.line_left.capacity(), len);
  EXPECT_TRUE(test::pages_resident(delay_room.line_left.data(), len * sizeof(float)));
  EXPECT_TRUE(test::pages_resident(delay_room.line_right.data(), len * sizeof(float)));
  EXPECT_EQ(second[1]->room.delay.line_left.capacity(), 0u);
  const float* made = delay_room.line_left.data();

  // Reverb on b: b's room only; a's delay room is not made again.
  tracks[1].fx.reverb.enabled = true;
  const std::size_t before = test::heap_bytes_in_use();
  const auto third = prepare();
  EXPECT_EQ(third[0]->room.delay.line_left.data(), made);
  EXPECT_EQ(third[1]->room.reverb.combs_left.size(), dsp::StereoReverb::kCombs);
  EXPECT_TRUE(third[0]->room.reverb.combs_left.empty());
  EXPECT_LT(test::heap_bytes_in_use() - before, 256u * 1024u);  // no second delay room

  // Noise reduction on a: its reducer, and compensation room for every
  // audible track (the muted one is never delayed).
  tracks[0].fx.noise_reduction.enabled = true;
  const auto fourth = prepare();
  EXPECT_NE(fourth[0]->room.noise_reducer, nullptr);
  EXPECT_EQ(fourth[1]->room.noise_reducer, nullptr);
  for (std::size_t i = 0; i < 3; ++i) {
    const dsp::PdcDelayLine& room = fourth[i]->compensation_room;
    EXPECT_EQ(room.left.capacity() >= kCompensationRoom, i != 2) << i;
  }
  EXPECT_TRUE(test::pages_resident(fourth[1]->compensation_room.left.data(),
                                   kCompensationRoom * sizeof(float)));

  // Another project rate: new processors, with room for that rate.
  const auto other = cache.prepare(tracks, 44100, kMixerBlockFrames, compensate());
  EXPECT_NE(other[0], fourth[0]);
  EXPECT_GE(other[0]->room.delay.line_left.capacity(), dsp::delay_line_length(44100));
  EXPECT_LT(other[0]->room.delay.line_left.capacity(), len);
}

TEST(TrackProcessor, RoomRuleTable) {
  // Which room a track needs: the strip parts its settings switch on, and a
  // compensation line when it is audible in a snapshot where some audible
  // track may add latency (noise reduction or an enabled plug-in slot).
  model::Track plain;
  model::Track noisy;
  noisy.fx.noise_reduction.enabled = true;
  model::Track plugged;
  plugged.fx.au_plugins.push_back(dsp::AuPluginSlot{});
  model::Track plugged_off = plugged;
  plugged.fx.au_plugins[0].enabled = true;
  plugged_off.fx.au_plugins[0].enabled = false;
  model::Track muted_noisy = noisy;
  muted_noisy.muted = true;
  model::Track echo;
  echo.fx.delay.enabled = true;
  echo.fx.reverb.enabled = true;

  EXPECT_FALSE(tracks_may_compensate({plain, echo}, false));
  EXPECT_TRUE(tracks_may_compensate({plain, noisy}, false));
  EXPECT_TRUE(tracks_may_compensate({plain, plugged}, false));
  EXPECT_FALSE(tracks_may_compensate({plain, plugged_off}, false));
  EXPECT_FALSE(tracks_may_compensate({plain, muted_noisy}, false));

  EXPECT_EQ(track_room_parts(plain, false, false), 0u);
  EXPECT_EQ(track_room_parts(plain, false, true), kTrackCompensation);
  EXPECT_EQ(track_room_parts(echo, false, false), dsp::kStripDelay | dsp::kStripReverb);
  EXPECT_EQ(track_room_parts(noisy, false, true), dsp::kStripNoiseReducer | kTrackCompensation);
  EXPECT_EQ(track_room_parts(muted_noisy, false, true), dsp::kStripNoiseReducer);
  model::Track soloed = plain;
  soloed.solo = true;
  EXPECT_EQ(track_room_parts(soloed, true, true), kTrackCompensation);
  EXPECT_EQ(track_room_parts(plain, true, true), 0u);  // not heard while another is soloed
}

}  // namespace
}  // namespace vorlane::engine
