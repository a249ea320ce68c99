/*
 * Builds the names of export files. A name is decoded code point by code point as UTF-8. ASCII
 * letters and digits, letters and digits the C library's Unicode locale accepts, space, '-' and
 * '_' are kept, and everything else becomes '_'. Spaces are trimmed, and numbered names join a
 * two-digit number, the stem and the format's extension.
 */
#include "media/export_names.hpp"

#include <fmt/format.h>
#include <locale.h>
#include <wctype.h>

#include "core/utf8.hpp"

namespace vorlane::media {
namespace {

/// The character-type locale that classifies by Unicode; null when the C
/// library has none.
locale_t unicode_ctype() {
  // The locale is created once, on the first call, and kept for the life of the process.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

bool unicode_alnum(char32_t cp) {
  // ASCII is decided without the locale; with no C.UTF-8 locale, every non-ASCII character becomes
  // '_'.
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
  }
  const locale_t loc = unicode_ctype();
  if (loc == static_cast<locale_t>(nullptr)) {
    return false;
  }
  return iswalnum_l(static_cast<wint_t>(cp), loc) != 0;
}

/// The code point at `i` and its byte length; an invalid sequence reads as
/// one byte of U+FFFD.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  const std::size_t len = core::utf8_sequence_length(s.substr(i));
  if (len == 0) {
    cp = 0xFFFD;
    return 1;
  }
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (len == 1) {
    cp = b0;
    return 1;
  }
  // Drops the lead byte's length bits: for "é" (C3 A9), 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 =
  // 0xE9.
  cp = b0 & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  return len;
}

}  // namespace

std::string_view export_format_extension(const ExportFormat& format) noexcept {
  if (std::holds_alternative<ExportWav>(format)) {
    return "wav";
  }
  if (std::holds_alternative<ExportFlac>(format)) {
    return "flac";
  }
  return "m4a";
}

std::string sanitize_file_stem(std::string_view name, std::string_view fallback) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    const std::size_t len = decode_utf8(name, i, cp);
    // An invalid byte decodes as U+FFFD and is excluded, so each such byte becomes one '_'.
    if (cp == ' ' || cp == '-' || cp == '_' || (cp != 0xFFFD && unicode_alnum(cp))) {
      // The whole byte sequence is copied, so multi-byte characters stay intact.
      out.append(name.substr(i, len));
    } else {
      out.push_back('_');
    }
    i += len;
  }
  // Only the plain space survives as white space.
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) {
    return std::string(fallback);
  }
  const std::size_t last = out.find_last_not_of(' ');
  // "  a b  " gives "a b".
  return out.substr(first, last - first + 1);
}

std::string numbered_file_name(std::size_t number, std::string_view stem, std::string_view ext) {
  // 3 with "Intro" and "wav" gives "03_Intro.wav"; 123 keeps all three digits.
  return fmt::format("{:02}_{}.{}", number, stem, ext);
}

}  // namespace vorlane::media
