#pragma once
// Stereo reverb: a pre-delay, eight parallel damped comb filters and four
// series allpasses per channel (right channel lines a little longer for
// width), tuned at 44.1 kHz and scaled to the rate.
//
// Real-time contract: reverb_set_params allocates the lines only when the
// reverb is first enabled or the rate moves by more than 0.5 Hz while enabled,
// and not even then when reverb_reserve made room for that rate before;
// reverb_process never allocates.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/fx_config.hpp"

namespace vorlane::dsp {

struct ReverbComb {
  std::vector<float> line;
  std::uint64_t index = 0;
  float store = 0.0f;  // damping low-pass state
};

struct ReverbAllpass {
  std::vector<float> line;
  std::uint64_t index = 0;
};

struct StereoReverb {
  static constexpr std::size_t kCombs = 8;
  static constexpr std::size_t kAllpasses = 4;
  // Empty arrays of lines until first enabled ("no comb filters"); after
  // reverb_reserve the arrays hold empty lines with room reserved.
  std::vector<ReverbComb> combs_left;
  std::vector<ReverbComb> combs_right;
  std::vector<ReverbAllpass> allpasses_left;  // in processing order
  std::vector<ReverbAllpass> allpasses_right;
  std::vector<float> pre_delay;
  std::uint64_t pre_delay_index = 0;
  ReverbConfig settings;
  float rate = 8000.0f;    // max(rate, 8000), in Hz
  float line_rate = 0.0f;  // the rate the lines were sized for
};

/// A reverb with its starting settings (disabled), then set for `rate` Hz.
StereoReverb stereo_reverb_new(float rate);

void reverb_set_params(StereoReverb& r, float rate, const ReverbConfig& config);
void reverb_process(StereoReverb& r, std::span<float> left, std::span<float> right) noexcept;
/// Whether the lines are built (the reverb has comb filters).
bool reverb_built(const StereoReverb& r) noexcept;

/// Reserves room for every line at `rate` (Hz, floored at 8000) and writes
/// it, without building the lines, so that switching the reverb on at that
/// rate neither allocates nor faults in fresh pages. An unbuilt reverb stays
/// unbuilt.
void reverb_reserve(StereoReverb& r, float rate);

/// Every line zeroed, every index and damping store 0; sizes and settings stay.
void reverb_reset(StereoReverb& r) noexcept;

}  // namespace vorlane::dsp
