/*
 * Turns a chunked sinc converter into a stream. process cuts input into whole chunks and keeps any
 * remainder in pending_input_. emit drops the converter's start-up delay and appends the rest of
 * each chunk's output. flush feeds the remainder, then empty partial chunks, until the output
 * count reaches the rounded rate-scaled input count, and then restarts the stream. With equal
 * rates there is no converter and frames are copied through.
 */
#include "dsp/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

// A broken invariant here is a programming error in this file, never a user
// condition: every buffer handed to the converter is sized from its own needs.
void check(bool ok, const char* invariant) noexcept {
  // A failed check prints the invariant and aborts, so no caller has an error path.
  if (!ok) {
    std::fprintf(stderr, "vorlane resampler: broken invariant: %s\n", invariant);
    std::abort();
  }
}

}  // namespace

std::size_t resampler_sinc_len(ResamplerMode mode) noexcept {
  return mode == ResamplerMode::Fast ? 128 : 256;
}

float resampler_cutoff(std::size_t sinc_len) noexcept {
  const float l = static_cast<float>(sinc_len);
  // For L = 128 this is about 0.895, and for L = 256 about 0.947.
  return 1.0f / (1.0f + 13.745203f / l + 121.73533f / (l * l) + 5964.163f / (l * l * l));
}

Resampler::Resampler(std::size_t channels, std::uint32_t input_rate, std::uint32_t output_rate,
                     std::size_t chunk_frames, ResamplerMode mode, SincIsa isa)
    : channels_(std::max<std::size_t>(channels, 1)),
      input_rate_(floor_rate(input_rate)),
      output_rate_(floor_rate(output_rate)),
      chunk_(std::max<std::size_t>(chunk_frames, 1)),
      mode_(mode) {
  // Equal floored rates leave converter_ empty and allocate nothing; every method then takes its
  // pass-through branch.
  if (input_rate_ == output_rate_) {
    return;
  }
  SincParams params;
  params.sinc_len = resampler_sinc_len(mode);
  params.cutoff = resampler_cutoff(params.sinc_len);
  params.oversampling = 128;
  params.interpolation = SincInterpolation::Cubic;
  params.window = SincWindow::BlackmanHarris2;
  converter_ = SincConverter::create(channels_, input_rate_, output_rate_, chunk_, params, isa);
  check(converter_.has_value(), "valid sample rates and sinc parameters");
  // emit drops initial_delay() frames per stream, so the converter must report exactly this delay
  // or the output would be shifted.
  check(converter_->output_delay() == initial_delay(), "valid sample rates and sinc parameters");
  pending_input_.assign(chunk_ * channels_, 0.0f);
  output_scratch_.reserve(converter_->output_frames_max() * channels_);
  start_stream();
}

std::uint64_t Resampler::initial_delay() const noexcept {
  const double ratio = static_cast<double>(output_rate_) / static_cast<double>(input_rate_);
  // Half the sinc length, scaled to output frames and truncated: Fast from 44100 to 48000 Hz gives
  // 128 * 1.0884 * 0.5 = 69.66, so 69.
  return saturate_cast<std::uint64_t>(static_cast<double>(resampler_sinc_len(mode_)) * ratio * 0.5);
}

void Resampler::start_stream() noexcept {
  pending_frames_ = 0;
  input_frames_total_ = 0;
  output_frames_total_ = 0;
  delay_to_skip_ = converter_ ? initial_delay() : 0;
  if (converter_) {
    converter_->reset();
  }
}

void Resampler::reset() noexcept {
  start_stream();
}

void Resampler::emit(std::size_t produced, std::uint64_t limit, std::vector<float>& output) {
  // Skipping comes first, then at most limit frames are kept. With 69 to skip and 100 produced, 31
  // are appended. Skipped frames are not counted.
  const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(delay_to_skip_, produced));
  delay_to_skip_ -= skip;
  const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(produced - skip, limit));
  const auto first = output_scratch_.begin() + static_cast<std::ptrdiff_t>(skip * channels_);
  output.insert(output.end(), first, first + static_cast<std::ptrdiff_t>(take * channels_));
  output_frames_total_ += take;
}

