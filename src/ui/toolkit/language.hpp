#pragma once
// UI languages and the five-language text tables (order vi, en, ja, zh, ko).

#include <array>
#include <cstdint>
#include <string_view>

namespace vorlane::ui::toolkit {

enum class Language : std::uint8_t { Vi = 0, En = 1, Ja = 2, Zh = 3, Ko = 4, Unset = 255 };

using LocalText = std::array<std::string_view, 5>;

/// The text of `language`; Unset (and any other value) gives English.
constexpr std::string_view tr(Language language, const LocalText& text) noexcept {
  const auto i = static_cast<std::uint8_t>(language);
  return i < 5 ? text[i] : text[1];
}

}  // namespace vorlane::ui::toolkit
