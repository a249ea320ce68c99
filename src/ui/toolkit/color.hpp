#pragma once
// Interim copy until the toolkit layer lands: colour with straight alpha.
#include <cstdint>

namespace vorlane::ui::toolkit {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color32&) const = default;
};

constexpr Color32 with_alpha(Color32 c, std::uint8_t a) noexcept {
  c.a = a;
  return c;
}

}  // namespace vorlane::ui::toolkit
