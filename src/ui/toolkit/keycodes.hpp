#pragma once
// Key codes as the window system reports them (SDL keycodes: printable keys
// are their lower-case character, others carry bit 30 and the scan code).
// Copied here so code above the platform layer can match keys without SDL.

#include <cstdint>

namespace vorlane::ui::toolkit::keys {

constexpr std::int32_t kScancodeBit = 1 << 30;
constexpr std::int32_t from_scancode(std::int32_t sc) {
  return sc | kScancodeBit;
}

constexpr std::int32_t kReturn = '\r';
constexpr std::int32_t kEscape = 27;
constexpr std::int32_t kBackspace = '\b';
constexpr std::int32_t kTab = '\t';
constexpr std::int32_t kSpace = ' ';
constexpr std::int32_t kDelete = 127;
constexpr std::int32_t kMinus = '-';
constexpr std::int32_t kEquals = '=';
constexpr std::int32_t kPlus = '+';
constexpr std::int32_t kComma = ',';
constexpr std::int32_t kPeriod = '.';
constexpr std::int32_t kSlash = '/';
constexpr std::int32_t kSemicolon = ';';
constexpr std::int32_t kLeftBracket = '[';
constexpr std::int32_t kRightBracket = ']';
constexpr std::int32_t kBackslash = '\\';
constexpr std::int32_t kQuote = '\'';
constexpr std::int32_t kBackquote = '`';
/// Letters 'a'..'z' and digits '0'..'9' are their ASCII codes.
constexpr std::int32_t letter(char c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

constexpr std::int32_t kF1 = from_scancode(58);
constexpr std::int32_t function_key(int n) {  // F1..F12
  return from_scancode(58 + n - 1);
}
constexpr std::int32_t kHome = from_scancode(74);
constexpr std::int32_t kPageUp = from_scancode(75);
constexpr std::int32_t kEnd = from_scancode(77);
constexpr std::int32_t kPageDown = from_scancode(78);
constexpr std::int32_t kRight = from_scancode(79);
constexpr std::int32_t kLeft = from_scancode(80);
constexpr std::int32_t kDown = from_scancode(81);
constexpr std::int32_t kUp = from_scancode(82);
// Keypad keys; the loop reports Enter, + and - of the keypad as the main
// row's keys, so these reach nobody.
constexpr std::int32_t kKeypadMinus = from_scancode(86);
constexpr std::int32_t kKeypadPlus = from_scancode(87);
constexpr std::int32_t kKeypadEnter = from_scancode(88);

}  // namespace vorlane::ui::toolkit::keys
