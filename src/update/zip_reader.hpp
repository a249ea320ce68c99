#pragma once
// A small reader of ZIP archives held whole in memory, enough to pull one
// entry out of an update package: end-of-central-directory search behind a
// comment, central-directory walk, local header, stored or raw-deflate
// payload, size and CRC-32 checks.
//
// The archive is outside input. Every read is bounds-checked against its
// length in 64-bit arithmetic, entry names are only compared (never used as
// paths), an entry declaring more than 512 MiB is refused before anything is
// extracted, and an entry is inflated into one buffer reserved for its
// declared size plus one byte, which never grows: a deflate bomb stops there
// and costs at most that much memory. ZIP64, encryption and multi-disk
// archives are not supported.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::update {

/// Largest uncompressed entry extracted (512 MiB): far above any real build
/// of the program, far below what a crafted header can declare (4 GiB).
inline constexpr std::uint32_t zip_entry_size_cap = std::uint32_t{512} << 20;

/// Extracts the first entry, in central-directory order, whose name with its
/// ASCII letters lower-cased ends with `lower_suffix` (itself lower-case
/// ASCII). Returns the entry's bytes after its size and CRC-32 checked out, or
/// the English error text of the first fault found.
std::expected<std::vector<std::uint8_t>, std::string> extract_zip_entry_by_suffix(
    std::span<const std::uint8_t> archive, std::string_view lower_suffix);

/// Inflates raw DEFLATE data (no zlib or gzip wrapper) to the end of its
/// stream, but never produces more than `limit` bytes: output beyond that is
/// not made, so the caller sees a too-long entry without holding it. The
/// output buffer is reserved once for `limit` bytes (so the caller bounds
/// `limit`) and never reallocated. Error texts as "ZIP DEFLATE decompression
/// failed: {}".
std::expected<std::vector<std::uint8_t>, std::string> inflate_raw_bounded(
    std::span<const std::uint8_t> payload, std::uint64_t limit);

}  // namespace vorlane::update
