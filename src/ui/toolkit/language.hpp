#pragma once
// The UI language byte and the five-variant text convention: every
// user-visible text is written where it is used, as one LocalText in the
// order Vietnamese, English, Japanese, Simplified Chinese, Korean.

#include <array>
#include <cstdint>
#include <string_view>

namespace vorlane::ui::toolkit {

enum class Language : std::uint8_t { Vi = 0, En = 1, Ja = 2, Zh = 3, Ko = 4, Unset = 255 };

inline constexpr std::size_t kLanguageCount = 5;

/// One text in the five languages, order vi, en, ja, zh, ko.
using LocalText = std::array<std::string_view, kLanguageCount>;

/// The variant for `lang`; English for Unset (and any value outside 0..4).
constexpr std::string_view tr(Language lang, const LocalText& text) {
  const auto i = static_cast<std::uint8_t>(lang);
  return i < kLanguageCount ? text[i] : text[static_cast<std::size_t>(Language::En)];
}

/// Whether the language needs a Chinese, Japanese or Korean font.
constexpr bool is_cjk(Language lang) {
  return lang == Language::Ja || lang == Language::Zh || lang == Language::Ko;
}

}  // namespace vorlane::ui::toolkit
