#pragma once
// The keyboard preset the user chose (stored in keymap.txt as a word) and
// its display name, the same in every language. Below the shell, so the
// shortcut window and the onboarding can name it too.

#include <array>
#include <cstdint>
#include <string_view>

namespace vorlane::ui::toolkit {

enum class KeymapPreset : std::uint8_t { Vorlane = 0, Premiere = 1, Logic = 2, Audacity = 3 };

inline constexpr std::uint8_t kKeymapPresetCount = 4;

/// The preset of a stored byte; the default preset for a byte that names none.
constexpr KeymapPreset keymap_preset_of(std::uint8_t byte) noexcept {
  return byte < kKeymapPresetCount ? static_cast<KeymapPreset>(byte) : KeymapPreset::Vorlane;
}

/// The preset's display name; the default preset's for a value that names none.
constexpr std::string_view keymap_preset_name(KeymapPreset preset) noexcept {
  constexpr std::array<std::string_view, kKeymapPresetCount> kNames{
      "Vorlane Studio", "Premiere / Audition", "Logic Pro", "Audacity"};
  const auto i = static_cast<std::uint8_t>(preset);
  return kNames[i < kKeymapPresetCount ? i : 0];
}

}  // namespace vorlane::ui::toolkit
