#pragma once
// Stereo echo with a tone-filtered feedback path and optional ping-pong
// routing. The read position glides toward a changed delay time instead of
// jumping, so edits during playback bend the pitch rather than click.
//
// Real-time contract: delay_set_params allocates the two lines only when the
// delay is first enabled or the rate moves by more than 0.5 Hz while enabled,
// and not even then when delay_reserve made room for that rate before;
// delay_process never allocates.

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/fx_config.hpp"

namespace vorlane::dsp {

struct StereoDelay {
  std::vector<float> line_left;   // both lines have the same length L
  std::vector<float> line_right;  // (empty until first enabled)
  std::uint64_t write_index = 0;
  DelayConfig settings;
  float rate = 8000.0f;            // max(rate, 8000), in Hz
  float line_rate = 0.0f;          // the rate the lines were sized for
  float smoothed_delay = 2560.0f;  // current delay, in samples
  float tone_left = 0.0f;          // one-pole low-pass states of the feedback path
  float tone_right = 0.0f;
  float tone_coef = 0.5f;
};

/// A delay with its starting settings (disabled), then set for `rate` Hz.
StereoDelay stereo_delay_new(float rate);

/// Copies the settings and recomputes the tone coefficient on every call;
/// (re)allocates the lines when enabled and they are empty or the rate moved.
void delay_set_params(StereoDelay& d, float rate, const DelayConfig& config);
void delay_process(StereoDelay& d, std::span<float> left, std::span<float> right) noexcept;
/// Lines zeroed, write position 0, tone states 0 and the glide at its target.
void delay_reset(StereoDelay& d) noexcept;

/// Reserves room for both lines at `rate` (Hz, floored at 8000) and writes it,
/// so that switching the delay on at that rate neither allocates nor faults
/// in fresh pages; the lines keep their size (empty until first enabled).
void delay_reserve(StereoDelay& d, float rate);

/// Line length for a rate: max(ceil(2.1 * rate), 1024) samples.
std::uint64_t delay_line_length(float rate) noexcept;

}  // namespace vorlane::dsp
