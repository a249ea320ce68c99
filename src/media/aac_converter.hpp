#pragma once
// The AAC step of an M4A export, our own in place of a system converter
// program: it reads the export's temporary float WAV and writes AAC at the
// asked bit rate in an M4A container, through libavcodec's AAC encoder and
// libavformat's M4A muxer.
//
// Design notes:
// - Runs on the export job's thread; it streams: memory stays at one WAV
//   block, one AAC frame and the muxer's buffer whatever the length.
// - Its failures are those a converter program would report: it could not
//   be started (no AAC encoder in the library), or it ran and failed with a
//   text. The export writer words them.
// - The output is written under a temporary name beside the target (by its
//   descriptor) and renamed over the target only when complete, so a failed
//   encode leaves no partial file and no earlier export is lost.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace vorlane::media {

struct AacConvertError {
  bool not_started = false;  ///< the encoder could not be started at all
  std::string text;          ///< what went wrong, for the user
};

/// Encodes the float WAV open at `wav_fd` (read from its start; the
/// descriptor stays open) into an M4A file at `out`, AAC at `bit_rate`
/// bits per second.
std::expected<void, AacConvertError> convert_wav_to_m4a(int wav_fd,
                                                        const std::filesystem::path& out,
                                                        std::uint32_t bit_rate);

}  // namespace vorlane::media
