#pragma once
// Streaming sample-rate conversion of interleaved 32-bit float audio.
//
// Design notes:
// - Callers push blocks of any length and get what the converter can produce;
//   a flush ends the stream with its tail. Over a whole stream (creation or
//   last flush to next flush) the output holds exactly
//   round(input frames * output rate / input rate) frames, time-aligned with
//   the input: the converter's delay is dropped from the front.
// - Equal rates (after flooring both at 8000 Hz) copy frames through.
// - `Fast` (128 taps) serves the real-time callers with 512-frame chunks,
//   `Quality` (256 taps) the offline ones with 1024-frame chunks.
// - Creation may allocate. `resampler_process` allocates only when the
//   caller's output vector must grow (its capacity is reused across calls);
//   pending input lives in a buffer of one chunk made at creation.
// - One resampler belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/sinc_converter.hpp"

namespace vorlane::dsp {

enum class ResamplerMode : std::uint8_t { Fast = 0, Quality = 1 };

/// Sinc length in taps of a mode: 128 for `Fast`, 256 for `Quality`.
std::size_t resampler_sinc_len(ResamplerMode mode) noexcept;

/// Cutoff of a sinc length as a fraction of the lower rate's Nyquist
/// frequency: 1 / (1 + 13.745203/L + 121.73533/L^2 + 5964.163/L^3) in float.
float resampler_cutoff(std::size_t sinc_len) noexcept;

class Resampler {
 public:
  /// Rates are floored at 8000 Hz, channels at 1 and the chunk at 1 frame.
  /// `isa` picks the converter's inner loop (tests and benchmarks compare
  /// them); every supported one gives the same output.
  Resampler(std::size_t channels, std::uint32_t input_rate, std::uint32_t output_rate,
            std::size_t chunk_frames, ResamplerMode mode, SincIsa isa = sinc_best_isa());

  /// Empties `output`, then fills it with this call's interleaved output.
  /// A trailing partial frame of `input` is ignored.
  void process(std::span<const float> input, std::vector<float>& output);
  /// Empties `output`, then fills it with the rest of the stream; afterwards
  /// the resampler is ready for a new stream.
  void flush(std::vector<float>& output);
  /// Drops buffered input and output and starts a new stream.
  void reset() noexcept;

  bool is_passthrough() const noexcept { return !converter_.has_value(); }
  std::size_t channels() const noexcept { return channels_; }
  std::uint32_t input_rate() const noexcept { return input_rate_; }    // Hz
  std::uint32_t output_rate() const noexcept { return output_rate_; }  // Hz
  std::size_t chunk_frames() const noexcept { return chunk_; }
  ResamplerMode mode() const noexcept { return mode_; }
  /// Output frames still to be dropped from the front of this stream.
  std::uint64_t delay_to_skip() const noexcept { return delay_to_skip_; }
  /// Frames since creation or the last flush.
  std::uint64_t input_frames_total() const noexcept { return input_frames_total_; }
  std::uint64_t output_frames_total() const noexcept { return output_frames_total_; }

 private:
  void convert_chunk(const float* chunk, std::vector<float>& output);
  void emit(std::size_t produced, std::uint64_t limit, std::vector<float>& output);
  std::uint64_t initial_delay() const noexcept;
  void start_stream() noexcept;

  std::size_t channels_;
  std::uint32_t input_rate_;
  std::uint32_t output_rate_;
  std::size_t chunk_;
  ResamplerMode mode_;
  std::optional<SincConverter> converter_;
  std::vector<float> pending_input_;  // one chunk of interleaved frames
  std::size_t pending_frames_ = 0;
  std::vector<float> output_scratch_;
  std::uint64_t delay_to_skip_ = 0;
  std::uint64_t input_frames_total_ = 0;
  std::uint64_t output_frames_total_ = 0;
};

/// channels, rates in Hz, chunk in input frames per conversion step.
Resampler resampler_new(std::size_t channels, std::uint32_t input_rate, std::uint32_t output_rate,
                        std::size_t chunk_frames, ResamplerMode mode);
void resampler_process(Resampler& r, std::span<const float> input, std::vector<float>& output);
void resampler_flush(Resampler& r, std::vector<float>& output);
void resampler_reset(Resampler& r) noexcept;
/// Releases the resampler with its converter and buffers; nothing for none.
void drop_resampler(std::optional<Resampler>& r) noexcept;

}  // namespace vorlane::dsp
