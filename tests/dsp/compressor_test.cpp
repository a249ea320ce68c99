/*
 * Tests the compressor. It checks the static curve compressor_gain_db against worked values, the
 * steady-state gain and make-up, and what disabled settings and empty blocks do to the reading. It
 * also checks how compressor_set_params clamps time constants and handles rate changes.
 * compressor_set_params derives coefficients and makeup_gain from a CompressorConfig, and
 * compressor_process then updates envelope_db and gain_reduction_db while scaling both spans.
 */
#include "dsp/compressor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorlane::dsp {
namespace {

TEST(Compressor, StaticCurveTable) {
  struct Case {
    float env, threshold, ratio, knee, gain_db;
  };
  const Case cases[] = {
      // soft knee 6 dB, threshold -18, ratio 4 (slope 0.75)
      {-21, -18, 4, 6, 0.0f},
      {-30, -18, 4, 6, 0.0f},
      {-18, -18, 4, 6, -0.5625f},
      {-15, -18, 4, 6, -2.25f},
      {-10, -18, 4, 6, -6.0f},
      // hard knee at 0.01 dB or less, and a negative knee
      {-18, -18, 4, 0.01f, 0.0f},
      {-17, -18, 4, 0.0f, -0.75f},
      {-8, -18, 2, -3.0f, -5.0f},
      // ratio below 1 acts as 1
      {0, -18, 0.5f, 6, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(compressor_gain_db(c.env, c.threshold, c.ratio, c.knee), c.gain_db)
        << c.env << " " << c.knee;
  }
}

TEST(Compressor, SteadyLevelIsReducedByTheCurve) {
  CompressorConfig cfg;
  cfg.enabled = true;
  Compressor c;
  compressor_set_params(c, 48000, cfg);
  // Presetting the envelope to -10 dB, the input's own level, puts the detector at steady state
  // from the first frame. The sign of the right channel does not change its level.
  c.envelope_db = -10.0f;
  const float amp = std::pow(10.0f, -10.0f / 20.0f);
  std::vector<float> l(512, amp), r(512, -amp);
  compressor_process(c, l, r);
  EXPECT_NEAR(c.gain_reduction_db, -6.0f, 1e-3f);
  // A 6 dB cut is 10^(-0.3) ≈ 0.501 in amplitude.
  EXPECT_NEAR(l.back(), amp * std::pow(10.0f, -0.3f), 1e-5f);
  EXPECT_NEAR(r.back(), -amp * std::pow(10.0f, -0.3f), 1e-5f);

  // Make-up gain, and -120 dB make-up silences.
  cfg.makeup_gain_db = 6;
  compressor_set_params(c, 48000, cfg);
  // 6 dB of make-up is 10^(6/20) = 10^0.3 ≈ 1.995.
  EXPECT_FLOAT_EQ(c.makeup_gain, std::pow(10.0f, 0.3f));
  cfg.makeup_gain_db = -120;
  compressor_set_params(c, 48000, cfg);
  // With -120 dB make-up the output is exactly 0, not merely tiny.
  std::vector<float> l2(16, 0.5f), r2(16, 0.5f);
  compressor_process(c, l2, r2);
  for (float x : l2) {
    EXPECT_EQ(x, 0.0f);
  }
}

TEST(Compressor, DisabledAndEmptyBlocks) {
  CompressorConfig cfg;
  cfg.enabled = true;
  Compressor c;
  compressor_set_params(c, 48000, cfg);
  std::vector<float> l(4800, 0.9f), r(4800, 0.9f);
  compressor_process(c, l, r);
  const float gr = c.gain_reduction_db;
  EXPECT_LT(gr, -5.0f);
  std::vector<float> none;
  // An empty left span processes nothing even though right has frames, and the previous reading is
  // kept.
  compressor_process(c, none, r);  // empty: previous reading stays
  EXPECT_EQ(c.gain_reduction_db, gr);

  cfg.enabled = false;
  compressor_set_params(c, 48000, cfg);
  std::vector<float> l2{0.9f, 0.8f}, r2{0.7f, 0.6f};
  const auto l0 = l2;
  compressor_process(c, l2, r2);
  EXPECT_EQ(c.gain_reduction_db, 0.0f);
  EXPECT_EQ(l2, l0);
}

TEST(Compressor, TimeConstantClampsAndSkipRule) {
  CompressorConfig a;
  a.attack_ms = 0.0f;
  a.release_ms = 0.2f;
  Compressor c;
  compressor_set_params(c, 44100, a);
  // A 0 ms attack clamps to 0.1 ms and a 0.2 ms release clamps to 1 ms. Each coefficient is
  // exp(-1/(rate·ms·0.001)), so 0.1 ms at 44100 Hz is 4.41 frames.
  EXPECT_FLOAT_EQ(c.attack_coef, std::exp(-1.0f / (44100.0f * 0.1f * 0.001f)));
  EXPECT_FLOAT_EQ(c.release_coef, std::exp(-1.0f / (44100.0f * 1.0f * 0.001f)));
  c.envelope_db = -7.0f;
  // A rate 0.05 away from the current one counts as unchanged, so rate stays 44100.
  compressor_set_params(c, 44100.05f, a);
  EXPECT_EQ(c.rate, 44100.0f);
  compressor_set_params(c, 48000, a);
  EXPECT_EQ(c.rate, 48000.0f);
  EXPECT_EQ(c.envelope_db, -7.0f);  // an update never resets the detector
  compressor_reset(c);
  EXPECT_EQ(c.envelope_db, -120.0f);
}

}  // namespace
}  // namespace vorlane::dsp
