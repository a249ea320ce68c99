/*
 * Decides and carries out UI language switches, flips the theme, and holds the shell's localized
 * status texts. plan_language_switch makes the pure decision. switch_language applies that
 * decision to the caller's language, saves it, and reloads fonts only when the plan asks.
 */
#include "ui/shell/app/ui_language.hpp"

#include "ui/shell/app/theme_fonts.hpp"
#include "ui/toolkit/local_format.hpp"

#include <fmt/format.h>

namespace vorlane::ui::shell {

namespace {

// Texts for Vi, En, Ja, Zh and Ko in that order; the keymap message's {} is filled through
// tr_format.
constexpr LocalText kLanguageSwitched = {
    "Đã chuyển ngôn ngữ: Tiếng Việt.",    "Language switched to English.",
    "表示言語を日本語に切り替えました。", "界面语言已切换为简体中文。",
    "언어가 한국어로 변경되었습니다.",
};
constexpr LocalText kKeymapSwitched = {
    "Đã chuyển bộ phím tắt: {}.",
    "Switched keymap preset: {}.",
    "ショートカット設定を変更しました: {}",
    "已切换快捷键方案：{}",
    "단축키 프리셋 변경됨: {}",
};

}  // namespace

LanguageSwitch plan_language_switch(bool onboarding_open, Language current, Language wanted) {
  LanguageSwitch s;
  if (!onboarding_open && wanted == current) {
    return s;
  }
  s.changed = true;
  if (onboarding_open) {
    // The onboarding loaded the fonts of every script.
    s.close_onboarding = true;
    s.reload_fonts = true;
  } else {
    // Fonts reload only on a real change that touches a CJK language: En to Vi keeps the atlas,
    // while En to Ja reloads it.
    s.reload_fonts = wanted != current && (toolkit::is_cjk(wanted) || toolkit::is_cjk(current));
  }
  s.status = language_switched_message(wanted);
  return s;
}

LanguageSwitch switch_language(Language& language, bool onboarding_open, Language wanted) {
  const LanguageSwitch s = plan_language_switch(onboarding_open, language, wanted);
  if (!s.changed) {
    return s;
  }
  language = wanted;
  save_language(wanted);
  if (s.reload_fonts) {
    setup_fonts(wanted);
  }
  return s;
}

std::string_view language_switched_message(Language lang) {
  return toolkit::tr(lang, kLanguageSwitched);
}

ThemePalette toggle_theme(bool& dark_theme) {
  dark_theme = !dark_theme;
  ThemePalette p = build_theme_palette(dark_theme);
  save_theme(dark_theme);
  return p;
}

std::string format_keymap_switched(Language lang, std::string_view preset_name) {
  return toolkit::tr_format(lang, kKeymapSwitched, preset_name);
}

// Returns copies of both tables so the atlas builder sees every glyph they use.
std::vector<LocalText> ui_language_texts() {
  return {kLanguageSwitched, kKeymapSwitched};
}

}  // namespace vorlane::ui::shell
