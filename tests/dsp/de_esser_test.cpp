/*
 * Tests the de-esser, which splits each channel at freq_hz into a two-stage low band and a
 * two-stage high band and lowers the high band while its envelope is over the threshold. It checks
 * how deesser_set_params clamps the split and designs the filters even when disabled. It also
 * checks that inactive settings leave both audio and state alone, that below threshold the bands
 * sum to a flat magnitude, and that reduction stops at 24 dB.
 */
#include "dsp/de_esser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

std::vector<float> sine(std::size_t n, float freq, float amp, float rate = 48000) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = amp * std::sin(dsp::kTwoPi * freq * float(i) / rate);
  }
  return v;
}

DeEsserConfig on(float freq, float threshold, float max_reduction) {
  DeEsserConfig c;
  c.enabled = true;
  c.freq_hz = freq;
  c.threshold_db = threshold;
  c.max_reduction_db = max_reduction;
  return c;
}

// Exact float comparison of the five coefficients. Filter state is not compared.
bool same_coefficients(const Biquad& a, const Biquad& b) {
  return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

TEST(DeEsser, SplitFrequencyClamps) {
  struct Case {
    float rate, freq, designed;
  };
  const Case cases[] = {
      {48000, 2000, 3000}, {48000, 15000, 12000}, {16000, 11000, 7920}, {48000, 6500, 6500}};
  for (const Case& c : cases) {
    DeEsser a, b;
    deesser_set_params(a, c.rate, on(c.freq, -24, 9));
    deesser_set_params(b, c.rate, on(c.designed, -24, 9));
    EXPECT_TRUE(same_coefficients(a.low_pass1, b.low_pass1)) << c.freq;
    EXPECT_TRUE(same_coefficients(a.high_pass2, b.high_pass2)) << c.freq;
    // Both stages of a band share the same coefficients.
    EXPECT_TRUE(same_coefficients(a.low_pass1, a.low_pass2));
    EXPECT_TRUE(a.low_pass1.active && a.high_pass1.active);
  }
  // Designed even while disabled.
  DeEsser off;
  auto cfg = on(6500, -24, 9);
  cfg.enabled = false;
  deesser_set_params(off, 48000, cfg);
  EXPECT_TRUE(off.high_pass1.active);
  // Attack is 1.5 ms and release 40 ms, which is 72 and 1920 frames at 48 kHz.
  EXPECT_FLOAT_EQ(off.attack_coef, std::exp(-1.0f / (48000.0f * 0.0015f)));
  EXPECT_FLOAT_EQ(off.release_coef, std::exp(-1.0f / (48000.0f * 0.04f)));
}

TEST(DeEsser, InactiveCasesLeaveBuffersUntouched) {
  // A max reduction of 0.05 or 0 counts as inactive, just like disabled. The -60 threshold ensures
  // a 0.8 sine would otherwise trigger it.
  for (const DeEsserConfig& c : {on(6500, -60, 0.05f), on(6500, -60, 0.0f), [] {
                                   auto x = on(6500, -60, 9);
                                   x.enabled = false;
                                   return x;
                                 }()}) {
    DeEsser d;
    deesser_set_params(d, 48000, c);
    auto l = sine(512, 9000, 0.8f), r = sine(512, 7000, 0.8f);
    const auto l0 = l, r0 = r;
    deesser_process(d, l, r);
    EXPECT_EQ(0, std::memcmp(l.data(), l0.data(), l.size() * 4));
    EXPECT_EQ(0, std::memcmp(r.data(), r0.data(), r.size() * 4));
    // Inactive processing leaves the envelope at its -120 floor and the filter state at 0.
    EXPECT_EQ(d.envelope_db, -120.0f);
    EXPECT_EQ(d.low_pass1.left.s1, 0.0f);
  }
}

TEST(DeEsser, BelowThresholdGivesTheFlatCrossoverSum) {
  DeEsser d;
  deesser_set_params(d, 48000, on(6500, -24, 9));
  // A 0.01 amplitude is -40 dB peak, below the -24 threshold, so g stays 1 throughout.
  auto l = sine(9600, 6500, 0.01f), r = sine(9600, 1000, 0.01f);
  const auto l0 = l;
  deesser_process(d, l, r);
  EXPECT_LT(d.envelope_db, -24.0f);
  bool differs = false;
  float peak = 0;
  // Starting at frame 4800 skips the filters' start-up transient.
  for (std::size_t i = 4800; i < l.size(); ++i) {
    differs |= l[i] != l0[i];
    peak = std::max(peak, std::fabs(l[i]));
  }
  EXPECT_TRUE(differs);             // phase-shifted, not the dry input
  EXPECT_NEAR(peak, 0.01f, 2e-4f);  // but flat in magnitude, even at the split
}

TEST(DeEsser, ReductionIsCappedAt24Db) {
  auto run = [](float max_reduction) {
    DeEsser d;
    deesser_set_params(d, 48000, on(6500, -60, max_reduction));
    auto l = sine(4800, 10000, 0.5f), r = sine(4800, 10000, 0.5f);
    deesser_process(d, l, r);
    return l;
  };
  // Settings of 24, 30 and 1000 give identical output because of the cap, while 9 gives a lighter
  // cut.
  const auto capped = run(24), over = run(30), huge = run(1000), light = run(9);
  EXPECT_EQ(capped, over);
  EXPECT_EQ(capped, huge);
  EXPECT_NE(capped, light);
  float peak_capped = 0, peak_light = 0;
  for (std::size_t i = 2400; i < capped.size(); ++i) {
    peak_capped = std::max(peak_capped, std::fabs(capped[i]));
    peak_light = std::max(peak_light, std::fabs(light[i]));
  }
  EXPECT_LT(peak_capped, peak_light);
  // Even the 9 dB setting brings the 10 kHz peak below 0.5·10^(-6/20) ≈ 0.25.
  EXPECT_LT(peak_light, 0.5f * std::pow(10.0f, -6.0f / 20.0f));
}

}  // namespace
}  // namespace vorlane::dsp
