#pragma once
// Switching the UI language and theme, the small localized formatters, and
// the shell's own text table.

#include "ui/shell/app/settings_files.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vorlane::ui::shell {

using toolkit::LocalText;
using toolkit::ThemePalette;

/// What a language choice does. The caller closes the onboarding when asked
/// and sets the status line (information) to `status` when it is not empty.
struct LanguageSwitch {
  bool changed = false;  // anything happened at all
  bool close_onboarding = false;
  bool reload_fonts = false;
  std::string_view status;
};

/// The decision alone, pure: choosing the current language outside the
/// onboarding does nothing; inside it everything is redone; fonts reload
/// when either side of the switch is Japanese, Chinese or Korean.
LanguageSwitch plan_language_switch(bool onboarding_open, Language current, Language wanted);

/// Carries the decision out on `language`: stores, writes language.txt and
/// asks for the fonts from the next frame. Returns the decision.
LanguageSwitch switch_language(Language& language, bool onboarding_open, Language wanted);

/// "Language switched to English." and its four siblings.
std::string_view language_switched_message(Language lang);

/// Flips `dark_theme`, rewrites ImGui's style, writes theme.txt; returns the
/// new palette for the caller to keep.
ThemePalette toggle_theme(bool& dark_theme);

std::string format_keymap_switched(Language lang, std::string_view preset_name);

/// Every text this file shows, for the font atlas's glyph ranges.
std::vector<LocalText> ui_language_texts();

}  // namespace vorlane::ui::shell
