#pragma once
// Inter-sample peak detector: a 4x polyphase interpolator (12 taps per phase,
// windowed sinc) over the last 12 stereo frames. Used by the true-peak limiter
// and by the live meters, each with detectors of their own.
//
// The interpolation table is built once per process (in double, stored as
// float) on first use and shared read-only by every detector.

#include <array>
#include <cstdint>

namespace vorlane::dsp {

inline constexpr std::size_t kTruePeakTaps = 12;
inline constexpr std::size_t kTruePeakPhases = 4;
using TruePeakTable = std::array<std::array<float, kTruePeakTaps>, kTruePeakPhases>;

/// The shared interpolation table; phase p interpolates at 5 + p/4 taps.
const TruePeakTable& true_peak_table();

struct TruePeakDetector {
  const TruePeakTable* table = &true_peak_table();
  // History of the last 12 samples per channel, each written twice (at slot
  // and slot + 12) so that the 12 taps are always one contiguous run.
  std::array<float, 2 * kTruePeakTaps> left{};
  std::array<float, 2 * kTruePeakTaps> right{};
  std::uint64_t position = 0;  // next history slot, 0..11
};

/// Pushes one stereo frame and returns the true peak (linear) of the stretch
/// between the frames 6 and 5 frames old: the larger of that older sample and
/// the three interpolated values between, over both channels. NaN samples are
/// ignored in the maximum.
float true_peak_detect(TruePeakDetector& d, float left, float right) noexcept;

/// true_peak_detect for n frames in a row (n at most 256 per call): peaks[i]
/// is what the i-th call would give, with the same arithmetic, and the
/// history ends as it would; the frames are handled four at a time.
void true_peak_detect_block(TruePeakDetector& d, const float* left, const float* right,
                            float* peaks, std::size_t n) noexcept;

/// Most frames one true_peak_detect_block call takes.
inline constexpr std::size_t kTruePeakBlock = 256;

/// Zeroes the history and rewinds.
void true_peak_reset(TruePeakDetector& d) noexcept;

}  // namespace vorlane::dsp
