/*
 * Tests the stereo delay. The delay lines stay unallocated until the effect is first enabled, and
 * `delay_reserve` can pre-size and touch them so that enabling on the mixer thread allocates
 * nothing. `run_blocks` feeds audio in 512-frame pieces, as the mixer does. The tests cover
 * several behaviours: an exact echo position and dry/wet levels, ping-pong alternation, and
 * clamping of delay time, tone frequency and feedback. They also check gliding toward a new delay
 * time and line lifetime across disable, rate changes and reset. `delay_set_params` only stores
 * targets; the smoothed delay moves one step per processed sample.
 */
#include "dsp/stereo_delay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/numeric.hpp"
#include "support/memory_probes.hpp"
#include "support/realtime_checks.hpp"

namespace vorlane::dsp {
namespace {

// Builds an enabled config with the given settings; other fields keep the defaults of
// `DelayConfig`.
DelayConfig on(float delay_ms, float feedback, float mix, bool ping_pong) {
  DelayConfig c;
  c.enabled = true;
  c.delay_ms = delay_ms;
  c.feedback = feedback;
  c.mix = mix;
  c.ping_pong = ping_pong;
  return c;
}

// Runs buffers through in 512-frame blocks, as the mixer does.
void run_blocks(StereoDelay& d, std::vector<float>& l, std::vector<float>& r) {
  for (std::size_t off = 0; off < l.size(); off += 512) {
    // The last piece may be shorter than 512.
    const std::size_t n = std::min<std::size_t>(512, l.size() - off);
    delay_process(d, std::span(l).subspan(off, n), std::span(r).subspan(off, n));
  }
}

TEST(StereoDelay, NewDelayAllocatesNothingUntilEnabled) {
  StereoDelay d = stereo_delay_new(48000);
  EXPECT_TRUE(d.line_left.empty());
  EXPECT_FALSE(d.settings.enabled);
  EXPECT_TRUE(d.settings.ping_pong);
  // The default delay of 320 ms is 15360 samples at 48 kHz.
  EXPECT_EQ(d.smoothed_delay, 0.32f * 48000.0f);
  // A rate of 100 is raised to 8000.
  EXPECT_EQ(stereo_delay_new(100).rate, 8000.0f);
  delay_set_params(d, 48000, on(320, 0.35f, 0.22f, true));
  // The lines hold 2.1 s: 100800 samples at 48 kHz and 16800 at 8 kHz. A rate of 100 gives the
  // 1024 minimum rather than using the 8000 Hz floor.
  EXPECT_EQ(d.line_left.size(), 100800u);
  EXPECT_EQ(d.line_right.size(), 100800u);
  EXPECT_EQ(delay_line_length(8000), 16800u);
  EXPECT_EQ(delay_line_length(100), 1024u);
}

TEST(StereoDelay, ReservedRoomIsTouchedAndTheFirstEnableUsesIt) {
  // The room is written where it is reserved, so that switching the delay on
  // (on the mixer thread) neither allocates nor faults in fresh pages.
  StereoDelay d = stereo_delay_new(48000);
  // Reserving raises capacity but leaves the size at zero, so the delay still counts as unbuilt.
  delay_reserve(d, 48000);
  EXPECT_TRUE(d.line_left.empty());
  const std::size_t len = delay_line_length(48000);
  for (const std::vector<float>* line : {&d.line_left, &d.line_right}) {
    ASSERT_GE(line->capacity(), len);
    EXPECT_TRUE(test::pages_resident(line->data(), len * sizeof(float)));
  }
  const float* room = d.line_left.data();
  // Counts allocations made while enabling; there must be none.
  test::CountAllocations count;
  delay_set_params(d, 48000, on(320, 0.35f, 0.22f, true));
  EXPECT_EQ(count.count(), 0u);
  EXPECT_EQ(d.line_left.data(), room);
  EXPECT_EQ(d.line_left.size(), len);
}

TEST(StereoDelay, ImpulseEchoesAfterExactlyTheDelay) {
  StereoDelay d = stereo_delay_new(48000);
  // 100 ms is 4800 samples; zero feedback gives a single echo.
  delay_set_params(d, 48000, on(100, 0.0f, 1.0f, false));
  std::vector<float> l(6000, 0.0f), r(6000, 0.0f);
  l[0] = 1.0f;
  r[0] = -1.0f;
  run_blocks(d, l, r);
  EXPECT_EQ(l[0], 0.5f);  // dry 1 - 0.5 * mix
  EXPECT_EQ(r[0], -0.5f);
  for (std::size_t i = 1; i < l.size(); ++i) {
    if (i == 4800) {
      // The echo returns exactly at sample 4800 and at full level, and every other sample stays
      // exactly zero.
      EXPECT_EQ(l[i], 1.0f);
      EXPECT_EQ(r[i], -1.0f);
    } else {
      ASSERT_EQ(l[i], 0.0f) << i;
      ASSERT_EQ(r[i], 0.0f) << i;
    }
  }
}

TEST(StereoDelay, PingPongAlternatesSides) {
  StereoDelay d = stereo_delay_new(48000);
  delay_set_params(d, 48000, on(50, 0.8f, 1.0f, true));  // 2400 samples
  // Four echo periods plus 600 samples, so the last 200-sample window at 4 × 2400 fits.
  std::vector<float> l(4 * 2400 + 600, 0.0f), r(l.size(), 0.0f);
  l[0] = 1.0f;  // left-only impulse
  run_blocks(d, l, r);
  auto energy = [](const std::vector<float>& v, std::size_t from) {
    double e = 0;
    for (std::size_t i = from; i < from + 200; ++i) {
      e += double(v[i]) * v[i];
    }
    return e;
  };
  for (std::size_t k = 1; k <= 4; ++k) {
    const double el = energy(l, k * 2400), er = energy(r, k * 2400);
    // Odd echoes land on the left and even ones on the right, and the other side must be exactly
    // silent.
    if (k % 2 == 1) {
      EXPECT_GT(el, 1e-3) << k;
      EXPECT_EQ(er, 0.0) << k;
    } else {
      EXPECT_GT(er, 1e-3) << k;
      EXPECT_EQ(el, 0.0) << k;
    }
  }
}

TEST(StereoDelay, SettingClamps) {
  struct Case {
    float delay_ms, rebuilt_samples;
  };
  // 5 ms is raised to 10 ms (480 samples), 3000 ms is capped at 2000 ms (96000 samples), and 250
  // ms stays at 12000 samples.
  for (const Case& c : {Case{5, 480}, Case{3000, 96000}, Case{250, 12000}}) {
    StereoDelay d = stereo_delay_new(48000);
    delay_set_params(d, 48000, on(c.delay_ms, 0.3f, 0.5f, false));
    EXPECT_FLOAT_EQ(d.smoothed_delay, c.rebuilt_samples) << c.delay_ms;
  }
  auto tone = [](float hz, float rate) {
    StereoDelay d = stereo_delay_new(rate);
    auto c = on(300, 0.3f, 0.5f, false);
    c.tone_hz = hz;
    delay_set_params(d, rate, c);
    return d.tone_coef;
  };
  // 100 Hz and 400 Hz give the same coefficient, so the lower tone limit is at least 400 Hz; 30
  // kHz is held to at most 0.45 × rate.
  EXPECT_EQ(tone(100, 48000), tone(400, 48000));
  EXPECT_EQ(tone(30000, 48000), tone(0.45f * 48000, 48000));
  const float dt = 1.0f / 48000.0f, rc = 1.0f / (dsp::kTwoPi * 6500.0f);
  // A one-pole low-pass coefficient: at 6500 Hz and 48 kHz, dt ≈ 2.08e-5 and rc ≈ 2.45e-5, so the
  // coefficient is ≈ 0.46.
  EXPECT_FLOAT_EQ(tone(6500, 48000), dt / (rc + dt));

  // feedback above 0.92 acts as 0.92: the two give identical output.
  auto echo = [](float feedback) {
    StereoDelay d = stereo_delay_new(48000);
    delay_set_params(d, 48000, on(20, feedback, 1.0f, false));
    std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
    l[0] = 1.0f;
    run_blocks(d, l, r);
    return l;
  };
  // Feedback is clamped to 0 to 0.92, so out-of-range values echo identically to the limits.
  EXPECT_EQ(echo(1.5f), echo(0.92f));
  EXPECT_EQ(echo(-1.0f), echo(0.0f));
}

TEST(StereoDelay, GlideAndLineLifetime) {
  StereoDelay d = stereo_delay_new(48000);
  delay_set_params(d, 48000, on(100, 0.5f, 0.5f, false));
  std::vector<float> l(512, 0.25f), r(512, 0.25f);
  run_blocks(d, l, r);
  EXPECT_EQ(d.smoothed_delay, 4800.0f);
  // A new time glides 0.25 % of the way per sample instead of jumping.
  delay_set_params(d, 48000, on(200, 0.5f, 0.5f, false));
  // Setting a new time stores a target; the smoothed value does not move until samples are
  // processed.
  EXPECT_EQ(d.smoothed_delay, 4800.0f);
  float x = 0, y = 0;
  delay_process(d, std::span(&x, 1), std::span(&y, 1));
  // One sample moves 0.25% of the 4800-sample gap, to 4812.
  EXPECT_FLOAT_EQ(d.smoothed_delay, 4800.0f + 4800.0f * 0.0025f);

  // Off and on again keeps the lines; a rate move of more than 0.5 Hz rebuilds.
  const auto saved = d.line_left;
  auto off = on(200, 0.5f, 0.5f, false);
  off.enabled = false;
  delay_set_params(d, 48000, off);
  std::vector<float> l2(64, 0.9f), r2(64, 0.9f);
  // While disabled, input passes through unchanged.
  delay_process(d, l2, r2);
  EXPECT_EQ(l2[0], 0.9f);
  // A 0.4 Hz rate change is within tolerance, so the line contents survive.
  delay_set_params(d, 48000.4f, on(200, 0.5f, 0.5f, false));
  EXPECT_EQ(d.line_left, saved);
  delay_set_params(d, 44100, on(200, 0.5f, 0.5f, false));
  EXPECT_EQ(d.line_left.size(), delay_line_length(44100));
  // The rebuild also restarts writing at index 0.
  EXPECT_EQ(d.write_index, 0u);

  // A rate change while switched off still resizes the lines when switched on.
  delay_set_params(d, 96000, off);
  delay_set_params(d, 96000, on(200, 0.5f, 0.5f, false));
  EXPECT_EQ(d.line_left.size(), delay_line_length(96000));

  delay_process(d, l, r);
  // Reset zeroes the lines and tone state and snaps the smoothed delay to its target: 200 ms at 96
  // kHz is 19200 samples.
  delay_reset(d);
  EXPECT_EQ(d.write_index, 0u);
  EXPECT_EQ(d.tone_left, 0.0f);
  EXPECT_FLOAT_EQ(d.smoothed_delay, 200 * 0.001f * 96000);
  for (float v : d.line_left) {
    ASSERT_EQ(v, 0.0f);
  }
}

}  // namespace
}  // namespace vorlane::dsp
