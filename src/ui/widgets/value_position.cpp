/*
 * Maps a value to a position in 0..1 on a linear or logarithmic scale, and `value_at_position`
 * maps a position back to a value.
 */
#include "ui/widgets/value_position.hpp"

#include <algorithm>
#include <cmath>

namespace vorlane::ui::widgets {

namespace {

float clamp01(float t) {
  if (!(t > 0.0f)) {
    return 0.0f;  // NaN (from a NaN value) lands on the start of the scale
  }
  return std::min(t, 1.0f);
}

}  // namespace

float linear_position(float v, float min, float max) {
  // When max < min, the upper clamp bound is raised to min, so std::clamp never gets an inverted
  // range.
  const float clamped = std::clamp(v, min, std::max(min, max));
  return clamp01((clamped - min) / std::max(max - min, 0.000001f));
}

float log_position(float v, float min, float max) {
  if (!(min > 0.0f) || !(max > min)) {
    return linear_position(v, min, max);
  }
  const float clamped = std::clamp(v, min, std::max(min, max));
  // Example: v = 100 on 10..1000 gives log(10) / log(100) = 0.5.
  return clamp01(std::log(clamped / min) / std::log(max / min));
}

float normalised_position(float v, float min, float max, bool logarithmic) {
  return logarithmic ? log_position(v, min, max) : linear_position(v, min, max);
}

float value_at_position(float t, float min, float max, bool logarithmic) {
  if (logarithmic && min > 0.0f) {
    return min * std::pow(max / min, t);
  }
  return min + (max - min) * t;
}

}  // namespace vorlane::ui::widgets
