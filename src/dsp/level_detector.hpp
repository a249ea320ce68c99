#pragma once
// The detector pieces every dynamics processor shares: the level of a stereo
// frame in dB and the one-pole smoothing coefficient of a time constant.

#include <cmath>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {

/// Level of a stereo frame: the larger absolute sample (the left one when the
/// right is NaN) in dB, or -120 when at most 1e-6.
inline float frame_level_db(float left, float right) noexcept {
  return gain_to_db(max_num(std::fabs(left), std::fabs(right)));
}

/// One-pole coefficient of a time constant of `seconds` at `rate` Hz:
/// exp(-1 / (rate * seconds)), applied as y <- (1 - c) * x + c * y.
inline float one_pole_coef(float rate, float seconds) noexcept {
  return std::exp(-1.0f / (rate * seconds));
}

/// y <- (1 - coef) * x + coef * y
inline float one_pole_step(float y, float x, float coef) noexcept {
  return (1.0f - coef) * x + coef * y;
}

}  // namespace vorlane::dsp
