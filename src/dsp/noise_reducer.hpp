#pragma once
// Spectral noise reduction: a short-time Fourier transform gate (periodic Hann
// window, 75 % overlap) that pulls each bin toward a floor gain where its
// magnitude is close to the learned noise floor of that bin.
//
// Design notes:
// - Everything is allocated by noise_reducer_new; processing allocates
//   nothing. The requested size is capped (kMaxNoiseFftSize) so that a size
//   read from a project file can never size a huge allocation; a profile of
//   any other size simply leaves the reducer inactive.
// - The profile is borrowed, never owned: the owner installs it before every
//   block and keeps it alive while the reducer runs (on the mixer thread the
//   playback snapshot owns it), so replacing a profile never releases one
//   here, on a thread that must not free memory.
// - While active the output lags the input by exactly fft_size samples.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dsp/fft.hpp"
#include "dsp/fx_config.hpp"

namespace vorlane::dsp {

/// Largest transform a reducer is built with (requests above are capped).
inline constexpr std::uint64_t kMaxNoiseFftSize = 65536;

struct NoiseReducer {
  std::uint64_t fft_size;        // N, a power of two >= 256
  std::uint64_t hop;             // N / 4
  std::vector<float> window;     // periodic Hann, N values
  ComplexFft fft;                // forward and inverse plans of length N
  FftBuffer<Complex> scratch;    // windowed input / inverse output
  FftBuffer<Complex> spec_left;  // spectra of the current analysis frame
  FftBuffer<Complex> spec_right;
  std::vector<float> gains;                  // working gains, N/2 + 1
  std::vector<float> smoothed_freq;          // frequency-smoothed gains applied
  std::vector<float> smoothed_time;          // time-smoothed gains
  std::vector<float> ring_left, ring_right;  // input, N each
  std::vector<float> acc_left, acc_right;    // overlap-add, N each
  std::vector<float> hop_left, hop_right;    // finished output, H each
  NoiseReductionConfig settings;
  std::uint64_t fill = 0;                 // input samples since the last analysis
  std::uint64_t read_index = 0;           // position in the hop buffers
  std::uint64_t available = 0;            // hop samples left to hand out
  const NoiseProfile* profile = nullptr;  // borrowed from the owner; none: inactive

  explicit NoiseReducer(std::uint64_t requested_size);
};

/// A reducer of size next_pow2(max(requested, 256)) (at most kMaxNoiseFftSize).
NoiseReducer noise_reducer_new(std::uint64_t requested_size);

/// Enabled, reduction above 0.05 dB, and a profile of exactly this size with
/// N/2 + 1 bins installed.
bool noise_reducer_active(const NoiseReducer& nr) noexcept;

/// Processes min(left.size(), right.size()) frames in place; an inactive
/// reducer leaves the buffers and its own state untouched.
void noise_reduction_process(NoiseReducer& nr, std::span<float> left,
                             std::span<float> right) noexcept;

/// Input and output buffers zeroed, per-bin gains 1, counters 0.
void noise_reducer_reset(NoiseReducer& nr) noexcept;

}  // namespace vorlane::dsp
