#pragma once
// Media import: any audio file the decoding library reads becomes an asset at
// the project's rate.
//
// Design notes:
// - Runs on one job thread from start to end and blocks on reading and
//   decoding. Several imports may run at once; each owns its reader, decoder,
//   converter and cache file.
// - Streams packet by packet: at most one decoded packet, its converted copy
//   and the converter's buffers are in memory, and samples reach the cache
//   file through a 256 KiB buffer, so files longer than memory import.
// - Every failure after the cache file exists deletes it.

#include <cstdint>
#include <filesystem>

#include "core/error.hpp"
#include "core/file_io.hpp"
#include "core/utf8.hpp"
#include "model/asset.hpp"

namespace vorlane::media {
using core::CoreResult;
using model::AssetHandle;

/// Decodes `path`, keeps at most two channels (mono stays mono), converts to
/// `target_rate` (Hz) with the Quality converter when the rates differ, and
/// returns the new asset named after the file ("Audio" when the name is not
/// valid UTF-8).
/// Errors: Io (open, cache, write); Decode "probe failed: {}", "No supported
/// audio track found", the decoder's own text, or the system's text for a
/// read of the file that failed (an unexpected end of the file is no error:
/// what came before it is imported); NoFrames.
CoreResult<AssetHandle> import_audio_file(const std::filesystem::path& path,
                                          std::uint32_t target_rate);
/// As above with the cache file's writing handle opened by `open_sink` (a
/// test seam: a failing sink reaches the roll-back, which deletes the cache
/// file and takes no asset id).
CoreResult<AssetHandle> import_audio_file(const std::filesystem::path& path,
                                          std::uint32_t target_rate,
                                          const model::SinkOpener& open_sink);
/// As above with the media file read through `read_file` (a test seam: a
/// read that fails mid-file must fail the import, not end it early).
CoreResult<AssetHandle> import_audio_file(const std::filesystem::path& path,
                                          std::uint32_t target_rate,
                                          const model::SinkOpener& open_sink,
                                          const core::ReadCall& read_file);

/// The extension hint of a path: the text after the last dot of its file name,
/// where a dot at the first position does not count; empty when none.
std::string import_extension_hint(const std::filesystem::path& path);

}  // namespace vorlane::media
