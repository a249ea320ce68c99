#include "dsp/true_peak_detector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vorlane::dsp {
namespace {

TEST(TruePeakDetector, TableHasUnitDcGainPerPhase) {
  const TruePeakTable& t = true_peak_table();
  EXPECT_EQ(&t, &true_peak_table());  // built once, shared
  for (std::size_t p = 0; p < kTruePeakPhases; ++p) {
    double sum = 0;
    for (float h : t[p]) {
      sum += h;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << p;
  }
  // Phase 0 is essentially a unit tap at 5; the half-sample phase is symmetric
  // about 5.5 in its sinc and peaks at taps 5 and 6.
  EXPECT_NEAR(t[0][5], 1.0f, 1e-6f);
  EXPECT_NEAR(t[0][4], 0.0f, 1e-6f);
  EXPECT_GT(t[2][5], 0.5f);
  EXPECT_GT(t[2][6], 0.5f);
  EXPECT_LT(t[2][0], 0.05f);
}

TEST(TruePeakDetector, ReportsTheFrameSixBackAndPeaksBetweenSamples) {
  // An impulse is reported as the sample itself exactly six pushes later.
  TruePeakDetector d;
  float out[12];
  for (int i = 0; i < 12; ++i) {
    out[i] = true_peak_detect(d, i == 0 ? 1.0f : 0.0f, 0.0f);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_LT(out[i], 0.3f) << i;
  }
  EXPECT_EQ(out[6], 1.0f);
  EXPECT_LT(out[11], 0.3f);

  // A full-scale sine at a quarter of the rate, sampled 45 degrees off its
  // crests, has samples of 0.707 but a true peak of 1.
  TruePeakDetector s;
  float peak = 0;
  for (int i = 0; i < 400; ++i) {
    const float x = std::sin(1.5707963f * float(i) + 0.7853982f);
    const float p = true_peak_detect(s, x, -x);
    if (i > 20) {
      peak = std::max(peak, p);
    }
  }
  EXPECT_NEAR(peak, 1.0f, 0.01f);

  // NaN samples are ignored; reset clears the history.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(std::isnan(true_peak_detect(s, nan, 0.5f)));
  true_peak_reset(s);
  EXPECT_EQ(s.position, 0u);
  EXPECT_EQ(true_peak_detect(s, 0.0f, 0.0f), 0.0f);
}

TEST(TruePeakDetector, BlockGivesWhatFrameByFrameGives) {
  // Runs of every length up to a full block, noise with a NaN now and then:
  // the same peaks, bit for bit, and the same history afterwards.
  std::vector<float> l(2000), r(2000);
  std::uint32_t x = 5;
  for (std::size_t i = 0; i < l.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    l[i] = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    r[i] = i % 97 == 3 ? std::numeric_limits<float>::quiet_NaN() : -0.5f * l[i];
  }
  TruePeakDetector one, block;
  std::size_t at = 0;
  for (const std::size_t run : {1u, 3u, 4u, 11u, 12u, 13u, 256u, 100u, 7u, 256u}) {
    std::vector<float> got(run);
    true_peak_detect_block(block, l.data() + at, r.data() + at, got.data(), run);
    for (std::size_t i = 0; i < run; ++i) {
      const float want = true_peak_detect(one, l[at + i], r[at + i]);
      ASSERT_EQ(std::memcmp(&want, &got[i], sizeof(float)), 0) << at + i;
    }
    at += run;
    EXPECT_EQ(block.position, one.position);
    EXPECT_EQ(block.left, one.left);
  }
}

}  // namespace
}  // namespace vorlane::dsp
