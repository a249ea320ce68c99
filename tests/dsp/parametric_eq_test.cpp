/*
 * Tests the stereo parametric EQ. It has five biquad sections: a high-pass, a low shelf, a peak, a
 * high shelf and a low-pass. Each section turns on only when its setting moves far enough from
 * neutral. eq_set_params redesigns coefficients when the settings change or the rate moves by 0.1
 * Hz or more, and it always keeps the filter memory. eq_process runs only the active sections over
 * the shorter channel's length and flushes tiny state to zero. design_biquad and design_pass clamp
 * frequency and Q, and they leave a section inactive for a non-positive rate; biquad_magnitude
 * checks the resulting response.
 */
#include "dsp/parametric_eq.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/numeric.hpp"
#include "support/test_signals.hpp"

namespace vorlane::dsp {
namespace {

// Compares raw bytes, so bit patterns that == treats as equal can still differ here.
bool bit_equal(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Moves every setting off neutral so all five sections are active.
ParametricEqConfig busy_config() {
  ParametricEqConfig c;
  c.enabled = true;
  c.high_pass_hz = 80;
  c.low_gain_db = 3;
  c.mid_gain_db = -4;
  c.high_gain_db = 2;
  c.low_pass_hz = 15000;
  return c;
}

// Compares the active flag and the five coefficients but not the filter state.
bool same_coefficients(const Biquad& a, const Biquad& b) {
  return a.active == b.active && a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 &&
         a.a2 == b.a2;
}

TEST(ParametricEq, NewEqIsInactiveAtRateZero) {
  ParametricEq eq;
  // A default EQ has rate 0 and inactive, unity-passing sections with zeroed state.
  EXPECT_EQ(eq.rate, 0.0f);
  EXPECT_FALSE(eq.settings.enabled);
  EXPECT_EQ(eq.settings, ParametricEqConfig{});
  for (const Biquad& b : eq.sections) {
    EXPECT_FALSE(b.active);
    EXPECT_EQ(b.b0, 1.0f);
    EXPECT_EQ(b.left.s1, 0.0f);
  }
}

TEST(ParametricEq, DisabledOrAllInactiveLeavesBuffersBitIdentical) {
  // Enabled but every section inactive: flat gains, HP at 22, LP at 19800.
  ParametricEqConfig flat;
  flat.enabled = true;
  flat.high_pass_hz = 22;
  flat.low_pass_hz = 19800;
  ParametricEq eq;
  eq_set_params(eq, 48000, flat);
  for (const Biquad& b : eq.sections) {
    EXPECT_FALSE(b.active);
  }
  auto l = test::uniform_noise(1000, 1, 1.0f), r = test::uniform_noise(1000, 2, 1.0f);
  auto l0 = l, r0 = r;
  eq_process(eq, l, r);
  EXPECT_TRUE(bit_equal(l, l0));
  EXPECT_TRUE(bit_equal(r, r0));

  // Disabled after running: buffers untouched and filter memory kept.
  ParametricEq busy;
  eq_set_params(busy, 48000, busy_config());
  eq_process(busy, l, r);
  // Copies every section, coefficients and state included, before the EQ is disabled.
  const auto memory = busy.sections;
  auto off = busy_config();
  off.enabled = false;
  // Disabling neither processes audio nor clears state, so re-enabling with the same config
  // restores identical coefficients and memory.
  eq_set_params(busy, 48000, off);
  auto l1 = test::uniform_noise(512, 3, 1.0f), r1 = test::uniform_noise(512, 4, 1.0f);
  auto l2 = l1, r2 = r1;
  eq_process(busy, l1, r1);
  EXPECT_TRUE(bit_equal(l1, l2));
  EXPECT_TRUE(bit_equal(r1, r2));
  eq_set_params(busy, 48000, busy_config());
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(busy.sections[i].left.s1, memory[i].left.s1);
    EXPECT_EQ(busy.sections[i].right.s2, memory[i].right.s2);
    EXPECT_TRUE(same_coefficients(busy.sections[i], memory[i]));
  }
}

TEST(ParametricEq, ActivationThresholds) {
  struct Case {
    const char* what;
    float high_pass_hz, low_pass_hz, low_gain, mid_gain, high_gain;
    std::size_t section;
    bool active;
  };
  // The high-pass turns on above 22 Hz and the low-pass below 19800 Hz. A gain section turns on at
  // a magnitude of 0.01 dB, while 0.009 dB stays off. The neutral 20 Hz and 20000 Hz settings keep
  // the other sections off.
  const Case cases[] = {
      {"hp 22 stays off", 22.0f, 20000, 0, 0, 0, ParametricEq::kHighPass, false},
      {"hp 22.1 is on", 22.1f, 20000, 0, 0, 0, ParametricEq::kHighPass, true},
      {"lp 19800 stays off", 20, 19800.0f, 0, 0, 0, ParametricEq::kLowPass, false},
      {"lp 19799 is on", 20, 19799.0f, 0, 0, 0, ParametricEq::kLowPass, true},
      {"peak 0.009 dB off", 20, 20000, 0, 0.009f, 0, ParametricEq::kPeak, false},
      {"peak 0.01 dB on", 20, 20000, 0, 0.01f, 0, ParametricEq::kPeak, true},
      {"peak -0.01 dB on", 20, 20000, 0, -0.01f, 0, ParametricEq::kPeak, true},
      {"low shelf 0.009 dB off", 20, 20000, 0.009f, 0, 0, ParametricEq::kLowShelf, false},
      {"low shelf -0.01 dB on", 20, 20000, -0.01f, 0, 0, ParametricEq::kLowShelf, true},
      {"high shelf 0.01 dB on", 20, 20000, 0, 0, 0.01f, ParametricEq::kHighShelf, true},
      {"high shelf -0.009 dB off", 20, 20000, 0, 0, -0.009f, ParametricEq::kHighShelf, false},
  };
  for (const Case& c : cases) {
    ParametricEqConfig cfg;
    cfg.enabled = true;
    cfg.high_pass_hz = c.high_pass_hz;
    cfg.low_pass_hz = c.low_pass_hz;
    cfg.low_gain_db = c.low_gain;
    cfg.mid_gain_db = c.mid_gain;
    cfg.high_gain_db = c.high_gain;
    ParametricEq eq;
    eq_set_params(eq, 48000, cfg);
    EXPECT_EQ(eq.sections[c.section].active, c.active) << c.what;
    for (std::size_t i = 0; i < 5; ++i) {
      if (i != c.section) {
        EXPECT_FALSE(eq.sections[i].active) << c.what << " section " << i;
      }
    }
  }
}

TEST(ParametricEq, ResponseAtDesignFrequencies) {
  struct Case {
    BiquadKind kind;
    float freq, q, gain_db;
    double probe_hz;  // where the response equals the gain
  };
  // Each probe is where the full gain appears: the peak at its centre, the low shelf near DC at 1
  // Hz, and the high shelf at 23900 Hz, close to Nyquist for 48 kHz.
  const Case cases[] = {
      {BiquadKind::Peak, 1000, 1.0f, 6.0f, 1000},
      {BiquadKind::Peak, 3000, 4.0f, -9.0f, 3000},
      {BiquadKind::LowShelf, 120, 0.707f, 5.0f, 1},
      {BiquadKind::HighShelf, 8000, 0.707f, -7.0f, 23900},
  };
  for (const Case& c : cases) {
    Biquad b;
    design_biquad(b, c.kind, 48000, c.freq, c.q, c.gain_db);
    ASSERT_TRUE(b.active);
    EXPECT_NEAR(20 * std::log10(biquad_magnitude(b, 48000, c.probe_hz)), c.gain_db, 0.05)
        << int(c.kind) << " " << c.freq;
  }
  // The process path agrees with the coefficients: a 1 kHz sine through a
  // +6 dB peak at 1 kHz comes out twice as loud in steady state.
  ParametricEqConfig cfg;
  cfg.enabled = true;
  // 6.0206 dB is a factor of 2, so a 0.25 sine should peak at 0.5 once the filter settles, which
  // is why only the second half is measured.
  cfg.mid_gain_db = 6.0206f;
  ParametricEq eq;
  eq_set_params(eq, 48000, cfg);
  std::vector<float> l(48000), r(48000);
  for (std::size_t i = 0; i < l.size(); ++i) {
    l[i] = r[i] = 0.25f * std::sin(dsp::kTwoPi * 1000.0f * float(i) / 48000.0f);
  }
  eq_process(eq, l, r);
  float peak = 0;
  for (std::size_t i = 24000; i < l.size(); ++i) {
    peak = std::max(peak, std::fabs(l[i]));
  }
  EXPECT_NEAR(peak, 0.5f, 0.002f);
  // High-pass at its corner is down 3 dB; low-pass likewise.
  Biquad hp, lp;
  design_pass(hp, PassKind::HighPass, 48000, 100, 1.414f);
  design_pass(lp, PassKind::LowPass, 48000, 5000, 1.414f);
  // Each pass filter is -3.01 dB at its corner, and the high-pass at 10 Hz is below 0.02, about
  // -34 dB.
  EXPECT_NEAR(20 * std::log10(biquad_magnitude(hp, 48000, 100)), -3.01, 0.05);
  EXPECT_NEAR(20 * std::log10(biquad_magnitude(lp, 48000, 5000)), -3.01, 0.05);
  EXPECT_LT(biquad_magnitude(hp, 48000, 10), 0.02);
}

TEST(ParametricEq, DesignClamps) {
  // Frequencies outside [10, 0.495 * rate] and Q below 0.1 are designed at the bound.
  struct Case {
    float rate, freq, q, same_freq, same_q;
  };
  // At 8 kHz the top frequency bound is 0.495 × 8000 = 3960. The low bound is 10 Hz, and a NaN
  // frequency is also designed at 10 Hz. A Q below 0.1, even a negative one, is designed at 0.1.
  const Case cases[] = {
      {8000, 5000, 1.0f, 3960, 1.0f},
      {8000, 1e9f, 1.0f, 3960, 1.0f},
      {48000, 3, 1.0f, 10, 1.0f},
      {48000, 1000, 0.01f, 1000, 0.1f},
      {48000, 1000, -5.0f, 1000, 0.1f},
      {48000, std::numeric_limits<float>::quiet_NaN(), 1.0f, 10, 1.0f},
  };
  for (const Case& c : cases) {
    for (BiquadKind k : {BiquadKind::LowShelf, BiquadKind::HighShelf, BiquadKind::Peak}) {
      Biquad a, b;
      design_biquad(a, k, c.rate, c.freq, c.q, 4.0f);
      design_biquad(b, k, c.rate, c.same_freq, c.same_q, 4.0f);
      EXPECT_TRUE(same_coefficients(a, b)) << c.rate << " " << c.freq << " " << c.q;
    }
  }
  Biquad inactive;
  // A rate of zero or below leaves the section inactive for both design functions.
  design_biquad(inactive, BiquadKind::Peak, 0.0f, 1000, 1, 6);
  EXPECT_FALSE(inactive.active);
  design_pass(inactive, PassKind::LowPass, -1.0f, 1000, 1.414f);
  EXPECT_FALSE(inactive.active);
}

TEST(ParametricEq, SkipRuleAndRedesignKeepState) {
  ParametricEq eq;
  eq_set_params(eq, 48000, busy_config());
  auto l = test::uniform_noise(512, 5, 1.0f), r = test::uniform_noise(512, 6, 1.0f);
  eq_process(eq, l, r);
  const auto before = eq.sections;

  // 0.05 Hz away with equal settings: nothing is touched.
  eq_set_params(eq, 48000.05f, busy_config());
  // A 0.05 Hz rate difference with equal settings is below the change threshold, so the rate stays
  // at 48000.
  EXPECT_EQ(eq.rate, 48000.0f);
  // 0.1 Hz away: everything is redesigned, the filter memory stays.
  eq_set_params(eq, 48000.1f, busy_config());
  // Redesigned coefficients match a fresh EQ at that rate, while the loop below confirms that each
  // s1 and s2 state word is carried over.
  EXPECT_EQ(eq.rate, 48000.1f);
  ParametricEq fresh;
  eq_set_params(fresh, 48000.1f, busy_config());
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(same_coefficients(eq.sections[i], fresh.sections[i])) << i;
    EXPECT_EQ(eq.sections[i].left.s1, before[i].left.s1);
    EXPECT_EQ(eq.sections[i].left.s2, before[i].left.s2);
    EXPECT_EQ(eq.sections[i].right.s1, before[i].right.s1);
    EXPECT_EQ(eq.sections[i].right.s2, before[i].right.s2);
  }
  // A gain change redesigns coefficients only.
  auto louder = busy_config();
  louder.mid_gain_db = 8;
  eq_set_params(eq, 48000.1f, louder);
  EXPECT_FALSE(same_coefficients(eq.sections[ParametricEq::kPeak], fresh.sections[2]));
  EXPECT_EQ(eq.sections[ParametricEq::kPeak].left.s1, before[2].left.s1);

