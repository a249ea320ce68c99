/*
 * Reads and writes the three one-word settings files, and turns their text and the locale
 * environment variables into a language, a dark-theme flag and a keymap preset. Each parser first
 * strips white space from both ends with the helpers below, then compares plain ASCII words. Each
 * reader falls back to a default when the file is missing or the word is unknown. The writers go
 * through core::write_setting; the language writer skips Unset because its code is empty.
 */
#include "ui/shell/app/settings_files.hpp"

#include "core/settings.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace vorlane::ui::shell {

namespace {

// Length of a Unicode white-space character at the start of `s` (UTF-8), 0
// when `s` does not start with one.
std::size_t space_at_front(std::string_view s) {
  if (s.empty()) {
    return 0;
  }
  const auto c = static_cast<unsigned char>(s[0]);
  // ASCII space and the control range from tab to carriage return (0x09..0x0D) each take one byte.
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
    return 1;
  }
  // Each entry is compared as a whole prefix, and its byte length is returned so the caller strips
  // the full sequence in one step.
  static constexpr std::string_view kWide[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
      "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
      "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (std::string_view w : kWide) {
    if (s.starts_with(w)) {
      return w.size();
    }
  }
  return 0;
}

// Tries the last 1, 2 and 3 bytes in turn and accepts a tail only when space_at_front consumes all
// of it. A trailing ASCII space matches at n = 1; a multi-byte entry matches only once n reaches
// its full length.
std::size_t space_at_back(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    const std::string_view tail = s.substr(s.size() - n);
    if (space_at_front(tail) == n) {
      return n;
    }
  }
  return 0;
}

// Front first, then back, each loop repeating until nothing more is stripped. An all-space input
// ends as an empty view, which every parser treats as no match.
std::string_view trim_unicode(std::string_view s) {
  while (std::size_t n = space_at_front(s)) {
    s.remove_prefix(n);
  }
  while (std::size_t n = space_at_back(s)) {
    s.remove_suffix(n);
  }
  return s;
}

// Only A–Z change. Bytes of multi-byte UTF-8 sequences are all 0x80 or above and pass through
// untouched, so the text stays valid UTF-8.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::optional<std::string> read_file(std::string_view name) {
  return core::read_setting_file(name);
}

// Copies the value at once, because the buffer behind getenv's pointer may change with later
// environment updates.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) {
    return std::nullopt;
  }
  return std::string(v);
}

}  // namespace

// Example: "en_US.UTF-8" lower-cases to "en_us.utf-8" and is cut at '_' to "en", giving En. "
// ZH-cn\n" trims and cuts to "zh", giving Zh. The comparisons are exact, so a head such as "eng"
// or "" gives Unset.
Language parse_language_code(std::string_view text) {
  const std::string lower = ascii_lower(trim_unicode(text));
  std::string_view head = lower;
  if (auto cut = head.find_first_of("-._"); cut != std::string_view::npos) {
    head = head.substr(0, cut);
  }
  if (head == "vi") {
    return Language::Vi;
  }
  if (head == "en") {
    return Language::En;
  }
  // Country-style aliases are accepted too: jp, cn and kr give the same languages as ja, zh and
  // ko.
  if (head == "ja" || head == "jp") {
    return Language::Ja;
  }
  if (head == "zh" || head == "cn") {
    return Language::Zh;
  }
  if (head == "ko" || head == "kr") {
    return Language::Ko;
  }
  return Language::Unset;
}

Language detect_system_language() {
  // The environment holds bytes; text that is not valid UTF-8 names nothing
  // we know, as the parser only ever matches ASCII.
  if (auto all = env_text("LC_ALL")) {
    const Language l = parse_language_code(*all);
    // A set but unknown LC_ALL, such as "C" (head "c"), does not end the search; it falls through
    // to LANG.
    if (l != Language::Unset) {
      return l;
    }
  }
  if (auto lang = env_text("LANG")) {
    return parse_language_code(*lang);
  }
  return Language::Unset;
}

// Inverse of parse_language_code's main codes. The empty view for Unset is what save_language
// checks to skip writing.
std::string_view language_file_code(Language lang) {
  switch (lang) {
    case Language::Vi:
      return "vi";
    case Language::En:
      return "en";
    case Language::Ja:
      return "ja";
    case Language::Zh:
      return "zh";
    case Language::Ko:
      return "ko";
    case Language::Unset:
      break;
  }
  return "";
}

bool parse_theme_word(std::string_view text) {
  return ascii_lower(trim_unicode(text)) == "dark";
}

// Unlike the language and theme words, case is kept, so "Logic" falls back to Vorlane.
KeymapPreset parse_keymap_word(std::string_view text) {
  const std::string_view w = trim_unicode(text);
  if (w == "premiere") {
    return KeymapPreset::Premiere;
  }
  if (w == "logic") {
    return KeymapPreset::Logic;
  }
  if (w == "audacity") {
    return KeymapPreset::Audacity;
  }
  return KeymapPreset::Vorlane;
}

// Writes the same words parse_keymap_word accepts, so a saved preset reads back unchanged;
// "vorlane" reaches Vorlane through the parser's default.
std::string_view keymap_word(KeymapPreset preset) {
  switch (preset) {
    case KeymapPreset::Premiere:
      return "premiere";
    case KeymapPreset::Logic:
      return "logic";
    case KeymapPreset::Audacity:
      return "audacity";
    case KeymapPreset::Vorlane:
      break;
  }
  return "vorlane";
}

Language read_language_file() {
  if (auto text = read_file(kLanguageFile)) {
    return parse_language_code(*text);
  }
  return Language::Unset;
}

// Both a missing file and any word other than dark give false, which means light.
bool read_theme_file() {
  auto text = read_file(kThemeFile);
  return text && parse_theme_word(*text);
}

KeymapPreset read_keymap_file() {
  auto text = read_file(kKeymapFile);
  return text ? parse_keymap_word(*text) : KeymapPreset::Vorlane;
}

void save_language(Language lang) {
  // Only 0..4 are ever passed; the low byte picks the code.
  const std::string_view code = language_file_code(lang);
  // Unset has an empty code, so choosing no language leaves language.txt as it was.
  if (!code.empty()) {
    core::write_setting(kLanguageFile, code);
  }
}

void save_theme(bool dark) {
  core::write_setting(kThemeFile, dark ? "dark" : "light");
}

void save_keymap_preset(KeymapPreset preset) {
  core::write_setting(kKeymapFile, keymap_word(preset));
}

}  // namespace vorlane::ui::shell
