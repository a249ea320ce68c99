#pragma once
// Numeric helpers shared by every library: saturating float-to-integer
// conversion, dB <-> linear gain with the -120 dB silence floor, and the
// denormal flush that every recursive filter applies to its state.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <numbers>

namespace vorlane::dsp {

/// Converts a float to an integer type, saturating: NaN gives 0, values below
/// the type's minimum give the minimum (0 for unsigned types), values above the
/// maximum give the maximum. Fractions are truncated toward zero.
/// A plain cast of an out-of-range or NaN float is undefined behaviour.
template <std::integral I, std::floating_point F>
constexpr I saturate_cast(F v) noexcept {
  if (std::isnan(v)) {
    return I{0};
  }
  // Compare in long double so 2^64 and friends are represented exactly.
  const long double x = static_cast<long double>(v);
  constexpr long double lo = static_cast<long double>(std::numeric_limits<I>::min());
  constexpr long double hi = static_cast<long double>(std::numeric_limits<I>::max());
  if (x <= lo) {
    return std::numeric_limits<I>::min();
  }
  if (x >= hi) {
    return std::numeric_limits<I>::max();
  }
  return static_cast<I>(x);
}

/// Rounds half away from zero, then saturates.
template <std::integral I, std::floating_point F>
constexpr I saturate_round(F v) noexcept {
  return saturate_cast<I>(std::round(v));
}

/// Level of a gain in dB: 20*log10(|x|), or -120 when |x| <= 1e-6.
inline float gain_to_db(float x) noexcept {
  const float a = std::fabs(x);
  if (!(a > 1e-6f)) {
    return -120.0f;
  }
  return 20.0f * std::log10(a);
}

/// Linear gain of a dB value: 10^(dB*0.05); at or below -120 dB it is 0.
inline float db_to_gain(float db) noexcept {
  if (db <= -120.0f) {
    return 0.0f;
  }
  return std::pow(10.0f, db * 0.05f);
}

/// Recursive filter state below 1e-24 in magnitude is set to zero, so that
/// decaying tails never reach the slow denormal range.
inline float flush_tiny(float x) noexcept {
  return std::fabs(x) < 1e-24f ? 0.0f : x;
}
inline double flush_tiny(double x) noexcept {
  return std::fabs(x) < 1e-24 ? 0.0 : x;
}

/// std::fmax / std::fmin semantics (a NaN argument yields the other one)
/// without the library call they compile to on x86-64, for per-sample paths.
inline float max_num(float a, float b) noexcept {
  return (a < b || a != a) ? b : a;
}
inline float min_num(float a, float b) noexcept {
  return (b < a || a != a) ? b : a;
}

/// Clamps x to [lo, hi]; a NaN x gives lo. Settings clamps use it so that a
/// NaN setting falls to a bound instead of poisoning filter or gain state.
inline float fclamp(float x, float lo, float hi) noexcept {
  return min_num(max_num(x, lo), hi);
}

/// Sample rates size buffers and converters only after this floor.
inline constexpr std::uint32_t kMinSampleRate = 8000;

/// A rate in Hz raised to the 8000 Hz floor.
constexpr std::uint32_t floor_rate(std::uint32_t rate) noexcept {
  return rate < kMinSampleRate ? kMinSampleRate : rate;
}
/// The same for a rate held as float; NaN gives the floor.
template <std::floating_point F>
F floor_rate(F rate) noexcept {
  const auto floor = static_cast<F>(kMinSampleRate);
  return (rate < floor || rate != rate) ? floor : rate;
}

/// pi and 2*pi as the 32-bit values every design and window uses (the
/// nearest floats, 3.1415927f and 6.2831855f), and 2*pi for double-precision
/// phases; other code says std::numbers::pi.
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;
static_assert(kTwoPi == 6.2831855f);
inline constexpr double kTwoPiDouble = 2.0 * std::numbers::pi;

/// Total order for floats (NaN sorts last), for std::sort.
inline bool float_total_less(float a, float b) noexcept {
  const bool an = std::isnan(a);
  const bool bn = std::isnan(b);
  if (an || bn) {
    return !an && bn;
  }
  return a < b;
}

}  // namespace vorlane::dsp
