#pragma once
// Asynchronous windowed-sinc sample-rate converter: the engine under
// `Resampler`.
//
// Design notes:
// - One step converts a fixed chunk of input frames; a final partial chunk is
//   padded with silence. The number of output frames per step varies.
// - Positions are exact: the rate pair is reduced to P/Q, and each output
//   frame's input position is an integer plus a fraction num/Q, advanced by P
//   per output frame. Nothing drifts over hours of audio.
// - The sinc table (L taps for each of oversampling + 3 sub-phases, squared
//   Blackman-Harris window) is built once at creation; the kernel between two
//   table points comes from 4-point cubic interpolation. When the rate pair has
//   few distinct phases (44.1 <-> 48 kHz has 147 or 160), the interpolated
//   kernel of every phase is precomputed as well, so a step is nothing but
//   L-tap dot products over planar history.
// - Output frame m of a stream sits at input time (m - delay) / ratio, where
//   delay = floor(L * ratio / 2) is an integer count of output frames: dropping
//   exactly `output_delay()` frames aligns output with input.
// - Creation and reset may allocate; the process calls never do.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/sinc_kernels.hpp"

namespace vorlane::dsp {

/// How kernel values between two sinc-table points are found.
enum class SincInterpolation : std::uint8_t { Cubic };

/// Window applied to the sinc.
enum class SincWindow : std::uint8_t { BlackmanHarris2 };

struct SincParams {
  std::size_t sinc_len = 256;      // taps, a positive multiple of 16
  float cutoff = 0.9470547f;       // fraction of the lower rate's Nyquist frequency
  std::size_t oversampling = 128;  // table points per input frame
  SincInterpolation interpolation = SincInterpolation::Cubic;
  SincWindow window = SincWindow::BlackmanHarris2;
};

class SincConverter {
 public:
  /// nullopt when a parameter is unusable (zero channels or chunk, a rate of
  /// 0, a sinc length that is not a positive multiple of 16, a cutoff outside
  /// (0, 1], an oversampling factor of 0, an instruction set this CPU lacks).
  /// Every instruction set gives the same output; `isa` only picks the loop.
  static std::optional<SincConverter> create(std::size_t channels, std::uint32_t input_rate,
                                             std::uint32_t output_rate, std::size_t chunk_frames,
                                             const SincParams& params,
                                             SincIsa isa = sinc_best_isa());

  std::size_t channels() const noexcept { return channels_; }
  std::size_t chunk_frames() const noexcept { return chunk_; }
  SincIsa isa() const noexcept { return isa_; }
  /// The most frames one step can produce.
  std::size_t output_frames_max() const noexcept { return out_max_; }
  /// Output frames before the first frame that lines up with input frame 0.
  std::uint64_t output_delay() const noexcept { return delay_; }

  /// Converts exactly one chunk of interleaved input (chunk_frames() *
  /// channels() samples) into `out` (at least output_frames_max() * channels()
  /// samples). Returns the frames written, or nullopt when a size is wrong.
  std::optional<std::size_t> process_chunk(std::span<const float> in,
                                           std::span<float> out) noexcept;

  /// Like process_chunk, for fewer frames (whole frames, possibly none): the
  /// rest of the chunk is silence.
  std::optional<std::size_t> process_partial(std::span<const float> in,
                                             std::span<float> out) noexcept;

  /// Back to the state after creation: history silent, position at start.
  void reset() noexcept;

 private:
  SincConverter() = default;
  void build_table(double fc);
  std::optional<std::size_t> step(const float* in, std::size_t frames, float* out) noexcept;

  SincIsa isa_ = SincIsa::Portable;
  std::size_t channels_ = 1;
  std::size_t chunk_ = 1;
  std::size_t taps_ = 256;
  std::size_t oversampling_ = 128;
  std::uint64_t p_ = 1;  // input frames per Q output frames, reduced
  std::uint64_t q_ = 1;
  std::uint64_t delay_ = 0;
  std::size_t out_max_ = 0;

  // Sub-phase rows -1 .. oversampling+1, each `taps_` long.
  std::vector<float> table_;
  // Precomputed kernels, one row per phase 0..Q-1 (empty when Q is large).
  std::vector<float> phase_kernels_;
  std::vector<float> kernel_scratch_;

  // Planar history: channel c occupies [c * cap_, (c + 1) * cap_).
  std::vector<float> history_;
  std::size_t cap_ = 0;
  std::int64_t base_ = 0;   // stream index of history frame 0
  std::size_t len_ = 0;     // frames held
  std::int64_t idx_ = 0;    // integer input position of the next output frame
  std::uint64_t frac_ = 0;  // its fraction, in units of 1/Q

  std::int64_t start_base_ = 0;
  std::size_t start_len_ = 0;
  std::int64_t start_idx_ = 0;
  std::uint64_t start_frac_ = 0;
};

}  // namespace vorlane::dsp
