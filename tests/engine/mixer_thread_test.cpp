/*
 * Tests one mixer pass at a time over a playback snapshot. Each test builds tracks of clips over
 * cached two-channel assets and wraps the snapshot in a Rig that holds the shared engine block,
 * the snapshot lock, the output ring and the mixer state. It starts playback at a frame and calls
 * mixer_pass repeatedly, draining the ring into `out` after each pass. The frames are then checked
 * against values recomputed from the asset functions, gains and pan factors, and against the
 * expected positions for loops, seeks, ranges and the project end. Mixer state and the meters in
 * EngineShared are checked as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/mixer_thread.hpp"
#include "model/asset.hpp"

#include "media/mix_renderer.hpp"

namespace vorlane::engine {
namespace {

using model::AssetHandle;
using model::Clip;
using model::Track;

// A two-channel asset of `frames` frames: left = f(i), right = g(i).
template <typename F, typename G>
AssetHandle make_asset(std::uint64_t frames, F f, G g, std::uint32_t rate = 48000) {
  std::vector<float> l(frames), r(frames);
  for (std::uint64_t i = 0; i < frames; ++i) {
    l[i] = f(i);
    r[i] = g(i);
  }
  // The two vectors become the asset's left and right channels at `rate`. The error text is
  // printed only when the write failed.
  auto a = model::write_sample_cache("test", rate, l, r);
  EXPECT_TRUE(a) << a.error().display();
  return *a;
}

// A ramp whose value tells the frame it came from (exact in float).
float ramp(std::uint64_t i) {
  // Repeats every 4096 frames with values in [0, 0.5) in steps of 2^-13, so every value is exact.
  // For example, i = 4100 gives 4 / 8192 = 0.00048828125.
  return static_cast<float>(i % 4096) * (1.0f / 8192.0f);
}

Clip clip_of(const AssetHandle& asset, std::uint64_t start = 0) {
  Clip c;
  c.asset = asset;
  // Clips at different starts get different ids, for example start 300 gives 1300.
  c.id = 1000 + start;
  c.timeline_start = start;
  // The clip covers the whole asset, so timeline frame t reads asset frame t - timeline_start.
  c.length = asset->total_frames();
  return c;
}

Track track_of(std::uint64_t id, std::vector<Clip> clips) {
  Track t;
  t.id = id;
  t.clips = std::move(clips);
  return t;
}

// The mixer's world: a shared block, a snapshot lock, a ring and the state.
struct Rig {
  // Members are initialised in declaration order, and later ones use earlier ones. `state` and
  // `ring` use `sizing`, and `links` uses `shared`, `lock` and the producer end `ring.first`.
  // Reordering the fields below would read them before they exist.
  explicit Rig(PlaybackSnapshot snap, std::uint32_t device_rate = 48000)
      : shared(std::make_shared<EngineShared>()),
        lock(std::make_shared<const PlaybackSnapshot>(std::move(snap))),
        sizing(output_ring_sizing(device_rate)),
        ring(ring_new<RingFrame>(sizing.capacity)),
        state(device_rate, sizing.target),
        links{*shared, lock, nullptr, ring.first} {}

  void publish(PlaybackSnapshot snap) {
    lock.publish(std::make_shared<const PlaybackSnapshot>(std::move(snap)));
  }
  void play_from(std::uint64_t frame) {
    // Also used mid-run as a seek. The frames rendered after it must carry the generation then
    // stored in `shared`.
    shared->restart_at(frame);
    shared->playing.store(true);
  }
  // One pass; everything it pushed is moved to `out`.
  MixerStep pass() {
    const MixerStep step = mixer_pass(state, links);
    // Draining after every pass keeps the ring from filling, so `run` never hits the RingFull
    // path.
    while (auto f = ring_pop(ring.second)) {
      out.push_back(*f);
    }
    return step;
  }
  // Passes until `n` frames were taken or playback stopped.
  void run(std::size_t n) {
    // Ends early when playback stops, so callers check `out.size()` afterwards. The guard bounds a
    // mixer that never stops.
    for (int guard = 0; out.size() < n && shared->playing.load() && guard < 100000; ++guard) {
      pass();
    }
  }

  std::shared_ptr<EngineShared> shared;
  SnapshotLock lock;
  OutputRingSizing sizing;
  std::pair<OutputRingProducer, OutputRingConsumer> ring;
  MixerState state;
  MixerLinks links;
  std::vector<RingFrame> out;
};

PlaybackSnapshot snapshot_of(std::vector<Track> tracks) {
  PlaybackSnapshot s;
  s.tracks = std::move(tracks);
  // Taken from the clips, so tests that stop at the project end depend on where the last clip
  // ends.
  s.end_frame = project_end_frame(s.tracks);
  return s;
}

float fade(std::size_t k) {
  // Ramps linearly over the first 64 frames after a start: k = 0 gives 0, k = 16 gives 0.25, and
  // from k = 64 on the factor is 1.
  return k < 64 ? 1.0f - static_cast<float>(64 - k) / 64.0f : 1.0f;
}

TEST(MixerThread, EqualRatesGiveTheMixSampleForSampleAfterTheFade) {
  const AssetHandle a = make_asset(20000, ramp, [](auto i) { return -ramp(i); });
  const AssetHandle b = make_asset(
      20000, [](auto i) { return 0.25f * ramp(i + 7); }, [](auto) { return 0.1f; });
  Track ta = track_of(1, {clip_of(a)});
  ta.gain_db = -6.0f;
  ta.pan = 0.5f;
  Track tb = track_of(2, {clip_of(b, 300)});
  tb.pan = -0.25f;
  PlaybackSnapshot snap = snapshot_of({ta, tb});
  snap.master_gain_db = -3.0f;
  Rig rig(snap);
  rig.play_from(1000);
  rig.run(6000);
  ASSERT_GE(rig.out.size(), 6000u);

  // Exact equality below needs the same per-track factors and the same summing order as the mixer,
  // starting from 0.0f.
  const auto [al, ar] = media::track_pan_factors(ta.gain_db, ta.pan);
  const auto [bl, br] = media::track_pan_factors(tb.gain_db, tb.pan);
  // -3 dB master gain, 10^(-0.15) ≈ 0.708.
  const float g = std::pow(10.0f, -3.0f * 0.05f);
  // Read after the run: every frame must carry the generation of the start at 1000.
  const std::uint64_t gen = rig.shared->generation.load();
  EXPECT_EQ(rig.out[0].left, 0.0f);
  EXPECT_EQ(rig.out[0].right, 0.0f);
  for (std::size_t k = 0; k < 6000; ++k) {
    const std::uint64_t t = 1000 + k;
    float l = 0.0f + ramp(t) * al;
    float r = 0.0f + -ramp(t) * ar;
    // Track b starts at 300 and its asset reads ramp(i + 7), so timeline t gives ramp(t - 300 +
    // 7). At t = 1000 that is ramp(707).
    l += 0.25f * ramp(t - 300 + 7) * bl;
    r += 0.1f * br;
    const RingFrame& f = rig.out[k];
    ASSERT_EQ(f.position, t);
    ASSERT_EQ(f.generation, gen);
    ASSERT_EQ(f.left, l * g * fade(k)) << k;
    ASSERT_EQ(f.right, r * g * fade(k)) << k;
  }
}

TEST(MixerThread, SoloAndMuteDecideWhichTracksAreHeard) {
  struct Case {
    bool mute[3];
    bool solo[3];
    float heard;  // sum of the values of the heard tracks
  };
  const float v[3] = {0.01f, 0.02f, 0.04f};
  // Each expected value sums the heard tracks. With any solo, only soloed tracks count. The last
  // case hears tracks 1 and 3 (0.01 + 0.04 = 0.05), although track 3 is also muted.
  const Case cases[] = {
      {{false, false, false}, {false, false, false}, 0.07f},
      {{true, false, false}, {false, false, false}, 0.06f},
      {{true, true, true}, {false, false, false}, 0.0f},
      {{false, false, false}, {false, true, false}, 0.02f},
      {{false, true, false}, {false, true, false}, 0.02f},  // soloed and muted: heard
      {{false, false, true}, {true, false, true}, 0.05f},
  };
  std::vector<AssetHandle> assets;
  for (float x : v) {
    assets.push_back(make_asset(
        4096, [x](auto) { return x; }, [x](auto) { return x; }));
  }
  for (const Case& c : cases) {
    std::vector<Track> tracks;
    for (int i = 0; i < 3; ++i) {
      Track t = track_of(static_cast<std::uint64_t>(i + 1), {clip_of(assets[i])});
      t.muted = c.mute[i];
      t.solo = c.solo[i];
      tracks.push_back(t);
    }
    Rig rig(snapshot_of(tracks));
    rig.play_from(0);
    rig.run(1024);
    ASSERT_GE(rig.out.size(), 1024u);
    // Frame 1000 is past the 64-frame fade, so it holds the plain sum.
    EXPECT_NEAR(rig.out[1000].left, c.heard, 1e-6f);
    EXPECT_NEAR(rig.out[1000].right, c.heard, 1e-6f);
  }
}

std::shared_ptr<const dsp::NoiseProfile> flat_profile() {
  auto p = std::make_shared<dsp::NoiseProfile>();
  p->fft_size = dsp::kStripNoiseFftSize;
  p->sample_rate = 48000;
  // One zero floor per bin, from 0 to fft_size / 2 inclusive.
  p->bin_floor.assign(p->fft_size / 2 + 1, 0.0f);
  return p;
}

TEST(MixerThread, DelayCompensationLinesTracksUpAndGoesAway) {
  const AssetHandle click = make_asset(
      4096, [](auto i) { return i == 100 ? 0.5f : 0.0f; },
      [](auto i) { return i == 100 ? 0.5f : 0.0f; });
  // Has no clips; it only adds the noise reduction latency that the other track must wait for.
  Track slow = track_of(1, {});
  slow.fx.noise_reduction.enabled = true;
  Track fast = track_of(2, {clip_of(click)});
  PlaybackSnapshot snap = snapshot_of({slow, fast});
  snap.noise_profile = flat_profile();
  Rig rig(snap);
  rig.play_from(0);
  rig.run(4096);
  ASSERT_GE(rig.out.size(), 4096u);
  for (std::size_t k = 0; k < 4096; ++k) {
    // The click at asset frame 100 is delayed by the 2048-frame latency, so it is heard at 100 +
    // 2048 = 2148.
    ASSERT_EQ(rig.out[k].left, k == 2148 ? 0.5f : 0.0f) << k;
  }
  EXPECT_EQ(rig.state.pdc_lines.size(), 2u);
  // 2048 frames at 48000 Hz ≈ 42.67 ms.
  EXPECT_FLOAT_EQ(rig.shared->latency_ms.load(), 2048.0f * 1000.0f / 48000.0f);

  // Without the latency every line is freed.
  snap.tracks[0].fx.noise_reduction.enabled = false;
  rig.publish(snap);
  // Two passes are needed after the publish before the lines are freed.
  rig.pass();
  rig.pass();
  EXPECT_TRUE(rig.state.pdc_lines.empty());
  EXPECT_EQ(rig.shared->latency_ms.load(), 0.0f);
}

// Frames after the fade carry the ramp of the position they are tagged with.
void expect_on_position(const std::vector<RingFrame>& out, std::size_t from) {
  for (std::size_t k = from; k < out.size(); ++k) {
    // Valid only for clips starting at 0, where asset frame equals timeline position.
    ASSERT_EQ(out[k].left, ramp(out[k].position)) << k;
  }
}

TEST(MixerThread, LoopShorterThanOneBlockWrapsInsideTheBlock) {
  PlaybackSnapshot snap = snapshot_of({track_of(1, {clip_of(make_asset(2000, ramp, ramp))})});
  snap.loop_enabled = true;
  // 200 frames, so a wrap happens within a single block.
  snap.loop_range = model::LoopRange{100, 300};
  Rig rig(snap);
  rig.play_from(150);
  rig.run(3000);
  ASSERT_GE(rig.out.size(), 3000u);
  std::uint64_t expect = 150;
  for (std::size_t k = 0; k < rig.out.size(); ++k) {
    ASSERT_EQ(rig.out[k].position, expect) << k;
    // After 299 comes 100, from the first frame on, so the fade window is also wrapped.
    expect = expect + 1 == 300 ? 100 : expect + 1;
  }
  // Frames from 64 on are past the fade.
  expect_on_position(rig.out, 64);
  EXPECT_GE(rig.state.block_position, 100u);
  EXPECT_LT(rig.state.block_position, 300u);
}

TEST(MixerThread, SeekPastTheLoopEndPublishesThePositionThatIsHeard) {
  PlaybackSnapshot snap = snapshot_of({track_of(1, {clip_of(make_asset(20000, ramp, ramp))})});
  snap.loop_enabled = true;
  snap.loop_range = model::LoopRange{1000, 3000};
  Rig rig(snap);
  // The first frame is tagged 1000, not 3700 or 3000.
  rig.play_from(3700);  // at or past the end: playback starts over at 1000
  rig.run(5000);
  ASSERT_GE(rig.out.size(), 5000u);
  std::uint64_t expect = 1000;
  for (std::size_t k = 0; k < rig.out.size(); ++k) {
    ASSERT_EQ(rig.out[k].position, expect) << k;
    expect = expect + 1 == 3000 ? 1000 : expect + 1;
  }
  expect_on_position(rig.out, 64);
}

TEST(MixerThread, PlaybackStopsAPartOfASecondAfterTheProjectEnd) {
  // A 10 s project at 48000 Hz: the last staged frame reaches 480000 + 8000.
  Track t = track_of(1, {clip_of(make_asset(1000, ramp, ramp), 479000)});
  Rig rig(snapshot_of({t}));
  rig.play_from(470000);
  rig.run(1000000);
  ASSERT_FALSE(rig.shared->playing.load());
  // The playhead stops at the project end even though rendering ran about 8000 frames further.
  EXPECT_EQ(rig.shared->playhead.load(), 480000u);
  ASSERT_FALSE(rig.out.empty());
  EXPECT_GE(rig.out.back().position, 488000u);
  // The last pass crossed 488000, so it ended less than 512 frames past it.
  EXPECT_LT(rig.out.back().position, 488000u + 512u);
  // The cycle before did not reach the end yet.
  EXPECT_LT(rig.out[rig.out.size() - 513].position, 488000u);
  for (std::size_t k = 9000; k < 10000; ++k) {
    // Positions run from 470000, so k = 9000 is timeline 479000, which is asset frame 0.
    ASSERT_EQ(rig.out[k].left, ramp(rig.out[k].position - 479000)) << k;
  }
}

TEST(MixerThread, SelectionRangeEndsPlaybackWithoutLooping) {
  PlaybackSnapshot snap = snapshot_of({track_of(1, {clip_of(make_asset(20000, ramp, ramp))})});
  // The first field turns the range on, the others are its start and end.
  snap.selection_loop_range = {true, 2000, 5000};
  {
    Rig rig(snap);
    rig.play_from(2500);
    rig.run(100000);
    EXPECT_FALSE(rig.shared->playing.load());
    EXPECT_EQ(rig.shared->playhead.load(), 5000u);
    EXPECT_GE(rig.out.back().position, 5000u);
  }
  {
    Rig rig(snap);  // starting at or past the range end stops after one cycle
    rig.play_from(6000);
    // This single pass still reports Filled before playback stops at the range end.
    EXPECT_EQ(rig.pass(), MixerStep::Filled);
    EXPECT_FALSE(rig.shared->playing.load());
    EXPECT_EQ(rig.shared->playhead.load(), 5000u);
  }
  {
    // Holds no tracks; as the test shows, playback does not end by itself.
    PlaybackSnapshot empty;  // no clips: plays silence until stopped
    Rig rig(empty);
    rig.play_from(0);
    rig.run(20000);
    EXPECT_TRUE(rig.shared->playing.load());
    for (const RingFrame& f : rig.out) {
      ASSERT_EQ(f.left, 0.0f);
    }
  }
}

TEST(MixerThread, MonoMonitoringFoldsAfterTheMeters) {
  // A signal on the right side only.
  const AssetHandle a = make_asset(
      20000, [](auto) { return 0.0f; },
      [](auto i) { return 0.5f * std::sin(static_cast<float>(i) * 0.05f); });
  Track t = track_of(1, {clip_of(a)});
  PlaybackSnapshot snap = snapshot_of({t});
  snap.master_fx.mono_monitor = true;
  Rig rig(snap);
  rig.play_from(0);
  rig.run(8192);
  for (std::size_t k = 100; k < rig.out.size(); ++k) {
    ASSERT_EQ(rig.out[k].left, rig.out[k].right);
  }
  // Mono is the average of the two sides: (0 + 0.5 sin) / 2.
  EXPECT_NEAR(rig.out[1000].left, 0.25f * std::sin(1000 * 0.05f), 1e-6f);
  EXPECT_NE(rig.out[1000].left, 0.0f);
  // The meters saw the stereo signal: one silent side.
  EXPECT_EQ(rig.shared->correlation.load(), 0.0f);
  bool right_moves = false;
  for (const auto& p : rig.shared->scope_points) {
    // The test takes the upper 16 bits as the left side, which must stay at 0, and the lower bits
    // as the right side.
    EXPECT_EQ(p.load() >> 16, 0u);
    right_moves |= (p.load() & 0xFFFF) != 0;
  }
  EXPECT_TRUE(right_moves);
}

TEST(MixerThread, DeviceRateConversionKeepsLengthAndPitch) {
  constexpr double kHz = 1000.0;
  const AssetHandle a = make_asset(
      24000,
      [](auto i) {
        // A 1000 Hz sine at the asset's 48000 Hz rate.
        return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * kHz * i / 48000.0));
      },
      [](auto) { return 0.0f; });
  Rig rig(snapshot_of({track_of(1, {clip_of(a)})}), 44100);
  rig.play_from(0);
  rig.run(1000000);
  ASSERT_FALSE(rig.shared->playing.load());
  // Stops once the staged position reaches 24000 + 8000 project frames.
  EXPECT_GE(rig.out.back().position, 32000u);
  // 32000 project frames at 44100 / 48000 give about 29400 device frames.
  EXPECT_NEAR(static_cast<double>(rig.out.size()), 32000.0 * 44100 / 48000, 600.0);
  // Rising zero crossings between device frames 2000 and 20000: 1000 Hz at 44100.
  std::vector<double> crossings;
  for (std::size_t k = 2000; k < 20000; ++k) {
    const float x0 = rig.out[k - 1].left, x1 = rig.out[k].left;
    if (x0 < 0.0f && x1 >= 0.0f) {
      // Interpolates the crossing linearly between frames k - 1 and k.
      crossings.push_back(static_cast<double>(k - 1) + x0 / (x0 - x1));
    }
  }
  ASSERT_GT(crossings.size(), 100u);
  const double period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
  // 1000 Hz at 44100 Hz is a period of 44.1 device frames.
  EXPECT_NEAR(period, 44100.0 / kHz, 0.01);
  // The sound ends where the clip ends, at device frame 24000 * 44100 / 48000.
  const std::size_t end = 24000 * 44100 / 48000;
  EXPECT_GT(std::fabs(rig.out[end - 40].left) + std::fabs(rig.out[end - 30].left), 0.01f);
  for (std::size_t k = end + 100; k < rig.out.size(); ++k) {
    ASSERT_LT(std::fabs(rig.out[k].left), 1e-3f) << k;
  }
}

// Every effect on: two seeks to the same position, after different
// histories, give the same frames (clean strips, converter and master bus).
TEST(MixerThread, SeekRestartsWithCleanStateAndAFadeIn) {
  const AssetHandle a = make_asset(
      60000, [](auto i) { return 0.6f * std::sin(static_cast<float>(i) * 0.031f); },
      [](auto i) { return 0.6f * std::sin(static_cast<float>(i) * 0.017f); });
  Track t = track_of(1, {clip_of(a)});
  t.fx.gate.enabled = true;
  t.fx.eq.enabled = true;
  t.fx.deesser.enabled = true;
  t.fx.compressor.enabled = true;
  t.fx.delay.enabled = true;
  t.fx.reverb.enabled = true;
  PlaybackSnapshot snap = snapshot_of({t});
  snap.master_fx.eq.enabled = true;
  snap.master_fx.compressor.enabled = true;
  snap.master_fx.limiter.enabled = true;

  Rig rig(snap, 44100);
  std::vector<std::vector<RingFrame>> takes;
  // The two histories differ in start position and length (5000 and 9250 frames) before the same
  // seek to 30000. Equal frames afterwards show that no effect state survives the seek.
  for (std::uint64_t before : {0u, 17000u}) {
    rig.play_from(before);
    rig.run(5000 + before / 4);
    rig.out.clear();
    rig.play_from(30000);
    rig.run(6000);
    ASSERT_GE(rig.out.size(), 6000u);
    EXPECT_EQ(rig.out[0].left, 0.0f);
    EXPECT_EQ(rig.out[0].right, 0.0f);
    EXPECT_EQ(rig.out[0].generation, rig.shared->generation.load());
    takes.push_back(rig.out);
    rig.out.clear();
  }
  for (std::size_t k = 0; k < 6000; ++k) {
    ASSERT_EQ(takes[0][k].position, takes[1][k].position) << k;
    ASSERT_EQ(takes[0][k].left, takes[1][k].left) << k;
    ASSERT_EQ(takes[0][k].right, takes[1][k].right) << k;
  }
  EXPECT_GT(std::fabs(takes[0][3000].left), 0.01f);
}

TEST(MixerThread, RingFullAndIdlePathsDoNotRender) {
  Rig rig(snapshot_of({track_of(1, {clip_of(make_asset(48000, ramp, ramp))})}));
  rig.play_from(0);
  // Without a consumer the ring fills up to the target, then the mixer rests.
  while (mixer_pass(rig.state, rig.links) == MixerStep::Filled) {
  }
  EXPECT_GE(ring_queued(rig.ring.first), rig.sizing.target);
  EXPECT_EQ(mixer_pass(rig.state, rig.links), MixerStep::RingFull);

  // Stopped: the meters fall to their floor, then the mixer waits.
  rig.shared->playing.store(false);
  const std::uint64_t queued = ring_queued(rig.ring.first);
  int decays = 0;
  MixerStep step;
  while ((step = mixer_pass(rig.state, rig.links)) == MixerStep::Decaying) {
    ++decays;
    ASSERT_LT(decays, 10000);
  }
  EXPECT_EQ(step, MixerStep::Idle);
  EXPECT_GT(decays, 0);
  // Decaying passes update only the meters and push no frames.
  EXPECT_EQ(ring_queued(rig.ring.first), queued);
  for (const auto& b : rig.shared->spectrum_bands) {
    EXPECT_LE(b.load(), -95.9f);
  }
  EXPECT_LE(rig.shared->true_peak_db.load(), -69.9f);
  EXPECT_EQ(mixer_pass(rig.state, rig.links), MixerStep::Idle);
  // A meter reset is taken and makes the idle mixer look at its meters again.
  rig.shared->reset_meter_readings();
  // Setting this by hand shows that the reset alone makes the next pass look at the meters again
  // and record the new reset count.
  rig.state.meters_decayed = true;
  EXPECT_EQ(mixer_pass(rig.state, rig.links), MixerStep::Idle);
  EXPECT_EQ(rig.state.meter_reset_seen, rig.shared->meter_reset_count.load());
}

}  // namespace
}  // namespace vorlane::engine
