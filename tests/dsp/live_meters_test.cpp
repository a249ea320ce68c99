/*
 * Tests the live meters: the K-weighting design, the sub-block length and latency helpers, scope
 * point packing, and LiveMeters itself, fed MeterBlocks through process_block and read back
 * through readings(). Helpers build stereo sines and feed them in 512-frame blocks, and one
 * evaluates the expected K-weighting power gain from fixed 48 kHz coefficients. The LiveMeters
 * tests cover short-term and integrated loudness with both gates, the true-peak hold and maximum,
 * correlation, the scope and spectrum, rate changes, reset, idle decay toward the floors, and
 * agreement with the offline measure_loudness.
 */
#include "dsp/live_meters.hpp"

#include "dsp/loudness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace vorlane::dsp {
namespace {

constexpr double kPi = std::numbers::pi;

// Two channels of equal length, as every helper here builds them.
struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

// The frame count is seconds times rate, truncated, so 0.2 s at 48 kHz gives 9600 frames;
// right_sign -1 makes the right channel the negated left, which the anti-phase correlation case
// uses.
Stereo sine(double seconds, double freq, double rate, float amp, float right_sign = 1.0f) {
  const auto n = static_cast<std::size_t>(seconds * rate);
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    const auto v =
        static_cast<float>(amp * std::sin(2.0 * kPi * freq * static_cast<double>(i) / rate));
    s.left[i] = v;
    s.right[i] = right_sign * v;
  }
  return s;
}

// Feeds whole 512-frame blocks (a final partial block is fed as it is).
void feed(LiveMeters& m, const Stereo& s, float gr = 0.0f) {
  // Steps through the signal one block at a time; 14400 frames become 28 full blocks (14336
  // frames) plus one 64-frame block.
  for (std::size_t at = 0; at < s.left.size(); at += kMeterBlockFrames) {
    const std::size_t n = std::min(kMeterBlockFrames, s.left.size() - at);
    MeterBlock b;
    b.left = std::span<const float>(s.left).subspan(at, n);
    b.right = std::span<const float>(s.right).subspan(at, n);
    // Only the master gain reduction is set; the block's other fields keep their defaults.
    b.master_gain_reduction_db = gr;
    m.process_block(b);
  }
}

// Power gain of the meter's K-weighting at f Hz, from the fixed 48 kHz
// coefficients, evaluated independently of the design code.
double k_power_gain_48k(double f) {
  // Each row holds b0, b1, b2, a1, a2 of one stage, in the order the design returns them, as the
  // next test compares them.
  const double c[2][5] = {{1.5293304, -2.6361701, 1.1585063, -1.6537771, 0.705444},
                          {0.99503005, -1.9900601, 0.99503005, -1.9900476, 0.99007237}};
  // z1 is e^(-jω) with ω = 2πf/48000, so each stage's response is (b0 + b1·z1 + b2·z1²) / (1 +
  // a1·z1 + a2·z1²).
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / 48000.0);
  const std::complex<double> z2 = z1 * z1;
  double g = 1.0;
  for (const auto& s : c) {
    const auto h = (s[0] + s[1] * z1 + s[2] * z2) / (1.0 + s[3] * z1 + s[4] * z2);
    // std::norm gives |H|², and the power gains of cascaded stages multiply.
    g *= std::norm(h);
  }
  return g;
}

TEST(MeterSetup, KWeightingDesignMatchesTheStoredValuesAt48k) {
  const auto k = design_meter_k_weighting(48000.0f);
  const float want[2][5] = {{1.5293304f, -2.6361701f, 1.1585063f, -1.6537771f, 0.705444f},
                            {0.99503005f, -1.9900601f, 0.99503005f, -1.9900476f, 0.99007237f}};
  for (int s = 0; s < 2; ++s) {
    const float got[5] = {k[s].b0, k[s].b1, k[s].b2, k[s].a1, k[s].a2};
    for (int i = 0; i < 5; ++i) {
      // The tolerance allows for float rounding of the designed coefficients.
      EXPECT_NEAR(got[i], want[s][i], 2e-6f) << s << " " << i;
    }
  }
  // Other rates give other filters; below 8000 Hz the rate is floored.
  EXPECT_NE(design_meter_k_weighting(44100.0f)[0].b0, k[0].b0);
  // 100 Hz and 8000 Hz design the same filter because rates below 8000 are floored to 8000.
  EXPECT_EQ(design_meter_k_weighting(100.0f)[1].a1, design_meter_k_weighting(8000.0f)[1].a1);
}

