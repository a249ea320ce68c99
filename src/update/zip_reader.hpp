#pragma once
// A small reader of ZIP archives held whole in memory, enough to pull one
// entry out of an update package: end-of-central-directory search behind a
// comment, central-directory walk, local header, stored or raw-deflate
// payload, size and CRC-32 checks.
//
// The archive is outside input. Every read is bounds-checked against its
// length in 64-bit arithmetic, entry names are only compared (never used as
// paths), and inflating stops one byte past the declared size, so a deflate
// bomb costs at most that much memory. ZIP64, encryption and multi-disk
// archives are not supported.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::update {

/// Extracts the first entry, in central-directory order, whose name with its
/// ASCII letters lower-cased ends with `lower_suffix` (itself lower-case
/// ASCII). Returns the entry's bytes after its size and CRC-32 checked out, or
/// the English error text of the first fault found.
std::expected<std::vector<std::uint8_t>, std::string> extract_zip_entry_by_suffix(
    std::span<const std::uint8_t> archive, std::string_view lower_suffix);

}  // namespace vorlane::update
