#pragma once
// The shell's two entry points into theme and fonts: build the palette (and
// ImGui's style with it) and ask for the fonts of a language. Both act on the
// current ImGui context.

#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::shell {

/// The palette of the variant; rewrites the current context's style.
toolkit::ThemePalette build_theme_palette(bool dark);

/// Fonts for `lang` (Unset: every script) from the next frame on. The atlas
/// is rebuilt between frames; asking for the fonts already in place changes
/// nothing.
void setup_fonts(toolkit::Language lang);

}  // namespace vorlane::ui::shell
