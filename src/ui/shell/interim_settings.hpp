#pragma once
// Interim readers of the language, theme and keymap files until the
// settings-file module lands; same rules, fewer features.

#include <cstdint>

#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::shell {

toolkit::Language read_language_file();
toolkit::Language detect_system_language();
bool read_theme_file();
std::uint8_t read_keymap_file();
toolkit::ThemePalette build_theme_palette(bool dark);

}  // namespace vorlane::ui::shell