  // A NaN setting always counts as a change (the rate moves along with it)
  // and never yields NaN coefficients.
  auto bad = busy_config();
  bad.mid_gain_db = std::numeric_limits<float>::quiet_NaN();
  // A NaN setting never compares equal to itself, so each call counts as a change and takes the
  // 48000.05 rate; the peak designed from a NaN gain ends up inactive.
  eq_set_params(eq, 48000.0f, bad);
  eq_set_params(eq, 48000.05f, bad);
  EXPECT_EQ(eq.rate, 48000.05f);
  EXPECT_FALSE(eq.sections[ParametricEq::kPeak].active);
}

TEST(ParametricEq, ShorterBufferAndTinyStateFlush) {
  ParametricEq eq;
  eq_set_params(eq, 48000, busy_config());
  auto l = test::uniform_noise(600, 7, 1.0f), r = test::uniform_noise(500, 8, 1.0f);
  const auto l0 = l;
  // Only min(600, 500) frames are processed, so left samples 500 to 599 pass through unchanged.
  eq_process(eq, l, r);
  for (std::size_t i = 500; i < 600; ++i) {
    EXPECT_EQ(l[i], l0[i]);
  }
  EXPECT_NE(l[10], l0[10]);

  // Feeding values far below 1e-24 leaves every state word exactly 0.
  ParametricEq quiet;
  eq_set_params(quiet, 48000, busy_config());
  // Inputs of ±1e-30 are below the flush cutoff, so all four state words of every section stay
  // exactly 0.
  std::vector<float> tl(64, 1e-30f), tr(64, -1e-30f);
  eq_process(quiet, tl, tr);
  for (const Biquad& b : quiet.sections) {
    EXPECT_EQ(b.left.s1, 0.0f);
    EXPECT_EQ(b.left.s2, 0.0f);
    EXPECT_EQ(b.right.s1, 0.0f);
    EXPECT_EQ(b.right.s2, 0.0f);
  }
  std::vector<float> e;
  eq_process(quiet, e, tr);  // n = 0: nothing happens
}

}  // namespace
}  // namespace vorlane::dsp
