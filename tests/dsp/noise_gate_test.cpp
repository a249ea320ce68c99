/*
 * Tests the stereo noise gate. It covers the hold time counted in whole frames, the clamping of
 * range, attack and release when settings are applied, and the 3 dB hysteresis between the open
 * and close levels. It also checks that a disabled gate passes audio untouched. gate_set_params
 * recomputes coefficients without disturbing the running envelope, gain, hold counter or open
 * flag. gate_reset sets the gate closed, at range gain and with a -120 dB envelope.
 */
#include "dsp/noise_gate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorlane::dsp {
namespace {

// Sets only enabled and hold; threshold, range, attack and release keep their defaults.
NoiseGateConfig enabled_gate(float hold_ms) {
  NoiseGateConfig c;
  c.enabled = true;
  c.hold_ms = hold_ms;
  return c;
}

// Runs a loud burst, then silence, one frame at a time, and counts the frames
// the gate stayed open after its envelope fell below threshold - 3 dB.
std::uint64_t frames_held(float rate, float hold_ms) {
  NoiseGate g;
  gate_set_params(g, rate, enabled_gate(hold_ms));
  // Frames that stay open while the envelope sits below this level are the ones the hold keeps
  // open.
  const float close = g.settings.threshold_db - 3.0f;
  float l = 0.5f, r = 0.5f;
  // Two thousand frames at 0.5 open the gate and settle its envelope before the silence begins.
  for (int i = 0; i < 2000; ++i) {
    l = r = 0.5f;
    gate_process(g, std::span(&l, 1), std::span(&r, 1));
  }
  EXPECT_TRUE(g.open);
  std::uint64_t held = 0;
  // The 200000-frame cap ends the loop if the gate never closes, and the EXPECT_FALSE below then
  // reports the failure.
  for (int i = 0; i < 200000 && g.open; ++i) {
    l = r = 0.0f;
    gate_process(g, std::span(&l, 1), std::span(&r, 1));
    if (g.open && g.envelope_db < close) {
      ++held;
    }
  }
  EXPECT_FALSE(g.open);
  return held;
}

TEST(NoiseGate, HoldCountsExactly) {
  struct Case {
    float rate, hold_ms;
    std::uint64_t held;
  };
  // The expected hold is rate times hold_ms divided by 1000. For example, 48000 × 0.090 = 4320,
  // 44100 × 0.010 = 441 and 96000 × 0.0015 = 144. A zero hold keeps no frames.
  const Case cases[] = {{48000, 0, 0}, {48000, 90, 4320}, {44100, 10, 441}, {96000, 1.5f, 144}};
  for (const Case& c : cases) {
    EXPECT_EQ(frames_held(c.rate, c.hold_ms), c.held) << c.rate << " " << c.hold_ms;
  }
}

TEST(NoiseGate, SettingClampsTable) {
  struct Case {
    NoiseGateConfig cfg;
    float range_gain;
    float attack_as_ms, release_as_ms;
  };
  auto with = [](float range, float attack, float release) {
    NoiseGateConfig c;
    c.range_db = range;
    c.attack_ms = attack;
    c.release_ms = release;
    return c;
  };
  // Range is clamped to [-80, 0] dB, so -100 becomes 10^-4 and +6 becomes unity. Attack has a
  // floor of 0.2 ms and release a floor of 1 ms, so zero, 0.5 and negative times land on those
  // bounds. A range of -20 dB gives a gain of exactly 0.1.
  const Case cases[] = {
      {with(-100, 4, 160), std::pow(10.0f, -80 * 0.05f), 4, 160},
      {with(6, 4, 160), 1.0f, 4, 160},
      {with(-36, 0.0f, 0.5f), std::pow(10.0f, -36 * 0.05f), 0.2f, 1.0f},
      {with(-20, -3, -3), 0.1f, 0.2f, 1.0f},
  };
  for (const Case& c : cases) {
    NoiseGate g;
    gate_set_params(g, 48000, c.cfg);
    EXPECT_FLOAT_EQ(g.range_gain, c.range_gain);
    // Each coefficient is exp(-1 / (rate × ms / 1000)); for a 4 ms attack at 48 kHz that is
    // exp(-1/192).
    EXPECT_FLOAT_EQ(g.attack_coef, std::exp(-1.0f / (48000.0f * c.attack_as_ms * 0.001f)));
    EXPECT_FLOAT_EQ(g.release_coef, std::exp(-1.0f / (48000.0f * c.release_as_ms * 0.001f)));
  }
}

TEST(NoiseGate, HysteresisAndSilenceGain) {
  NoiseGate g;
  gate_set_params(g, 48000, enabled_gate(0));
  // A steady level between threshold - 3 and threshold never opens a closed gate.
  const float between = std::pow(10.0f, -43.5f / 20.0f);
  // Four seconds at 48 kHz give the envelope time to settle on the input level.
  std::vector<float> l(192000, between), r(192000, between);
  gate_process(g, l, r);
  EXPECT_FALSE(g.open);
  EXPECT_NEAR(g.envelope_db, -43.5f, 0.01f);
  // While closed, the gate's gain settles on range_gain.
  EXPECT_NEAR(g.gain, g.range_gain, 1e-4f);
  // Reaching the threshold opens it; falling back between the two keeps it open.
  const float at = std::pow(10.0f, -41.0f / 20.0f);
  std::vector<float> l2(4800, at), r2(4800, at);
  gate_process(g, l2, r2);
  EXPECT_TRUE(g.open);
  std::vector<float> l3(48000, between), r3(48000, between);
  gate_process(g, l3, r3);
  EXPECT_TRUE(g.open);
  // Once open and settled, the gate passes the signal at unity gain.
  EXPECT_NEAR(l3.back(), between, 1e-6f);
}

TEST(NoiseGate, DisabledIsUntouchedAndSkipKeepsState) {
  NoiseGate g;
  NoiseGateConfig off;
  gate_set_params(g, 48000, off);
  std::vector<float> l{0.1f, -0.2f, 0.0f}, r{0.3f, 0.4f, 0.5f};
  const auto l0 = l, r0 = r;
  gate_process(g, l, r);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, r0);
  // A disabled gate does not even update its envelope, which stays at the -120 dB floor.
  EXPECT_EQ(g.envelope_db, -120.0f);

  gate_set_params(g, 48000, enabled_gate(90));
  std::vector<float> loud(600, 0.5f), loud2(600, 0.5f);
  gate_process(g, loud, loud2);
  const NoiseGate snapshot = g;
  // A rate within 0.05 Hz, with equal settings, counts as unchanged, so the stored rate is not
  // updated.
  gate_set_params(g, 48000.05f, enabled_gate(90));
  EXPECT_EQ(g.rate, snapshot.rate);
  auto slower = enabled_gate(90);
  slower.release_ms = 300;
  gate_set_params(g, 48000, slower);  // changes coefficients, never the running state
  EXPECT_EQ(g.envelope_db, snapshot.envelope_db);
  EXPECT_EQ(g.gain, snapshot.gain);
  EXPECT_EQ(g.hold_counter, snapshot.hold_counter);
  EXPECT_EQ(g.open, snapshot.open);

  // Reset puts the gate back to closed, at range gain, with no hold pending.
  gate_reset(g);
  EXPECT_EQ(g.envelope_db, -120.0f);
  EXPECT_EQ(g.gain, g.range_gain);
  EXPECT_FALSE(g.open);
  EXPECT_EQ(g.hold_counter, 0u);
}

}  // namespace
}  // namespace vorlane::dsp
