#pragma once
// The keyboard preset the user chose (stored in keymap.txt).

#include <cstdint>

namespace vorlane::ui::shell {

enum class KeymapPreset : std::uint8_t { Vorlane = 0, Premiere = 1, Logic = 2, Audacity = 3 };

}  // namespace vorlane::ui::shell
