#pragma once
// The user's three one-word settings files in the settings folder:
// language.txt ("vi", "en", "ja", "zh", "ko"), theme.txt ("dark"/"light")
// and keymap.txt (the preset word). Read once at start, written whenever the
// user changes the value; nothing here ever reports an error: a missing
// folder or file, or a word that does not parse, gives the default.

#include "core/settings.hpp"
#include "ui/toolkit/keymap_preset.hpp"
#include "ui/toolkit/language.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlane::ui::shell {

using toolkit::KeymapPreset;

using toolkit::Language;

using core::kKeymapFile;
using core::kLanguageFile;
using core::kThemeFile;

/// A language code or locale string ("en_US.UTF-8", "ZH-cn", " JA\n"): white
/// space trimmed, ASCII lower-cased, cut at the first '-', '.' or '_', then
/// exactly two letters mapped; Unset when it names none of the five.
Language parse_language_code(std::string_view text);

/// The language named by LC_ALL, else by LANG; Unset when neither names one.
Language detect_system_language();

/// The two-letter code written to language.txt ("vi" ... "ko"); "" for Unset.
std::string_view language_file_code(Language lang);

/// "dark" (trimmed, any ASCII case) is dark; anything else is light.
bool parse_theme_word(std::string_view text);

/// "premiere", "logic", "audacity" (trimmed, exact case); anything else is
/// the default preset.
KeymapPreset parse_keymap_word(std::string_view text);
std::string_view keymap_word(KeymapPreset preset);

/// The files as read at start, each on its own: the language of
/// language.txt (Unset when there is none or it names none), whether
/// theme.txt says dark, the preset of keymap.txt.
Language read_language_file();
bool read_theme_file();
KeymapPreset read_keymap_file();

/// The writers: create the folder, replace the file with the word (no line
/// end). With no settings folder they do nothing; write errors are dropped.
void save_language(Language lang);
void save_theme(bool dark);
void save_keymap_preset(KeymapPreset preset);

}  // namespace vorlane::ui::shell
