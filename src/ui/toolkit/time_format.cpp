/*
 * Formats seconds as minutes and seconds by turning them into a whole count of the smallest unit
 * shown, then splitting that count with integer division, so rounding can carry into the seconds
 * and the minutes.
 */
#include "ui/toolkit/time_format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace vorlane::ui::toolkit {

std::string format_min_sec(double seconds, int decimals, int minute_digits) {
  // Clamping limits scale to 10^6 at most.
  decimals = std::clamp(decimals, 0, 6);
  minute_digits = std::clamp(minute_digits, 1, 6);
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) {
    scale *= 10;
  }
  // Whole units of the last shown digit, saturating.
  double units_f = std::round(seconds * static_cast<double>(scale));
  std::uint64_t units = 0;
  constexpr double kMax = 9.0e15;  // well inside u64 and exact in double
  // NaN compares false with everything, so it needs its own test; negatives and −0 become 0 units.
  if (std::isnan(units_f) || units_f <= 0.0) {
    units = 0;
  } else if (units_f >= kMax) {
    units = static_cast<std::uint64_t>(kMax);
  } else {
    units = static_cast<std::uint64_t>(units_f);
  }
  const std::uint64_t per_minute = 60 * scale;
  const std::uint64_t minutes = units / per_minute;
  const std::uint64_t rest = units % per_minute;
  const std::uint64_t secs = rest / scale;
  const std::uint64_t frac = rest % scale;
  if (decimals == 0) {
    // Nested width arguments: minutes are zero-padded to minute_digits, seconds always to two
    // digits.
    return fmt::format("{:0{}}:{:02}", minutes, minute_digits, secs);
  }
  return fmt::format("{:0{}}:{:02}.{:0{}}", minutes, minute_digits, secs, frac, decimals);
}

}  // namespace vorlane::ui::toolkit
