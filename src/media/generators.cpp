/*
 * Builds test-signal assets by streaming computed stereo samples into a new sample cache file.
 * Each public generator floors the rate, derives the frame count, clamps the amplitude and passes
 * a block-filling callback to the shared `generate` loop. That loop asks the callback for
 * successive blocks in frame order, appends each through one writer, finishes it and opens the
 * file as an asset. The chirp and noise callbacks carry state from block to block, so they depend
 * on that strict, once-per-block order.
 */
#include "media/generators.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "dsp/numeric.hpp"

namespace vorlane::media {
using core::CoreError;
using model::CacheWriter;
using model::create_cache_file;
using model::kCacheBlockFrames;
using model::open_cache_sink;
using model::open_sample_cache;

// Rates below 8000 Hz (0 included) are raised to 8000 before anything is
// computed: the asset is made at that rate anyway, and a rate of 0 would turn
// every phase into NaN.

namespace {

// The multiplier and increment are those of the export dither generator; only the seed differs.
constexpr std::uint64_t kNoiseSeed = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kLcgMul = 6364136223846793005ull;
constexpr std::uint64_t kLcgAdd = 1442695040888963407ull;

// E.g. 1.5 gives 1 and -0.2 gives 0; std::fmax returns the non-NaN operand, which is how NaN
// reaches 0.
float clamp_amplitude(float a) noexcept {
  return std::fmin(std::fmax(a, 0.0f), 1.0f);  // NaN becomes 0: silent
}

// Fills `n` interleaved stereo frames starting at frame `i0`.
using BlockFill = std::function<void(std::uint64_t i0, std::size_t n, float* block)>;

// The length is checked before the cache file exists, and the sink and writer live in an inner
// scope, so both are destroyed before `open_sample_cache` takes the file.
CoreResult<AssetHandle> generate(std::string name, std::uint32_t rate, std::uint64_t frames,
                                 const BlockFill& fill, const SinkOpener& open_sink) {
  // Refuse an impossible length before writing anything (the asset could not
  // be opened anyway).
  if (auto bytes = model::sample_bytes(2, frames); !bytes) {
    return std::unexpected(bytes.error());
  }
  auto file = create_cache_file();
  if (!file) {
    return std::unexpected(file.error());
  }
  {
    auto sink = open_sink(*file);
    if (!sink) {
      return std::unexpected(sink.error());  // dropping `file` deletes it
    }
    CacheWriter writer(std::move(*sink));
    // One reused interleaved block: the callback writes its first 2 * n values and only those are
    // appended, so a short last block never writes stale samples.
    std::vector<float> block(kCacheBlockFrames * 2, 0.0f);
    for (std::uint64_t i0 = 0; i0 < frames; i0 += kCacheBlockFrames) {
      // `frames - i0` caps the final block, so the appended total is exactly `frames`.
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kCacheBlockFrames, frames - i0));
      fill(i0, n, block.data());
      if (auto r = writer.append(std::span<const float>(block.data(), 2 * n)); !r) {
        return std::unexpected(r.error());
      }
    }
    if (auto r = writer.finish(); !r) {
      return std::unexpected(r.error());
    }
  }
  // No source path is recorded for a generated asset.
  return open_sample_cache(std::move(name), std::nullopt, rate, 2, frames, std::move(*file));
}

}  // namespace

// Computed in f32: 48000 Hz x 0.5 s gives 24000; the max keeps at least one frame, so 0 seconds
// still yields 1.
std::uint64_t generator_frames(std::uint32_t sample_rate, float seconds) noexcept {
  const float x = static_cast<float>(sample_rate) * seconds;
  return std::max<std::uint64_t>(1, dsp::saturate_round<std::uint64_t>(x));
}

