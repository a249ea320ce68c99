#pragma once
// Interim copy until the toolkit layer lands: the UI language byte.
#include <array>
#include <cstdint>
#include <string_view>

namespace vorlane::ui::toolkit {

enum class Language : std::uint8_t { Vi = 0, En = 1, Ja = 2, Zh = 3, Ko = 4, Unset = 255 };

using LocalText = std::array<std::string_view, 5>;

constexpr std::string_view tr(Language lang, const LocalText& text) noexcept {
  const auto i = static_cast<std::uint8_t>(lang);
  return i < 5 ? text[i] : text[1];
}

}  // namespace vorlane::ui::toolkit
