/*
 * Tests the numeric helpers. Saturating casts clamp float or double values into an integer type's
 * range, truncate toward zero and map NaN to 0. Rounding sends halves away from zero before
 * clamping. Decibel conversion floors at -120 dB, and exactly zero gain maps back there. Very
 * small values are flushed to zero. Rates have a minimum of 8000. A total order on floats places
 * NaN above every number.
 */
#include "dsp/numeric.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vorlane::dsp {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SaturateCast, UnsignedTable) {
  struct Case {
    double in;
    std::uint64_t u64;
    std::uint32_t u32;
    std::uint16_t u16;
  };
  // A value of 2.9 truncates to 2, -0.75 goes to 0, and 2^64, which is above the uint64 maximum,
  // saturates. The same input clamps separately in each narrower type.
  const Case cases[] = {
      {0.0, 0, 0, 0},
      {-1.0, 0, 0, 0},
      {-0.75, 0, 0, 0},
      {2.9, 2, 2, 2},
      {65535.0, 65535, 65535, 65535},
      {65536.0, 65536, 65536, 65535},
      {4294967296.0, 4294967296ull, 4294967295u, 65535},
      {18446744073709551616.0, std::numeric_limits<std::uint64_t>::max(), 4294967295u, 65535},
      {kInf, std::numeric_limits<std::uint64_t>::max(), 4294967295u, 65535},
      {-kInf, 0, 0, 0},
      {kNaN, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturate_cast<std::uint64_t>(c.in), c.u64) << c.in;
    EXPECT_EQ(saturate_cast<std::uint32_t>(c.in), c.u32) << c.in;
    EXPECT_EQ(saturate_cast<std::uint16_t>(c.in), c.u16) << c.in;
    // Converting through float or widening to double first must give the same result.
    EXPECT_EQ(saturate_cast<std::uint64_t>(static_cast<float>(c.in)),
              saturate_cast<std::uint64_t>(static_cast<double>(static_cast<float>(c.in))));
  }
}

TEST(SaturateCast, SignedAndRounding) {
  EXPECT_EQ(saturate_cast<std::int16_t>(40000.0f), 32767);
  EXPECT_EQ(saturate_cast<std::int16_t>(-40000.0f), -32768);
  EXPECT_EQ(saturate_cast<std::int32_t>(kNaN), 0);
  EXPECT_EQ(saturate_cast<std::int64_t>(-kInf), std::numeric_limits<std::int64_t>::min());
  // Halves round away from zero, 2.5 to 3 and -2.5 to -3, and a negative result clamps to 0 in an
  // unsigned type.
  EXPECT_EQ(saturate_round<std::int32_t>(2.5f), 3);
  EXPECT_EQ(saturate_round<std::int32_t>(-2.5f), -3);
  EXPECT_EQ(saturate_round<std::uint32_t>(-2.5f), 0u);
}

TEST(Decibels, FloorRules) {
  // A gain of 1e-6 is exactly -120 dB and lands on the floor. A negative gain is measured by its
  // magnitude, so -0.5 gives -6.02 dB.
  EXPECT_EQ(gain_to_db(0.0f), -120.0f);
  EXPECT_EQ(gain_to_db(1e-6f), -120.0f);
  EXPECT_EQ(gain_to_db(kNaN), -120.0f);
  EXPECT_FLOAT_EQ(gain_to_db(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(gain_to_db(-0.5f), -6.0206f);
  // Any level at or below -120 dB maps to exactly zero gain, while -119.9 dB still gives a
  // positive gain.
  EXPECT_EQ(db_to_gain(-120.0f), 0.0f);
  EXPECT_EQ(db_to_gain(-200.0f), 0.0f);
  EXPECT_GT(db_to_gain(-119.9f), 0.0f);
  EXPECT_FLOAT_EQ(db_to_gain(-6.0206f), 0.5f);
  EXPECT_FLOAT_EQ(db_to_gain(0.0f), 1.0f);
}

TEST(Numeric, FlushAndFloors) {
  // The flush cutoff lies between 9e-25 and 2e-24 and applies to both signs.
  EXPECT_EQ(flush_tiny(9e-25f), 0.0f);
  EXPECT_EQ(flush_tiny(-9e-25f), 0.0f);
  EXPECT_EQ(flush_tiny(2e-24f), 2e-24f);
  EXPECT_EQ(floor_rate(0), 8000u);
  EXPECT_EQ(floor_rate(44), 8000u);
  EXPECT_EQ(floor_rate(44100), 44100u);
  // NaN sorts above every number but is not less than itself.
  EXPECT_TRUE(float_total_less(1.0f, kNaN));
  EXPECT_FALSE(float_total_less(kNaN, 1.0f));
  EXPECT_FALSE(float_total_less(kNaN, kNaN));
}

}  // namespace
}  // namespace vorlane::dsp
