/*
 * Trims UTF-8 white space from texts and reads version texts. space_at recognizes one white-space
 * character by its bytes, space_before_end finds one that ends the text, and trim_white_space
 * strips such characters from both ends. version_body also drops leading v letters, and both
 * is_plain_version and parse_version build on it.
 */
#include "update/update_version.hpp"

#include <algorithm>

namespace vorlane::update {

namespace {

// Length of the UTF-8 white-space character starting at s[i], 0 if none.
std::size_t space_at(std::string_view s, std::size_t i) {
  // b reads byte i+k as unsigned. Callers pass i < s.size(), and the multi-byte branches check
  // `left` before reading further bytes.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
    return 1;
  }
  if (left >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) {
    return 2;  // U+0085, U+00A0
  }
  if (left >= 3) {
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) {
      return 3;  // U+1680
    }
    if (c == 0xE2 && b(1) == 0x80 &&
        ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
      return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) {
      return 3;  // U+205F
    }
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) {
      return 3;  // U+3000
    }
  }
  return 0;
}

// Length of the white-space character that ends s, 0 if none.
std::size_t space_before_end(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    // The character must be exactly len bytes long so that it ends at the end of s. Example: for
    // text ending in a space and then C2 A0, len 1 tries A0 and gets 0, and len 2 tries C2 and
    // gets 2, a match.
    if (space_at(s, s.size() - len) == len) {
      return len;
    }
  }
  return 0;
}

// An empty piece, a non-digit or a value above 4294967295 gives 0, so "1..3" and "1.x.3" both read
// as 1.0.3.
std::uint32_t version_piece(std::string_view piece) {
  if (piece.empty()) {
    return 0;
  }
  std::uint64_t v = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') {
      return 0;
    }
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // The test runs after each digit on 64 bits, so v never exceeds 4294967295*10+9 and cannot
    // overflow before it is caught.
    if (v > 0xFFFF'FFFFu) {
      return 0;
    }
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = space_at(text, 0);
    if (n == 0) {
      break;
    }
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    const std::size_t n = space_before_end(text);
    if (n == 0) {
      break;
    }
    text.remove_suffix(n);
  }
  return text;
}

namespace {

/// `text` within its white space and without the letters v before it.
std::string_view version_body(std::string_view text) {
  text = trim_white_space(text);
  // Every leading v is dropped in either case: "vV1.2" becomes "1.2".
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

bool is_plain_version(std::string_view text) {
  // The limit applies before trimming, so white space around the text counts toward the 32 bytes.
  if (text.size() > max_version_bytes) {
    return false;
  }
  text = version_body(text);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() || !digit(text.front())) {
    return false;
  }
  // Example: "v1.2.3-beta" has the body "1.2.3-beta", and the numbers end at "-". The suffix
  // "-beta" is 5 allowed bytes, so the text is plain. "1." has no suffix and also passes.
  const std::size_t numbers_end = text.find_first_not_of("0123456789.");
  if (numbers_end == std::string_view::npos) {
    return true;
  }
  const std::string_view suffix = text.substr(numbers_end);
  const auto suffix_char = [&](char c) {
    return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view(" .-+_()").find(c) != std::string_view::npos;
  };
  return suffix.size() <= max_version_suffix_bytes &&
         std::all_of(suffix.begin(), suffix.end(), suffix_char);
}

VersionTriple parse_version(std::string_view text) {
  text = version_body(text);
  text = text.substr(0, text.find_first_of("-+"));
  std::uint32_t parts[3] = {0, 0, 0};
  for (std::uint32_t& part : parts) {
    const std::size_t dot = text.find('.');
    part = version_piece(text.substr(0, dot));
    // Missing pieces stay 0: "2" reads as 2.0.0.
    if (dot == std::string_view::npos) {
      break;
    }
    text.remove_prefix(dot + 1);
  }
  return {parts[0], parts[1], parts[2]};
}

}  // namespace vorlane::update
