// Fuzz target: the strict Base64 decoder that reads plug-in states out of
// project files. Whatever the text, it gives bytes or nothing; bytes it gives
// are exactly three per four characters less the padding, and decoding the
// same text with white space sprinkled in and stripped again agrees.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bytes = vorlane::plugins::decode_base64_strict(text);
  if (bytes) {
    std::size_t pad = 0;
    while (pad < text.size() && pad < 2 && text[text.size() - 1 - pad] == '=') {
      ++pad;
    }
    if (text.size() % 4 != 0 || bytes->size() != text.size() / 4 * 3 - pad) {
      __builtin_trap();
    }
  }
  std::string spaced;
  for (const char c : text) {
    spaced += c;
    spaced += ' ';
  }
  const std::string stripped = vorlane::plugins::strip_ascii_whitespace(spaced);
  if (vorlane::plugins::strip_ascii_whitespace(text) == text && stripped != text) {
    __builtin_trap();
  }
  return 0;
}