void Resampler::convert_chunk(const float* chunk, std::vector<float>& output) {
  SincConverter& conv = *converter_;
  output_scratch_.resize(conv.output_frames_max() * channels_);
  const std::span<const float> in(chunk, chunk_ * channels_);
  check(in.size() == conv.chunk_frames() * conv.channels(),
        "interleaved input slice matches chunk size");
  check(output_scratch_.size() == conv.output_frames_max() * conv.channels(),
        "interleaved output scratch matches output_frames_max");
  const auto produced = conv.process_chunk(in, output_scratch_);
  check(produced.has_value(), "sinc resample chunk");
  // No limit while streaming; only flush trims to the target.
  emit(*produced, UINT64_MAX, output);
}

void Resampler::process(std::span<const float> input, std::vector<float>& output) {
  output.clear();
  const std::size_t frames = input.size() / channels_;
  const std::size_t samples = frames * channels_;
  if (!converter_) {
    output.assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(samples));
    input_frames_total_ += frames;
    output_frames_total_ += frames;
    return;
  }
  input_frames_total_ += frames;
  const float* p = input.data();
  std::size_t left = frames;
  // Whole chunks go straight from the caller's slice; only a remainder of less
  // than one chunk waits in pending_input_.
  if (pending_frames_ > 0) {
    // With a chunk of 512, 500 pending and 30 new frames, 12 complete the chunk and 18 wait. Too
    // few frames to complete it converts nothing.
    const std::size_t take = std::min(left, chunk_ - pending_frames_);
    std::copy_n(p, take * channels_, pending_input_.begin() + pending_frames_ * channels_);
    pending_frames_ += take;
    p += take * channels_;
    left -= take;
    if (pending_frames_ < chunk_) {
      return;
    }
    convert_chunk(pending_input_.data(), output);
    pending_frames_ = 0;
  }
  while (left >= chunk_) {
    convert_chunk(p, output);
    p += chunk_ * channels_;
    left -= chunk_;
  }
  // pending_frames_ is 0 on every path reaching here, so the remainder starts the buffer.
  std::copy_n(p, left * channels_, pending_input_.begin());
  pending_frames_ = left;
}

void Resampler::flush(std::vector<float>& output) {
  output.clear();
  if (!converter_ || input_frames_total_ == 0) {
    start_stream();
    return;
  }
  SincConverter& conv = *converter_;
  // Example: 1000 frames from 44100 to 48000 Hz give 1088.44, so 1088 frames in all.
  const double exact = static_cast<double>(input_frames_total_) *
                       static_cast<double>(output_rate_) / static_cast<double>(input_rate_);
  const auto target = saturate_round<std::uint64_t>(exact);
  output_scratch_.resize(conv.output_frames_max() * channels_);
  check(output_scratch_.size() >= conv.output_frames_max() * conv.channels(),
        "output scratch slice");

  if (pending_frames_ > 0) {
    const std::span<const float> partial(pending_input_.data(), pending_frames_ * channels_);
    check(
        partial.size() % conv.channels() == 0 && partial.size() <= conv.chunk_frames() * channels_,
        "partial interleaved slice");
    const auto produced = conv.process_partial(partial, output_scratch_);
    check(produced.has_value(), "flush partial chunk");
    // Clamped at zero so the limit cannot wrap.
    emit(*produced, target - std::min(target, output_frames_total_), output);
  }
  // Empty partial chunks drain the converter's tail until exactly target frames are out.
  while (output_frames_total_ < target) {
    const std::span<const float> silence;
    check(silence.empty(), "zero chunk slice");
    const auto produced = conv.process_partial(silence, output_scratch_);
    check(produced.has_value(), "flush silence tail");
    emit(*produced, target - output_frames_total_, output);
  }
  start_stream();
}

Resampler resampler_new(std::size_t channels, std::uint32_t input_rate, std::uint32_t output_rate,
                        std::size_t chunk_frames, ResamplerMode mode) {
  return Resampler(channels, input_rate, output_rate, chunk_frames, mode);
}

void resampler_process(Resampler& r, std::span<const float> input, std::vector<float>& output) {
  r.process(input, output);
}

void resampler_flush(Resampler& r, std::vector<float>& output) {
  r.flush(output);
}

void resampler_reset(Resampler& r) noexcept {
  r.reset();
}

// Destroys the held resampler, unlike resampler_reset, which only restarts its stream.
void drop_resampler(std::optional<Resampler>& r) noexcept {
  r.reset();
}

}  // namespace vorlane::dsp
