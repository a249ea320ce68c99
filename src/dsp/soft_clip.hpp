#pragma once
// The output soft clip of every mix path: unchanged up to magnitude 0.995,
// above it a tanh knee, continuous in value and slope, that never exceeds 1.

#include <cmath>

namespace vorlane::dsp {

inline float soft_clip(float x) noexcept {
  constexpr float kKnee = 0.995f;
  constexpr float kRoom = 0.004999995f;  // the 32-bit value of 1 - 0.995
  const float a = std::fabs(x);
  if (!(a > kKnee)) {
    return x;  // also keeps NaN as NaN
  }
  return std::copysign(kKnee + kRoom * std::tanh((a - kKnee) / kRoom), x);
}

}  // namespace vorlane::dsp