TEST(MeterSetup, SubBlockLengthAndLatency) {
  // The sub-block is a tenth of a second of frames, so 48000 gives 4800; rates of 8000 and below,
  // including 0, give 800.
  const std::pair<float, std::uint64_t> sub[] = {
      {48000.0f, 4800}, {44100.0f, 4410}, {96000.0f, 9600}, {8000.0f, 800}, {0.0f, 800}};
  for (const auto& [rate, len] : sub) {
    EXPECT_EQ(meter_sub_block_length(rate), len) << rate;
  }
  // The three counts are summed as frames and divided by the rate: 0 + 2048 + 77 = 2125 frames at
  // 48 kHz is about 44.27 ms, and 10 frames at 44.1 kHz is about 0.227 ms.
  EXPECT_FLOAT_EQ(meter_latency_ms(0, 2048, 77, 48000.0f), 2125.0f * 1000.0f / 48000.0f);
  EXPECT_FLOAT_EQ(meter_latency_ms(10, 0, 0, 44100.0f), 10000.0f / 44100.0f);
  EXPECT_FLOAT_EQ(meter_latency_ms(0, 0, 0, 48000.0f), 0.0f);
  // Absurd inputs give a finite number, never a wrapped one.
  const auto big = std::numeric_limits<std::uint64_t>::max();
  EXPECT_GT(meter_latency_ms(big, big, big, 0.0f), 1e18f);
}

