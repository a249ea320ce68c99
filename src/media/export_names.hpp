#pragma once
// File names of the files an export writes: the extension of a format and a
// file-safe stem of a track or marker name, numbered. The export jobs name
// their files with these, and the export-by-markers preview shows the same
// names before the job runs. Pure functions, any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "media/export_writer.hpp"

namespace vorlane::media {

/// "wav", "flac" or "m4a".
std::string_view export_format_extension(const ExportFormat& format) noexcept;

/// A file-name stem from a track or marker name: Unicode letters and digits
/// (any script), spaces, '-' and '_' stay, every other character (path
/// separators, dots, control characters, bytes that are not UTF-8) becomes
/// '_'; white space is trimmed from both ends; an empty result is
/// `fallback`. Never "." or "..", never a leading dot.
std::string sanitize_file_stem(std::string_view name, std::string_view fallback);

/// "{:02}_{}.{}": number (at least two digits), stem, extension.
std::string numbered_file_name(std::size_t number, std::string_view stem, std::string_view ext);

}  // namespace vorlane::media
