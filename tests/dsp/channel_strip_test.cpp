/*
 * Tests the channel strip, which holds a noise reducer, gate, EQ, de-esser, compressor, delay and
 * reverb and runs stereo spans through strip_process. A strip is made with channel_strip_new and
 * then given a profile and settings through strip_set_noise_profile and strip_set_params before
 * blocks are run. The tests check several behaviours: bit-exact passthrough when all is off,
 * latency only from an active reducer with a fitting profile, and preallocated room handed over
 * without allocating. They also check repeated updates that change nothing, the EQ ahead of the
 * compressor, reset, and processing bounded by the shorter channel.
 */
#include "dsp/channel_strip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/numeric.hpp"
#include "support/realtime_checks.hpp"
#include "support/test_signals.hpp"

namespace vorlane::dsp {
namespace {

// Builds a profile with fft_size set to size, rate 48000, and bins floor values all equal to v. In
// the latency table only 2048 with 1025 = 2048/2 + 1 bins brings latency.
std::shared_ptr<const NoiseProfile> profile(std::uint64_t size, std::size_t bins, float v = 0.05f) {
  auto p = std::make_shared<NoiseProfile>();
  p->fft_size = size;
  p->sample_rate = 48000;
  p->bin_floor.assign(bins, v);
  return p;
}

// Every effect is enabled, with a 4 dB mid boost so the EQ is not flat. All other settings keep
// their defaults.
TrackFxConfig everything_on() {
  TrackFxConfig c;
  c.noise_reduction.enabled = true;
  c.gate.enabled = true;
  c.eq.enabled = true;
  c.eq.mid_gain_db = 4;
  c.deesser.enabled = true;
  c.compressor.enabled = true;
  c.delay.enabled = true;
  c.reverb.enabled = true;
  return c;
}

// Feeds strip_process in 512-frame blocks with a shorter last block. Both vectors must have the
// same length.
void run_blocks(ChannelStrip& s, std::vector<float>& l, std::vector<float>& r) {
  for (std::size_t off = 0; off < l.size(); off += 512) {
    const std::size_t n = std::min<std::size_t>(512, l.size() - off);
    strip_process(s, std::span(l).subspan(off, n), std::span(r).subspan(off, n));
  }
}

bool bit_equal(const std::vector<float>& a, const std::vector<float>& b) {
  // Compares raw bytes, 4 per float. This is stricter than ==: -0 against 0, or NaNs with
  // different bits, count as different.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

TEST(ChannelStrip, AllOffIsBitIdenticalWithNoLatency) {
  ChannelStrip s = channel_strip_new(48000);
  // A new strip holds no delay line or reverb combs until those parts are switched on.
  EXPECT_TRUE(s.delay.line_left.empty());
  EXPECT_TRUE(s.reverb.combs_left.empty());
  EXPECT_EQ(s.gate.rate, 48000.0f);
  // 4320 hold frames at 48 kHz is 90 ms.
  EXPECT_EQ(s.gate.hold_samples, 4320u);
  EXPECT_EQ(s.noise_reducer, nullptr);  // built when first switched on
  // Clearing the profile and applying default settings must leave the samples byte-for-byte
  // unchanged.
  strip_set_noise_profile(s, nullptr);
  strip_set_params(s, 48000, TrackFxConfig{});
  auto l = test::gaussian_noise(4096, 1, 0.3f), r = test::gaussian_noise(4096, 2, 0.3f);
  const auto l0 = l, r0 = r;
  run_blocks(s, l, r);
  EXPECT_TRUE(bit_equal(l, l0));
  EXPECT_TRUE(bit_equal(r, r0));
  EXPECT_EQ(strip_latency(s), 0u);
  EXPECT_EQ(strip_gain_reduction_db(s), 0.0f);
}

TEST(ChannelStrip, LatencyTable) {
  struct Case {
    const char* what;
    bool enabled;
    float reduction;
    std::shared_ptr<const NoiseProfile> p;
    std::uint64_t latency;
  };
  // Latency is 2048 only when the reducer is enabled, the profile is 2048 points with 1025 bins,
  // and the reduction exceeds 0.05 dB. Every other case here gives 0.
  const Case cases[] = {
      {"on, no profile", true, 12, nullptr, 0},
      {"on, 2048 profile", true, 12, profile(2048, 1025), 2048},
      {"off, 2048 profile", false, 12, profile(2048, 1025), 0},
      {"on, 1024 profile", true, 12, profile(1024, 513), 0},
      {"on, 2048 with 1024 bins", true, 12, profile(2048, 1024), 0},
      {"on, reduction 0.05", true, 0.05f, profile(2048, 1025), 0},
      {"on, reduction 0.06", true, 0.06f, profile(2048, 1025), 2048},
  };
  for (const Case& c : cases) {
    ChannelStrip s = channel_strip_new(48000);
    TrackFxConfig cfg;
    cfg.noise_reduction.enabled = c.enabled;
    cfg.noise_reduction.reduction_db = c.reduction;
    // The profile goes in before the settings, the order every test here uses.
    strip_set_noise_profile(s, c.p.get());
    strip_set_params(s, 48000, cfg);
    EXPECT_EQ(strip_latency(s), c.latency) << c.what;
  }
}

TEST(ChannelStrip, RoomIsTakenForThePartsSwitchedOnAndSoundsTheSame) {
  // Room made beforehand for every part; each case switches some parts on.
  // Taking the room and applying the settings then allocates nothing, the
  // strip holds exactly the room of the parts that are on, and it sounds
  // like a strip that built its memory itself.
  struct Case {
    const char* what;
    bool noise, delay, reverb;
  };
  const Case cases[] = {
      {"none", false, false, false}, {"noise reduction", true, false, false},
      {"delay", false, true, false}, {"reverb", false, false, true},
      {"all", true, true, true},
  };
  const auto p = profile(2048, 1025);
  for (const Case& c : cases) {
    TrackFxConfig cfg;
    cfg.noise_reduction.enabled = c.noise;
    cfg.delay.enabled = c.delay;
    cfg.reverb.enabled = c.reverb;
    // strip_parts_on turns a config into a bit set of the parts that need room. Here that is one
    // bit each for the noise reducer, delay and reverb.
    EXPECT_EQ(strip_parts_on(cfg), (c.noise ? kStripNoiseReducer : 0) |
                                       (c.delay ? kStripDelay : 0) | (c.reverb ? kStripReverb : 0))
        << c.what;
    StripRoom room;
    // Room for all three parts is made ahead. The pointers taken next identify which buffers later
    // move into the strip.
    strip_make_room(room, 48000, kStripNoiseReducer | kStripDelay | kStripReverb);
    const NoiseReducer* reducer = room.noise_reducer.get();
    const float* delay_line = room.delay.line_left.data();
    const float* comb_line = room.reverb.combs_left[0].line.data();

    ChannelStrip s = channel_strip_new(48000);
    {
      // CountAllocations counts heap allocations within this scope. Taking room, setting the
      // profile and applying settings must together make none.
      test::CountAllocations count;
      strip_take_room(s, room, cfg);
      strip_set_noise_profile(s, p.get());
      strip_set_params(s, 48000, cfg);
      EXPECT_EQ(count.count(), 0u) << c.what;
    }
    // Each part ends up in exactly one place: in the strip when switched on, otherwise still in
    // the room.
    EXPECT_EQ(s.noise_reducer.get() == reducer, c.noise) << c.what;
    EXPECT_EQ(room.noise_reducer.get() == reducer, !c.noise) << c.what;
    EXPECT_EQ(s.delay.line_left.data() == delay_line, c.delay) << c.what;
    EXPECT_EQ(room.delay.line_left.data() == delay_line, !c.delay) << c.what;
    EXPECT_EQ(reverb_built(s.reverb), c.reverb) << c.what;
    EXPECT_EQ(!s.reverb.combs_left.empty() && s.reverb.combs_left[0].line.data() == comb_line,
              c.reverb)
        << c.what;

    // A strip that builds its own memory from the same settings is the reference the sound must
    // match bit for bit.
    ChannelStrip own = channel_strip_new(48000);
    strip_set_noise_profile(own, p.get());
    strip_set_params(own, 48000, cfg);
    auto l = test::gaussian_noise(8192, 9, 0.3f), r = test::gaussian_noise(8192, 10, 0.3f);
    auto l2 = l, r2 = r;
    run_blocks(s, l, r);
    run_blocks(own, l2, r2);
    EXPECT_TRUE(bit_equal(l, l2)) << c.what;
    EXPECT_TRUE(bit_equal(r, r2)) << c.what;
  }
}

TEST(ChannelStrip, RepeatedUpdatesChangeNothing) {
  const auto p = profile(2048, 1025);
  ChannelStrip once = channel_strip_new(48000);
  ChannelStrip twice = channel_strip_new(48000);
  auto l1 = test::gaussian_noise(8192, 3, 0.3f), r1 = test::gaussian_noise(8192, 4, 0.3f);
  auto l2 = l1, r2 = r1;
  for (std::size_t off = 0; off < l1.size(); off += 512) {
    // once gets the profile and settings once per block and twice gets them twice. Identical
    // output therefore means a repeated update changes nothing.
    strip_set_noise_profile(once, p.get());
    strip_set_params(once, 48000, everything_on());
    for (int k = 0; k < 2; ++k) {
      strip_set_noise_profile(twice, p.get());
      strip_set_params(twice, 48000, everything_on());
    }
    strip_process(once, std::span(l1).subspan(off, 512), std::span(r1).subspan(off, 512));
    strip_process(twice, std::span(l2).subspan(off, 512), std::span(r2).subspan(off, 512));
    // At frame 4096, halfway through, a further update between blocks is checked directly: the
    // delay buffer must not move and the compressor envelope must not change.
    if (off == 4096) {
      // Mid-stream: unchanged settings leave every running state alone.
      const auto delay_data = twice.delay.line_left.data();
      const float env = twice.compressor.envelope_db;
      strip_set_params(twice, 48000, everything_on());
      EXPECT_EQ(twice.delay.line_left.data(), delay_data);
      EXPECT_EQ(twice.compressor.envelope_db, env);
    }
  }
  EXPECT_TRUE(bit_equal(l1, l2));
  EXPECT_TRUE(bit_equal(r1, r2));
  // With everything on and the 2048/1025 profile, latency is the reducer's 2048 frames.
  EXPECT_EQ(strip_latency(once), 2048u);
  EXPECT_LT(strip_gain_reduction_db(once), 0.0f);
}

TEST(ChannelStrip, CompressorSeesTheEqualisedSignal) {
  // Returns the compressor's reading after 9600 frames (0.2 s) of a 0.1-amplitude 1 kHz sine, with
  // the EQ mid band at 1 kHz raised by boost_db.
  auto reduction = [](float boost_db) {
    ChannelStrip s = channel_strip_new(48000);
    TrackFxConfig c;
    c.eq.enabled = true;
    c.eq.mid_gain_db = boost_db;
    c.eq.mid_freq_hz = 1000;
    c.compressor.enabled = true;
    strip_set_params(s, 48000, c);
    std::vector<float> l(9600), r(9600);
    for (std::size_t i = 0; i < l.size(); ++i) {
      l[i] = r[i] = 0.1f * std::sin(dsp::kTwoPi * 1000.0f * float(i) / 48000.0f);
    }
    run_blocks(s, l, r);
    return strip_gain_reduction_db(s);
  };
  // A 12 dB boost at the sine's frequency must deepen the reduction by more than 5 dB. That holds
  // only if the compressor reads the signal after the EQ.
  EXPECT_LT(reduction(12), reduction(0) - 5.0f);
  // A disabled compressor reads 0 even after it reduced gain.
  ChannelStrip s = channel_strip_new(48000);
  TrackFxConfig c;
  c.compressor.enabled = true;
  strip_set_params(s, 48000, c);
  // A constant 0.9 for 4800 frames drives the default compressor into reduction.
  std::vector<float> l(4800, 0.9f), r(4800, 0.9f);
  run_blocks(s, l, r);
  EXPECT_LT(strip_gain_reduction_db(s), 0.0f);
  c.compressor.enabled = false;
  // Disabling through strip_set_params zeroes the reading without another block being processed.
  strip_set_params(s, 48000, c);
  EXPECT_EQ(strip_gain_reduction_db(s), 0.0f);
}

TEST(ChannelStrip, ResetReturnsToAFreshStripsState) {
  const auto p = profile(2048, 1025);
  ChannelStrip used = channel_strip_new(48000);
  strip_set_noise_profile(used, p.get());
  strip_set_params(used, 48000, everything_on());
  auto l = test::gaussian_noise(20000, 5, 0.3f), r = test::gaussian_noise(20000, 6, 0.3f);
  run_blocks(used, l, r);
  // Reset after 20000 frames of use must erase all running state, so the next blocks match a
  // never-used strip.
  strip_reset(used);

  ChannelStrip fresh = channel_strip_new(48000);
  strip_set_noise_profile(fresh, p.get());
  strip_set_params(fresh, 48000, everything_on());
  fresh.gate.gain = fresh.gate.range_gain;  // a reset gate starts closed at its range gain

  auto a = test::gaussian_noise(6000, 7, 0.3f), b = test::gaussian_noise(6000, 8, 0.3f);
  auto c = a, d = b;
  run_blocks(used, a, b);
  run_blocks(fresh, c, d);
  EXPECT_TRUE(bit_equal(a, c));
  EXPECT_TRUE(bit_equal(b, d));
  // 100800 delay frames at 48 kHz is 2.1 s. Reset clears contents but keeps the allocated lengths.
  EXPECT_EQ(used.delay.line_left.size(), 100800u);  // sizes stay
}

TEST(ChannelStrip, ShorterBufferBoundsEveryEffect) {
  // 44100 Hz with noise reduction off, so no profile is needed and there is no latency.
  ChannelStrip s = channel_strip_new(44100);
  auto cfg = everything_on();
  cfg.noise_reduction.enabled = false;
  strip_set_params(s, 44100, cfg);
  // Left has 700 frames and right 512. Only the shorter 512 may be processed, leaving left's last
  // 188 frames untouched.
  auto l = test::gaussian_noise(700, 9, 0.3f), r = test::gaussian_noise(512, 10, 0.3f);
  const auto l0 = l;
  strip_process(s, l, r);
  for (std::size_t i = 512; i < 700; ++i) {
    ASSERT_EQ(l[i], l0[i]);
  }
}

}  // namespace
}  // namespace vorlane::dsp
