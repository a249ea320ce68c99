#pragma once
// Test-signal generators: a tone of four shapes, a linear sine sweep, two
// seconds of silence and white noise, each streamed in 2048-frame stereo
// blocks through a 256 KiB buffer into a new sample cache file and returned
// as an asset. Nothing beyond one block and the write buffer is held in
// memory, whatever the length. Run synchronously on the UI thread.
//
// Noise is a fixed 64-bit LCG restarted at every call, so two calls with the
// same length give the same samples (bit-reproducible across machines).

#include <cstdint>
#include <string>
#include <string_view>

#include "model/asset.hpp"
#include "model/sample_cache.hpp"

namespace vorlane::media {
using core::CoreResult;
using model::AssetHandle;
using model::SinkOpener;

enum class ToneShape : std::uint8_t { Sine = 0, Square = 1, Saw = 2, Triangle = 3 };

/// Frequencies in Hz, amplitude clamped to 0..1, length in seconds (at least
/// one frame). Both channels carry the same samples.
CoreResult<AssetHandle> generate_waveform_asset(std::string name, std::uint32_t sample_rate,
                                                float frequency_hz, float amplitude, float seconds,
                                                ToneShape shape);
/// Linear sweep from `start_hz` towards `end_hz` (ending one step short).
CoreResult<AssetHandle> generate_chirp_asset(std::string name, std::uint32_t sample_rate,
                                             float start_hz, float end_hz, float amplitude,
                                             float seconds);
/// Two seconds of silence named "Silence".
CoreResult<AssetHandle> generate_silence_asset(std::uint32_t sample_rate);
/// Uniform white noise over [-amplitude, amplitude); left and right differ.
CoreResult<AssetHandle> generate_noise_asset(std::string_view name, std::uint32_t sample_rate,
                                             float amplitude, float seconds);

/// As `generate_noise_asset`, with the writing handle opened by `open_sink`
/// (the seam through which tests make writes fail).
CoreResult<AssetHandle> generate_noise_asset(std::string_view name, std::uint32_t sample_rate,
                                             float amplitude, float seconds,
                                             const SinkOpener& open_sink);

/// Frame count of a generated signal: max(1, round(rate * seconds)) in f32,
/// saturating.
std::uint64_t generator_frames(std::uint32_t sample_rate, float seconds) noexcept;

}  // namespace vorlane::media
