#pragma once
// Offline changes of length by a speed ratio for stereo buffers.
//
// Design notes:
// - `time_stretch` keeps the pitch (WSOLA: Hann grains placed at a fixed
//   output hop, each taken from the input position near its target whose
//   start best continues the previous grain, judged on the mid signal).
// - `varispeed_resample` changes length and pitch together by running the
//   buffer through the `Quality` sample-rate converter with the input rate
//   scaled by the ratio.
// - The ratio is a speed factor: about n / ratio frames come out of n.
// - Both are pure, run on the caller's thread (never the audio thread) and
//   allocate their results and working memory per call.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vorlane::dsp {

/// Left and right channel buffers of equal length.
using StereoChannels = std::pair<std::vector<float>, std::vector<float>>;

/// Changes the length of the common length of `left` and `right` by 1/ratio,
/// keeping the pitch. sample_rate in Hz (floored at 8000); ratio clamped to
/// [0.25, 4] (NaN counts as 1); |ratio - 1| < 1e-4 copies.
StereoChannels time_stretch(std::span<const float> left, std::span<const float> right,
                            std::uint32_t sample_rate, float ratio);

/// Changes length and pitch together by the ratio, like tape at another speed.
/// Same argument rules as `time_stretch`.
StereoChannels varispeed_resample(std::span<const float> left, std::span<const float> right,
                                  std::uint32_t sample_rate, float ratio);

}  // namespace vorlane::dsp
