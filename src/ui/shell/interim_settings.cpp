/*
 * Turns the language, theme and keymap setting files and the locale variables into small values
 * with fixed fallbacks, and builds a theme palette. The language file and the locale reader share
 * one code parser.
 */
#include "ui/shell/interim_settings.hpp"

#include <cstdlib>
#include <string>

#include <imgui.h>

#include "core/settings.hpp"

namespace vorlane::ui::shell {

namespace {

// Trims ASCII whitespace, lowercases, then keeps the text before the first '-', '.' or '_':
// "en_US.UTF-8" becomes "en" and gives En. An empty or unknown code gives Unset.
toolkit::Language parse_code(std::string s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
    s.erase(s.begin());
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
    s.pop_back();
  }
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  const auto cut = s.find_first_of("-._");
  if (cut != std::string::npos) {
    s.resize(cut);
  }
  using toolkit::Language;
  if (s == "vi")
    return Language::Vi;
  if (s == "en")
    return Language::En;
  if (s == "ja" || s == "jp")
    return Language::Ja;
  if (s == "zh" || s == "cn")
    return Language::Zh;
  if (s == "ko" || s == "kr")
    return Language::Ko;
  return Language::Unset;
}

}  // namespace

toolkit::Language read_language_file() {
  auto text = core::read_setting("language.txt");
  return text ? parse_code(*text) : toolkit::Language::Unset;
}

toolkit::Language detect_system_language() {
  // LC_ALL is tried before LANG. A set but unparseable value, such as "C", falls through to the
  // next variable.
  for (const char* name : {"LC_ALL", "LANG"}) {
    if (const char* v = std::getenv(name)) {
      if (auto l = parse_code(v); l != toolkit::Language::Unset) {
        return l;
      }
    }
  }
  return toolkit::Language::Unset;
}

bool read_theme_file() {
  auto text = core::read_setting("theme.txt");
  if (!text) {
    return false;
  }
  for (char& c : *text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  // Case is folded but nothing else. Any other content, or a missing file, means the light theme.
  return *text == "dark";
}

std::uint8_t read_keymap_file() {
  auto text = core::read_setting("keymap.txt");
  if (!text)
    return 0;
  if (*text == "premiere")
    return 1;
  if (*text == "logic")
    return 2;
  if (*text == "audacity")
    return 3;
  return 0;
}

toolkit::ThemePalette build_theme_palette(bool dark) {
  toolkit::ThemePalette palette = toolkit::theme_palette(dark);
  // Without a current ImGui context the palette is only returned and no style is written.
  if (ImGui::GetCurrentContext() != nullptr) {
    toolkit::write_theme_style(ImGui::GetStyle(), palette);
  }
  return palette;
}

}  // namespace vorlane::ui::shell
