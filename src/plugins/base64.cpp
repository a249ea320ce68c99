/*
 * Decodes standard Base64 strictly: a 256-entry table built at compile time maps each alphabet
 * character to its 6-bit value and every other byte to -1, and the decoder shifts four values per
 * group into a 24-bit accumulator and emits its bytes; white-space stripping is a separate step
 * the caller runs first.
 */
#include "plugins/base64.hpp"

#include <array>
#include <cstdint>

namespace vorlane::plugins {
namespace {

// Marks every byte outside the alphabet, including "=" and white space, so the decoder refuses it.
constexpr std::int8_t kInvalid = -1;

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) {
    v = kInvalid;
  }
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return t;
}

constexpr std::array<std::int8_t, 256> kTable = make_table();

}  // namespace

std::string strip_ascii_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\f' && ch != '\r') {
      out.push_back(ch);
    }
  }
  return out;
}

std::optional<std::vector<std::byte>> decode_base64_strict(std::string_view text) {
  // Every group is complete from here on; empty text passes and gives an empty vector.
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    // The size is at least four here, so index size-2 exists; an "=" anywhere before the last two
    // characters is left to the table, which refuses it.
    padding = (text[text.size() - 2] == '=') ? 2 : 1;
  }
  std::vector<std::byte> out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t data_chars = text.size() - padding;
  std::uint32_t acc = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t v = 0;
    if (i >= data_chars) {
      v = 0;  // padding position: counts as zero bits
    } else {
      const std::int8_t d = kTable[static_cast<unsigned char>(text[i])];
      if (d == kInvalid) {
        return std::nullopt;  // foreign character, or "=" before the end
      }
      v = static_cast<std::uint32_t>(d);
    }
    acc = (acc << 6) | v;
    // Four 6-bit values fill 24 bits, read out high byte first: e.g. eight characters ending in
    // one "=" give 3 + 2 = 5 bytes.
    if (i % 4 == 3) {
      // The last group yields one byte fewer per padding character.
      const std::size_t keep = (i + 1 == text.size()) ? 3 - padding : 3;
      for (std::size_t k = 0; k < keep; ++k) {
        out.push_back(static_cast<std::byte>((acc >> (16 - 8 * k)) & 0xFF));
      }
      acc = 0;
    }
  }
  return out;
}

}  // namespace vorlane::plugins