TEST(MeterSetup, ScopePointPacking) {
  struct Case {
    float l, r;
    std::uint32_t packed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Left goes in the high 16 bits and right in the low 16, each clamped to [-1, 1], scaled by
  // 32767, rounded and stored as two's complement, with NaN read as 0: 0.5 gives 16384 (0x4000),
  // -0.25 gives -8192 (0xE000), and -1 or -4 both give -32767 (0x8001).
  const Case cases[] = {
      {0.0f, 0.0f, 0x00000000u},   {1.0f, 0.0f, 0x7FFF0000u},  {0.0f, 1.0f, 0x00007FFFu},
      {-1.0f, -1.0f, 0x80018001u}, {-4.0f, 9.0f, 0x80017FFFu}, {0.5f, -0.25f, 0x4000E000u},
      {nan, 0.5f, 0x00004000u},    {-0.5f, nan, 0xC0000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pack_scope_point(c.l, c.r), c.packed) << c.l << " " << c.r;
  }
}

TEST(LiveMeters, StartsAtTheFloors) {
  // A meter that has seen no block at all.
  const LiveMeters m;
  const MeterReadings& r = m.readings();
  // The floors are -70 for loudness and peaks, -96 for spectrum bands and 0 for correlation, and
  // the default rate is 48 kHz.
  EXPECT_EQ(r.short_term_lufs, -70.0f);
  EXPECT_EQ(r.integrated_lufs, -70.0f);
  EXPECT_EQ(r.true_peak_db, -70.0f);
  EXPECT_EQ(r.true_peak_max_db, -70.0f);
  EXPECT_EQ(r.correlation, 0.0f);
  for (float b : r.spectrum_bands) {
    EXPECT_EQ(b, -96.0f);
  }
  EXPECT_EQ(m.rate(), 48000.0f);
  EXPECT_TRUE(m.at_floor());
}

TEST(LiveMeters, SteadySineReadsItsKWeightedLoudness) {
  // The three frequencies sit on different parts of the K-weighting curve, so a wrong filter shape
  // shows up in at least one of them.
  for (const double freq : {997.0, 100.0, 5000.0}) {
    LiveMeters m;
    feed(m, sine(6.0, freq, 48000.0, 0.5f));
    // Both channels: mean power 2 · (A²/2) · |H|².
    const double want = 10.0 * std::log10(0.25 * k_power_gain_48k(freq)) - 0.691;
    EXPECT_NEAR(m.readings().short_term_lufs, want, 0.03) << freq;
    EXPECT_NEAR(m.readings().integrated_lufs, want, 0.03) << freq;
  }
}

TEST(LiveMeters, TruePeakReadsInterSamplePeaks) {
  struct Case {
    double freq;
    double phase;
    float amp;
    float lo_db, hi_db;
  };
  // Amplitude 0.5 is -6.02 dB, so the window allows 0.1 dB either side.
  const Case cases[] = {
      {997.0, 0.0, 0.5f, -6.12f, -5.92f},
      // An eighth-rate sine sampled 22.5 degrees off its crests: sample peaks
      // at -0.69 dB, true peak 0 dB (the short interpolator overshoots a bit).
      {6000.0, kPi / 2 - kPi / 8, 1.0f, -0.1f, 0.7f},
  };
  for (const Case& c : cases) {
    const std::size_t n = 48000;
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    // Both channels carry the same tone, phase-shifted by the case's offset.
    for (std::size_t i = 0; i < n; ++i) {
      s.left[i] = s.right[i] = static_cast<float>(
          c.amp * std::sin(2.0 * kPi * c.freq * static_cast<double>(i) / 48000.0 + c.phase));
    }
    LiveMeters m;
    // A steady tone reads steadily: the hold never shows less than the
    // current block's own peak.
    for (std::size_t at = 0; at < n; at += kMeterBlockFrames) {
      const std::size_t len = std::min(kMeterBlockFrames, n - at);
      // Only the two sample spans are given; the gain reductions and latency keep their defaults.
      m.process_block({std::span<const float>(s.left).subspan(at, len),
                       std::span<const float>(s.right).subspan(at, len)});
      // The first four blocks (2048 frames) are skipped while the detector fills.
      if (at >= 4 * kMeterBlockFrames) {
        ASSERT_GE(m.readings().true_peak_db, c.lo_db) << c.freq << " at " << at;
        ASSERT_LE(m.readings().true_peak_db, c.hi_db) << c.freq << " at " << at;
      }
    }
    EXPECT_GE(m.readings().true_peak_max_db, c.lo_db) << c.freq;
    EXPECT_LE(m.readings().true_peak_max_db, c.hi_db) << c.freq;
  }
}

TEST(LiveMeters, TruePeakHoldFallsPerBlockWhileTheMaximumStays) {
  LiveMeters m;
  feed(m, sine(0.2, 997.0, 48000.0, 0.5f));
  const float max_db = m.readings().true_peak_max_db;
  const Stereo silence{std::vector<float>(512), std::vector<float>(512)};
  feed(m, silence);  // the detector still holds 6 frames of the tone
  for (int i = 0; i < 20; ++i) {
    const float before = m.readings().true_peak_db;
    feed(m, silence);
    // Each silent block multiplies the hold by 0.88, a fall of about 1.11 dB per block.
    EXPECT_NEAR(m.readings().true_peak_db - before, 20.0f * std::log10(0.88f), 1e-3f);
  }
  // Another 200 blocks, about 220 in all, fall some 244 dB, far past the -70 floor from -6 dB.
  for (int i = 0; i < 200; ++i) {
    feed(m, silence);
  }
  EXPECT_EQ(m.readings().true_peak_db, -70.0f);
  EXPECT_EQ(m.readings().true_peak_max_db, max_db);
}

TEST(LiveMeters, SilenceKeepsLoudnessAtTheFloor) {
  LiveMeters m;
  // Two seconds of digital silence.
  feed(m, Stereo{std::vector<float>(48000 * 2), std::vector<float>(48000 * 2)});
  EXPECT_EQ(m.readings().short_term_lufs, -70.0f);
  EXPECT_EQ(m.readings().integrated_lufs, -70.0f);
  // With no power in either channel the correlation reads 0 rather than being left undefined.
  EXPECT_EQ(m.readings().correlation, 0.0f);
}

TEST(LiveMeters, IntegratedWaitsForFourSubBlocks) {
  LiveMeters m;
  const Stereo s = sine(0.5, 997.0, 48000.0, 0.5f);
  // 3 sub-blocks = 14400 frames: short term shown, integrated still -70.
  feed(m, Stereo{{s.left.begin(), s.left.begin() + 14400},
                 {s.right.begin(), s.right.begin() + 14400}});
  EXPECT_GT(m.readings().short_term_lufs, -10.0f);
  EXPECT_EQ(m.readings().integrated_lufs, -70.0f);
  // Frames 14400 to 19200 complete the fourth sub-block.
  feed(m, Stereo{{s.left.begin() + 14400, s.left.begin() + 19200},
                 {s.right.begin() + 14400, s.right.begin() + 19200}});
  EXPECT_GT(m.readings().integrated_lufs, -10.0f);
}

TEST(LiveMeters, RelativeGateDropsTheQuietPart) {
  LiveMeters m;
  feed(m, sine(10.0, 997.0, 48000.0, 0.5f));
  const float loud = m.readings().integrated_lufs;
  // 60 dB quieter: above the absolute gate, far below the relative one.
  feed(m, sine(10.0, 997.0, 48000.0, 0.0005f));
  // Because the relative gate drops the quiet blocks, the integrated reading barely moves from the
  // loud value.
  EXPECT_NEAR(m.readings().integrated_lufs, loud, 0.15f);
  // Short term covers only the recent quiet tone, so it must read at least 50 LU below.
  EXPECT_LT(m.readings().short_term_lufs, loud - 50.0f);
}

TEST(LiveMeters, CorrelationFollowsThePhaseOfTheChannels) {
  // Fixed seeds keep the noise, and so the result, the same on every run.
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 0.2f);
  Stereo independent{std::vector<float>(48000), std::vector<float>(48000)};
  for (std::size_t i = 0; i < 48000; ++i) {
    independent.left[i] = noise(rng);
    independent.right[i] = noise(rng);
  }
  struct Case {
    Stereo signal;
    float want;
    float tol;
  };
  // Identical channels must read +1, negated channels -1, and independent noise within 0.1 of 0.
  const Case cases[] = {{sine(1.0, 440.0, 48000.0, 0.5f), 1.0f, 1e-6f},
                        {sine(1.0, 440.0, 48000.0, 0.5f, -1.0f), -1.0f, 1e-6f},
                        {independent, 0.0f, 0.1f}};
  for (const Case& c : cases) {
    LiveMeters m;
    feed(m, c.signal);
    EXPECT_NEAR(m.readings().correlation, c.want, c.tol);
  }
}