CoreResult<AssetHandle> generate_waveform_asset(std::string name, std::uint32_t sample_rate,
                                                float frequency_hz, float amplitude, float seconds,
                                                ToneShape shape) {
  sample_rate = dsp::floor_rate(sample_rate);
  const std::uint64_t m = generator_frames(sample_rate, seconds);
  const float a = clamp_amplitude(amplitude);
  const double rate = static_cast<double>(sample_rate);
  // Captures locals by reference; it runs only inside the `generate` call below, while they are
  // alive.
  BlockFill fill = [&](std::uint64_t i0, std::size_t n, float* block) {
    for (std::size_t j = 0; j < n; ++j) {
      // The phase comes from the absolute frame index, so no state crosses blocks and rounding
      // does not build up. E.g. 440 Hz at 48000 Hz, frame 100: p = 0.9167, and the sine gives
      // about -0.5.
      const double p = static_cast<double>(i0 + j) * static_cast<double>(frequency_hz) / rate;
      const double ph = p - std::trunc(p);
      float v = 0.0f;
      switch (shape) {
        case ToneShape::Sine:
          v = static_cast<float>(std::sin(dsp::kTwoPiDouble * ph));
          break;
        case ToneShape::Square:
          // +1 for the first half of each period, -1 for the second.
          v = ph < 0.5 ? 1.0f : -1.0f;
          break;
        case ToneShape::Saw:
          v = static_cast<float>(2.0 * ph - 1.0);
          break;
        case ToneShape::Triangle:
          // ph 0 gives 1, ph 0.25 gives 0, ph 0.5 gives -1.
          v = static_cast<float>(4.0 * std::fabs(ph - 0.5) - 1.0);
          break;
      }
      block[2 * j] = v * a;
      block[2 * j + 1] = v * a;
    }
  };
  return generate(std::move(name), sample_rate, m, fill, open_cache_sink);
}

CoreResult<AssetHandle> generate_chirp_asset(std::string name, std::uint32_t sample_rate,
                                             float start_hz, float end_hz, float amplitude,
                                             float seconds) {
  sample_rate = dsp::floor_rate(sample_rate);
  const std::uint64_t m = generator_frames(sample_rate, seconds);
  const float a = clamp_amplitude(amplitude);
  const double f0 = start_hz;
  const double f1 = end_hz;
  const double rate = static_cast<double>(sample_rate);
  // Carried across blocks in this captured variable and advanced before `sin`, so the first sample
  // is sin(2*pi*f0/rate), not 0.
  double phase = 0.0;  // never wrapped
  BlockFill fill = [&](std::uint64_t i0, std::size_t n, float* block) {
    for (std::size_t j = 0; j < n; ++j) {
      const double i = static_cast<double>(i0 + j);
      // The frequency reaches f1 only at i = m, one past the last frame: 100 to 1100 Hz over 1000
      // frames ends at 1099 Hz.
      const double f = f0 + (f1 - f0) * (i / static_cast<double>(m));
      phase += dsp::kTwoPiDouble * f / rate;
      const float v = static_cast<float>(std::sin(phase)) * a;
      block[2 * j] = v;
      block[2 * j + 1] = v;
    }
  };
  return generate(std::move(name), sample_rate, m, fill, open_cache_sink);
}

CoreResult<AssetHandle> generate_silence_asset(std::uint32_t sample_rate) {
  sample_rate = dsp::floor_rate(sample_rate);
  // The same as generator_frames(rate, 2.0f): 44100 Hz gives 88200 frames.
  const float x = 2.0f * static_cast<float>(sample_rate);
  const std::uint64_t m = std::max<std::uint64_t>(1, dsp::saturate_round<std::uint64_t>(x));
  BlockFill fill = [](std::uint64_t, std::size_t n, float* block) {
    std::fill_n(block, 2 * n, 0.0f);
  };
  return generate("Silence", sample_rate, m, fill, open_cache_sink);
}

CoreResult<AssetHandle> generate_noise_asset(std::string_view name, std::uint32_t sample_rate,
                                             float amplitude, float seconds) {
  return generate_noise_asset(name, sample_rate, amplitude, seconds, open_cache_sink);
}

CoreResult<AssetHandle> generate_noise_asset(std::string_view name, std::uint32_t sample_rate,
                                             float amplitude, float seconds,
                                             const SinkOpener& open_sink) {
  sample_rate = dsp::floor_rate(sample_rate);
  const std::uint64_t m = generator_frames(sample_rate, seconds);
  const float a = clamp_amplitude(amplitude);
  // Left then right are drawn for each frame, so the channels differ, and a longer call starts
  // with the same samples as a shorter one.
  std::uint64_t state = kNoiseSeed;
  auto next = [&state, a]() {
    state = state * kLcgMul + kLcgAdd;
    // The top 31 bits scaled by 2^-31: a shifted value of 2^30 gives u = 0.5 and a sample of 0.
    const float u = static_cast<float>(state >> 33) / 2147483648.0f;
    return (2.0f * u - 1.0f) * a;
  };
  BlockFill fill = [&](std::uint64_t, std::size_t n, float* block) {
    for (std::size_t j = 0; j < n; ++j) {
      block[2 * j] = next();
      block[2 * j + 1] = next();
    }
  };
  return generate(std::string(name), sample_rate, m, fill, open_sink);
}

}  // namespace vorlane::media
