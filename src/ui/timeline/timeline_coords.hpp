#pragma once
// Time <-> x conversions of the timeline lanes, and the time-grid step shared
// by the ruler and the lanes.
//
// Every division by the sample rate takes 0 as 1, every division by the zoom
// floors it at the smallest zoom; frames saturate to the u64 range.

#include <cstdint>

namespace vorlane::ui::timeline {

/// Width of the header column, in points.
inline constexpr float kHeaderWidth = 242.0f;
/// Height of the ruler strip, in points.
inline constexpr float kRulerHeight = 34.0f;
/// Height of the footer, in points.
inline constexpr float kFooterHeight = 20.0f;

/// The sample rate as a divisor: 0 counts as 1.
constexpr double rate_or_one(std::uint32_t rate) noexcept {
  return rate == 0 ? 1.0 : static_cast<double>(rate);
}

/// The horizontal mapping of one frame: lane left edge, view scroll and zoom,
/// and the project rate.
struct TimeAxis {
  float lane_left = 0.0f;
  double scroll_s = 0.0;
  double px_per_s = 120.0;
  std::uint32_t rate = 48000;

  /// x of a frame, in double precision, narrowed to single.
  float x_of_frame(std::uint64_t frame) const noexcept;
  /// x of a time in seconds.
  float x_of_seconds(double t) const noexcept;
  /// The frame under an x: rounded, never below 0, saturating at the top.
  std::uint64_t frame_at_x(float x) const noexcept;
};

/// The ruler's major step in seconds: the smallest of the fixed steps whose
/// width on screen is at least 76 points (the largest when none is).
double major_grid_step(double px_per_s) noexcept;

}  // namespace vorlane::ui::timeline
