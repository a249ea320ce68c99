#pragma once
// Version texts of the update manifest and the running build, and the white
// space trimming every updater text goes through.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorlane::update {

struct VersionTriple {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};

/// Reads "v1.2.3-beta+build" forms; never fails: white space around the text
/// and leading letters v are dropped, the text is cut at its first "-" or
/// "+", and each of the first three dot-separated pieces that is not a plain
/// decimal number within 32 bits reads as 0.
VersionTriple parse_version(std::string_view text);

/// The longest version text a server may send, in bytes, and the longest
/// suffix after its numbers ("-beta", " (rc 2)").
inline constexpr std::size_t max_version_bytes = 32;
inline constexpr std::size_t max_version_suffix_bytes = 16;

/// Whether `text` is a plain version: at most `max_version_bytes` in all;
/// within white space at its ends, leading letters v, a decimal digit, more
/// digits and dots, then at most `max_version_suffix_bytes` of suffix made of
/// ASCII letters, digits, spaces and ".-+_()". Anything else from a server
/// (a page of text, control characters, other scripts) is no version.
bool is_plain_version(std::string_view text);

/// `text` without Unicode white space at either end (UTF-8).
std::string_view trim_white_space(std::string_view text);

}  // namespace vorlane::update
