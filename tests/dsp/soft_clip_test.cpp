/*
 * Checks the soft clipper against a table: inputs up to 0.995 in magnitude pass unchanged, larger
 * ones bend smoothly toward ±1 and reach it by 2, and the output never exceeds 1 in magnitude. It
 * also checks that NaN passes through and that the curve is continuous in value and slope at the
 * knee, then rises monotonically.
 */
#include "dsp/soft_clip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlane::dsp {
namespace {

TEST(SoftClip, Table) {
  struct Case {
    float in, out, tol;
  };
  // Zero tolerance in the first rows means the linear region must be exact, not merely close.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f},
      {0.5f, 0.5f, 0.0f},
      {0.995f, 0.995f, 0.0f},
      {-0.995f, -0.995f, 0.0f},
      {1.0f, 0.998808f, 1e-6f},
      {-1.0f, -0.998808f, 1e-6f},
      {1.02f, 0.9999995f, 2e-7f},
      {-2.0f, -1.0f, 0.0f},
      {2.0f, 1.0f, 0.0f},
      {1e30f, 1.0f, 0.0f},
      {std::numeric_limits<float>::infinity(), 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(soft_clip(c.in), c.out, c.tol) << c.in;
    EXPECT_LE(std::fabs(soft_clip(c.in)), 1.0f);
  }
  EXPECT_TRUE(std::isnan(soft_clip(std::numeric_limits<float>::quiet_NaN())));
  // Continuous in value and slope at the knee, and monotonic above it.
  EXPECT_NEAR(soft_clip(0.99501f) - 0.995f, 0.00001f, 1e-7f);
  float prev = 0.995f;
  // Steps of 0.001 up to 1.2 cover the bend, where each output must be at least the one before.
  for (float x = 0.996f; x < 1.2f; x += 0.001f) {
    EXPECT_GE(soft_clip(x), prev);
    prev = soft_clip(x);
  }
}

}  // namespace
}  // namespace vorlane::dsp