TEST(LiveMeters, CorrelationSinksOnceTheSmoothedPowerIsGone) {
  LiveMeters m;
  feed(m, sine(0.5, 440.0, 48000.0, 0.5f));
  const Stereo silence{std::vector<float>(512), std::vector<float>(512)};
  float before = m.readings().correlation;
  int blocks = 0;
  // While the smoothed products decay together the reading holds; once they
  // are negligible it falls by 0.85 per block.
  while (m.readings().correlation == before && blocks < 2000) {
    feed(m, silence);
    ++blocks;
  }
  ASSERT_LT(blocks, 2000);
  for (int i = 0; i < 5; ++i) {
    before = m.readings().correlation;
    feed(m, silence);
    // Exact float equality: each block's reading must be exactly the previous one times 0.85.
    EXPECT_EQ(m.readings().correlation, before * 0.85f);
  }
}

TEST(LiveMeters, ScopeSamplesTheBlockAtNinetySixPoints) {
  Stereo s{std::vector<float>(512), std::vector<float>(512)};
  for (std::size_t i = 0; i < 512; ++i) {
    // Ramps make every frame distinct, so a point taken from the wrong frame fails to match.
    s.left[i] = static_cast<float>(i) / 512.0f;
    s.right[i] = -static_cast<float>(i) / 1024.0f;
  }
  LiveMeters m;
  feed(m, s);
  for (std::size_t k = 0; k < kScopePointCount; ++k) {
    // Point k reads frame k·512/96, rounded down: k = 1 reads frame 5 and k = 95 reads frame 506.
    const std::size_t i = k * 512 / 96;
    EXPECT_EQ(m.readings().scope_points[k], pack_scope_point(s.left[i], s.right[i])) << k;
  }
}

