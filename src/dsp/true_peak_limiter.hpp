#pragma once
// Look-ahead true-peak limiter of the master bus. The audio is delayed by
// lookahead + 5 samples while a true-peak detector on the undelayed input
// fills a window of lookahead peaks; the gain glides toward ceiling / window
// maximum so it has reached its target before the peak leaves the delay line.
//
// Real-time contract: limiter_prepare allocates (only when the lookahead
// changes); limiter_process never allocates once prepared.

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/fx_config.hpp"
#include "dsp/true_peak_detector.hpp"

namespace vorlane::dsp {

struct TruePeakLimiter {
  std::vector<float> line_left;  // look-ahead delay lines, lookahead + 5 each
  std::vector<float> line_right;
  std::vector<float> window;  // true peaks of the last `lookahead` input frames
  TruePeakLimiterConfig settings;
  TruePeakDetector input_detector;
  TruePeakDetector output_detector;
  std::uint64_t write_index = 0;
  std::uint64_t window_index = 0;
  std::uint64_t lookahead = 0;          // in samples
  float rate = 8000.0f;                 // max(rate, 8000), in Hz
  float gain = 1.0f;                    // current linear gain
  float average_gain = 1.0f;            // gain smoothed over 120 ms
  float gain_reduction_db = 0.0f;       // of the last block, in dB (>= -80)
  float output_true_peak_db = -120.0f;  // of the last block, in dBTP
};

/// clamp(round(1.5 ms * rate), 16, 256) samples.
std::uint64_t limiter_lookahead(float rate) noexcept;

/// Sizes the lines and window for the limiter's rate (clears them when the
/// size changes; gains and detectors stay).
void limiter_prepare(TruePeakLimiter& lim);

/// Limits min(left.size(), right.size()) frames in place. Prepares first when
/// the lines are still empty (which allocates once).
void limiter_process(TruePeakLimiter& lim, std::span<float> left, std::span<float> right) noexcept;

/// Lines, window and detector histories zeroed, positions 0, gains 1, readings
/// back to their starting values. Sizes and settings stay.
void limiter_reset(TruePeakLimiter& lim) noexcept;

}  // namespace vorlane::dsp
