#pragma once
// Export writers: a render pulled block by block from a `BlockSource` becomes
// a stereo WAV (16-bit dithered, 24-bit, 32-bit float), a 24-bit FLAC, or an
// AAC/M4A file (the render goes to a temporary float WAV, which our AAC
// converter, aac_converter.hpp, turns into the file).
//
// Design notes:
// - Runs on one export-job thread. WAV streams through two 4096-frame
//   buffers; FLAC encodes in memory and writes the file in one go, so a
//   failed encode writes nothing.
// - FLAC frames do not depend on each other: an export longer than one run
//   (kFlacRunFrames) is encoded as runs of whole frames by encoders of their
//   own on oneTBB's workers, while the export thread renders the next run.
//   The runs are joined with their frame numbers rewritten (with the CRCs
//   that cover them) and the stream info filled in (length, frame sizes, MD5
//   of the samples), as one encoder would have written it.
// - The 16-bit dither is a fixed 64-bit LCG reseeded for every file: two
//   exports of the same render are byte-identical.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

#include "core/error.hpp"

namespace vorlane::media {
using core::CoreResult;

enum class WavSampleType : std::uint8_t { Int16Dithered = 0, Int24 = 1, Float32 = 2 };

struct ExportWav {
  WavSampleType sample_type = WavSampleType::Int24;
};
struct ExportFlac {};
struct ExportM4a {
  std::uint32_t aac_kbps = 256;
};
using ExportFormat = std::variant<ExportWav, ExportFlac, ExportM4a>;

/// What the writer pulls audio from: fills `left` and `right` (zeroed by the
/// writer, equal length) with the next frames of the render.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  virtual void fill(std::span<float> left, std::span<float> right) = 0;
};

/// Frames per block the writer asks for.
inline constexpr std::size_t kExportBlockFrames = 4096;

/// Writes `frames` frames of `source` at `sample_rate` Hz to `path`.
/// Errors: Encode (WAV writer or FLAC encoder message, the AAC converter's
/// "Không thể gọi Apple afconvert: {}" when it cannot start, "Apple AAC
/// encode thất bại: {}" when it fails); Io (writing the encoded FLAC, the
/// temporary WAV of an M4A export, which is never left behind).
CoreResult<void> write_export_file(const std::filesystem::path& path, const ExportFormat& format,
                                   std::uint32_t sample_rate, std::uint64_t frames,
                                   BlockSource& source);

/// `write_export_file` for M4A.
CoreResult<void> write_m4a_export(const std::filesystem::path& path, std::uint32_t aac_kbps,
                                  std::uint32_t sample_rate, std::uint64_t frames,
                                  BlockSource& source);

/// The AAC bit rate in bits per second: clamp(kbps, 64, 320) * 1000.
std::uint32_t aac_bit_rate(std::uint32_t aac_kbps) noexcept;

/// One step of the dither generator: advances `state` and returns a uniform
/// value in [0, 1) with 24 bits.
inline float dither_step(std::uint64_t& state) noexcept {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<float>(state >> 40) / 16777216.0f;
}
inline constexpr std::uint64_t kDitherSeed = 0x123456789ABCDEF0ull;

/// A sample as a 24-bit integer: clamp to [-1, 1], x 8388607, round half away
/// from zero; NaN gives 0.
std::int32_t to_int24(float x) noexcept;

/// FLAC encoder settings: compression level 5 with blocks of 4096 samples,
/// no verification pass.
inline constexpr unsigned kFlacLevel = 5;
inline constexpr unsigned kFlacBlockSize = 4096;
/// Frames of one run of whole FLAC frames that one encoder of the parallel
/// FLAC export takes.
inline constexpr std::uint64_t kFlacRunFrames = 64 * kFlacBlockSize;

/// How a FLAC export encodes: runs of whole frames side by side on oneTBB's
/// workers, or one encoder over the whole stream. Both give the same samples.
enum class FlacEncoders { Parallel, One };

/// `write_export_file` for FLAC with a choice of encoders.
CoreResult<void> write_flac_export(const std::filesystem::path& path, std::uint32_t sample_rate,
                                   std::uint64_t frames, BlockSource& source,
                                   FlacEncoders encoders);
/// A sample as a dithered 16-bit integer, taking two generator steps.
std::int16_t to_int16_dithered(float x, std::uint64_t& state) noexcept;

}  // namespace vorlane::media