TEST(LiveMeters, RateChangeClearsLoudnessOnly) {
  LiveMeters m;
  // Fed with a -3 dB master gain reduction while the loudness builds up.
  feed(m, sine(2.0, 997.0, 48000.0, 0.5f), -3.0f);
  ASSERT_GT(m.readings().integrated_lufs, -10.0f);
  const float corr = m.readings().correlation;
  const float peak_max = m.readings().true_peak_max_db;

  // 48000.5 is within the 1 Hz tolerance, so neither the rate nor the loudness changes.
  m.set_rate(48000.5f);  // within 1 Hz: nothing changes
  EXPECT_EQ(m.rate(), 48000.0f);
  EXPECT_GT(m.readings().integrated_lufs, -10.0f);

  ASSERT_GT(peak_max, -7.0f);
  const float peak = m.readings().true_peak_db;
  // A real rate change floors short-term and integrated loudness but keeps the true peak, its
  // maximum and the correlation.
  m.set_rate(44100.0f);
  EXPECT_EQ(m.rate(), 44100.0f);
  EXPECT_EQ(m.readings().true_peak_db, peak);
  EXPECT_EQ(m.readings().short_term_lufs, -70.0f);
  EXPECT_EQ(m.readings().integrated_lufs, -70.0f);
  EXPECT_EQ(m.readings().correlation, corr);
  EXPECT_EQ(m.readings().true_peak_max_db, peak_max);
  // The first short-term reading comes after 4410 frames at the new rate.
  const Stereo s = sine(1.0, 997.0, 44100.0, 0.5f);
  // 4409 frames is one short of the 4410-frame sub-block at 44.1 kHz.
  feed(m,
       Stereo{{s.left.begin(), s.left.begin() + 4409}, {s.right.begin(), s.right.begin() + 4409}});
  EXPECT_EQ(m.readings().short_term_lufs, -70.0f);
  // The single extra frame completes the sub-block and yields the first short-term reading.
  feed(m, Stereo{{s.left.begin() + 4409, s.left.begin() + 4410},
                 {s.right.begin() + 4409, s.right.begin() + 4410}});
  EXPECT_GT(m.readings().short_term_lufs, -20.0f);

  // Non-finite rates are ignored; tiny ones are floored at 8000 Hz.
  m.set_rate(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(m.rate(), 44100.0f);
  m.set_rate(10.0f);
  EXPECT_EQ(m.rate(), 8000.0f);
}

TEST(LiveMeters, ResetClearsLoudnessButKeepsCorrelationAndScope) {
  LiveMeters m;
  feed(m, sine(2.0, 997.0, 48000.0, 0.5f));
  const MeterReadings before = m.readings();
  // Reset floors both loudness readings and both peaks but leaves correlation and the scope alone.
  m.reset();
  EXPECT_EQ(m.readings().short_term_lufs, -70.0f);
  EXPECT_EQ(m.readings().integrated_lufs, -70.0f);
  EXPECT_EQ(m.readings().true_peak_db, -70.0f);
  EXPECT_EQ(m.readings().true_peak_max_db, -70.0f);
  EXPECT_EQ(m.readings().correlation, before.correlation);
  EXPECT_EQ(m.readings().scope_points, before.scope_points);
  // Loudness starts over: the integrated reading needs four new sub-blocks;
  // the peaks read only what came after the reset.
  feed(m, sine(0.3, 997.0, 48000.0, 0.1f));
  EXPECT_EQ(m.readings().integrated_lufs, -70.0f);
  EXPECT_NEAR(m.readings().true_peak_max_db, -20.0f, 0.1f);
}

TEST(LiveMeters, IdleDecayReachesTheFloorsAndStops) {
  LiveMeters m;
  MeterBlock b;
  const Stereo s = sine(1.0, 440.0, 48000.0, 0.5f);
  feed(m, s);
  // A further block from the same tone, carrying the three gain reductions and a latency, which
  // the readings must pass through unchanged.
  b.left = std::span<const float>(s.left).first(512);
  b.right = std::span<const float>(s.right).first(512);
  b.track_gain_reduction_db = -2.0f;
  b.master_gain_reduction_db = -3.0f;
  b.limiter_gain_reduction_db = -1.5f;
  b.latency_ms = 12.5f;
  m.process_block(b);
  const MeterReadings played = m.readings();
  EXPECT_EQ(played.track_gain_reduction_db, -2.0f);
  EXPECT_EQ(played.master_gain_reduction_db, -3.0f);
  EXPECT_EQ(played.limiter_gain_reduction_db, -1.5f);
  EXPECT_EQ(played.latency_ms, 12.5f);
  ASSERT_FALSE(m.at_floor());
  // Amplitude 0.5 peaks at -6.02 dB.
  EXPECT_NEAR(played.true_peak_max_db, -6.02f, 0.1f);
  EXPECT_GT(*std::max_element(played.spectrum_bands.begin(), played.spectrum_bands.end()), -10.0f);

  int passes = 0;
  // decay_idle returns true once every decaying reading has reached its floor; 400 passes bound
  // the wait.
  while (!m.decay_idle()) {
    ASSERT_LT(++passes, 400) << "decay never reached the floor";
  }
  const MeterReadings floor = m.readings();
  for (float band : floor.spectrum_bands) {
    EXPECT_EQ(band, -96.0f);
  }
  // The true peak must come within 0.1 dB of its floor, not land on it exactly.
  EXPECT_LE(floor.true_peak_db, -69.9f);
  EXPECT_EQ(floor.correlation, 0.0f);
  for (std::uint32_t p : floor.scope_points) {
    EXPECT_EQ(p, 0u);
  }
  // Master and limiter gain reductions return to 0, while the track's reduction is kept.
  EXPECT_EQ(floor.master_gain_reduction_db, 0.0f);
  EXPECT_EQ(floor.limiter_gain_reduction_db, 0.0f);
  // Loudness, the maximum peak, the track's gain reduction and the latency
  // keep their last values.
  EXPECT_EQ(floor.short_term_lufs, played.short_term_lufs);
  EXPECT_EQ(floor.integrated_lufs, played.integrated_lufs);
  EXPECT_EQ(floor.true_peak_max_db, played.true_peak_max_db);
  EXPECT_EQ(floor.track_gain_reduction_db, -2.0f);
  EXPECT_EQ(floor.latency_ms, 12.5f);
  // At the floor a further pass changes nothing.
  EXPECT_TRUE(m.decay_idle());
  EXPECT_EQ(m.readings().correlation, floor.correlation);
  EXPECT_EQ(m.readings().true_peak_db, floor.true_peak_db);
  EXPECT_EQ(m.readings().spectrum_bands, floor.spectrum_bands);
}

// Index of the first band holding the largest value.
std::size_t loudest_band(const MeterReadings& r) {
  return static_cast<std::size_t>(
      std::max_element(r.spectrum_bands.begin(), r.spectrum_bands.end()) -
      r.spectrum_bands.begin());
}

TEST(LiveMeters, SpectrumFollowsTheRateAndTheMasterSignal) {
  struct Case {
    float rate;
    std::size_t band;  // 1 kHz in 64 log bands from 20 Hz to min(0.49 rate, 20 kHz)
  };
  // 1 kHz sits at log(1000/20) / log(top/20) of the 64 bands: with a 20 kHz top that is 0.566·64 ≈
  // 36, and at 8 kHz the top is 0.49·8000 = 3920 Hz, giving 0.741·64 ≈ 47.
  for (const Case c : {Case{48000.0f, 36}, Case{8000.0f, 47}}) {
    LiveMeters m;
    m.set_rate(c.rate);
    const Stereo s = sine(0.5, 1000.0, c.rate, 1.0f);
    feed(m, s);
    const MeterReadings& r = m.readings();
    EXPECT_NEAR(static_cast<double>(loudest_band(r)), static_cast<double>(c.band), 1.0) << c.rate;
    // The full-scale tone's band must read above -3 dB, and band 0, far below it, under -60.
    EXPECT_GT(r.spectrum_bands[loudest_band(r)], -3.0f) << c.rate;
    EXPECT_LT(r.spectrum_bands[0], -60.0f) << c.rate;
  }
}

TEST(LiveMeters, ATrackFeedReplacesTheMasterFeedForOneBlock) {
  LiveMeters m;
  const Stereo loud = sine(1.0, 1000.0, 48000.0, 1.0f);
  const std::vector<float> quiet(512, 0.0f);
  const std::vector<float> low = sine(1.0, 100.0, 48000.0, 1.0f).left;
  // The analysed track carries a 100 Hz tone, the master 1 kHz: the spectrum
  // shows only the track while it is fed.
  for (std::size_t at = 0; at + 512 <= 24576; at += 512) {
    m.feed_track_spectrum(std::span<const float>(low).subspan(at, 512),
                          std::span<const float>(low).subspan(at, 512));
    m.feed_track_spectrum(quiet, quiet);  // a second feed in the same block is ignored
    m.process_block({std::span<const float>(loud.left).subspan(at, 512),
                     std::span<const float>(loud.right).subspan(at, 512)});
  }
  // 100 Hz lies in band 14; the low bands share the few bins below 120 Hz,
  // so a lower neighbour may read as loud.
  EXPECT_GE(loudest_band(m.readings()), 10u);
  EXPECT_LE(loudest_band(m.readings()), 14u);
  // Band 36, where the master's 1 kHz tone falls, stays near the floor because the master is not
  // analysed while a track is fed.
  EXPECT_LT(m.readings().spectrum_bands[36], -80.0f);
  // Without a track feed the master is analysed again.
  feed(m, loud);
  EXPECT_NEAR(static_cast<double>(loudest_band(m.readings())), 36.0, 1.0);
}

// The meter's K-weighting constants differ slightly from the offline
// measurement's, but on steady material (and on a quiet stretch that the
// relative gate drops) both agree to a few hundredths of a LU.
TEST(LiveMeters, IntegratedAgreesWithTheOfflineMeasurementOnSteadySignals) {
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  // White noise with a left standard deviation of 0.1 and a right of half that, 8 s at the given
  // rate.
  auto noisy = [&](double rate) {
    const auto n = static_cast<std::size_t>(8.0 * rate);
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
      s.left[i] = noise(rng);
      s.right[i] = 0.5f * noise(rng);
    }
    return s;
  };
  // Left carries 440 Hz at 0.3; right carries 3 kHz at 0.1 plus a twentieth of the left tone.
  auto two_tones = [](double rate) {
    Stereo s = sine(8.0, 440.0, rate, 0.3f);
    const Stereo hi = sine(8.0, 3000.0, rate, 0.1f);
    for (std::size_t i = 0; i < s.right.size(); ++i) {
      s.right[i] = hi.left[i] + 0.05f * s.left[i];
    }
    return s;
  };
  // The second half is scaled by 0.04, about -28 dB, which the relative gate drops.
  auto loud_then_quiet = [] {
    Stereo s = sine(8.0, 997.0, 48000.0, 0.5f);
    for (std::size_t i = s.left.size() / 2; i < s.left.size(); ++i) {
      s.left[i] *= 0.04f;
      s.right[i] *= 0.04f;
    }
    return s;
  };
  struct Case {
    const char* name;
    double rate;
    Stereo signal;
  };
  const Case cases[] = {
      {"sine 48k", 48000.0, sine(8.0, 997.0, 48000.0, 0.5f)},
      {"tones 48k", 48000.0, two_tones(48000.0)},
      {"tones 96k", 96000.0, two_tones(96000.0)},
      {"noise 44.1k", 44100.0, noisy(44100.0)},
      {"low sine 22.05k", 22050.0, sine(8.0, 60.0, 22050.0, 0.7f)},
      {"gated quiet half", 48000.0, loud_then_quiet()},
  };
  for (const Case& c : cases) {
    LiveMeters m;
    // The meter runs at the signal's own rate; measure_loudness takes the rate as an integer.
    m.set_rate(static_cast<float>(c.rate));
    feed(m, c.signal);
    const LoudnessMeasurement offline =
        measure_loudness(c.signal.left, c.signal.right, static_cast<std::uint32_t>(c.rate));
    // Agreement to within 0.05 LU on every case.
    EXPECT_NEAR(m.readings().integrated_lufs, offline.integrated_lufs, 0.05f) << c.name;
  }
}

