/*
 * Converts between timeline frames, seconds and lane x (x = lane_left + (t − scroll_s) × px_per_s)
 * and picks the ruler's major step. At 120 px/s that step is 1 s, because 0.5 s spans only 60
 * points and 1 s spans 120.
 */
#include "ui/timeline/timeline_coords.hpp"

#include <algorithm>
#include <array>

#include "dsp/numeric.hpp"
#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::timeline {

float TimeAxis::x_of_frame(std::uint64_t frame) const noexcept {
  return x_of_seconds(static_cast<double>(frame) / rate_or_one(rate));
}

float TimeAxis::x_of_seconds(double t) const noexcept {
  return static_cast<float>(static_cast<double>(lane_left) + (t - scroll_s) * px_per_s);
}

std::uint64_t TimeAxis::frame_at_x(float x) const noexcept {
  const double t = scroll_s + (static_cast<double>(x) - static_cast<double>(lane_left)) /
                                  std::max(px_per_s, kMinPxPerS);
  // t is floored at 0, so an x left of time 0 gives frame 0. At 48000 Hz, t = 1.5 s gives frame
  // 72000.
  return dsp::saturate_round<std::uint64_t>(rate_or_one(rate) * std::max(0.0, t));
}

double major_grid_step(double px_per_s) noexcept {
  static constexpr std::array<double, 16> kSteps = {0.01, 0.02, 0.05, 0.1, 0.25, 0.5, 1,   2,
                                                    5,    10,   15,   30,  60,   120, 300, 600};
  for (const double step : kSteps) {
    if (step * px_per_s >= 76.0) {
      return step;
    }
  }
  return kSteps.back();
}

}  // namespace vorlane::ui::timeline