TEST(LiveMeters, BadSamplesAndEmptyBlocksDoNotDisturbTheReadings) {
  LiveMeters m;
  Stereo s = sine(5.0, 997.0, 48000.0, 0.5f);
  // The reference reading comes from a separate meter fed the same signal before it is corrupted.
  const float want = [&] {
    LiveMeters clean;
    feed(clean, s);
    return clean.readings().integrated_lufs;
  }();
  // One NaN, one +inf and one -inf land in different blocks and on both channels.
  s.left[30000] = std::numeric_limits<float>::quiet_NaN();
  s.right[30001] = std::numeric_limits<float>::infinity();
  s.left[90000] = -std::numeric_limits<float>::infinity();
  feed(m, s);
  const MeterReadings r = m.readings();
  // The corrupted run must stay within 0.05 LU of the clean one, with every reading finite.
  EXPECT_NEAR(r.integrated_lufs, want, 0.05f);
  EXPECT_TRUE(std::isfinite(r.short_term_lufs));
  EXPECT_TRUE(std::isfinite(r.correlation));

  // A default MeterBlock has empty spans, and feeding it must leave the readings untouched.
  m.process_block(MeterBlock{});
  EXPECT_EQ(m.readings().short_term_lufs, r.short_term_lufs);
  EXPECT_EQ(m.readings().correlation, r.correlation);
  EXPECT_EQ(m.readings().scope_points, r.scope_points);
}

}  // namespace
}  // namespace vorlane::dsp
