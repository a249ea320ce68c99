/*
 * Tests how the shell reads and writes its language, theme and keymap setting files, and how it
 * picks a startup language from the locale environment variables. The helpers put and get write
 * and read files directly in the folder that core::app_data_dir names. ScopedEnv sets or removes a
 * variable for the scope of a block, so each case sees a known locale. Parser tests run tables of
 * raw text through the parse functions. Writer tests check that each saved word reads back as the
 * same value, and that without a settings folder nothing is written while the in-memory switch
 * still works.
 */
#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/app/ui_language.hpp"

#include "core/settings.hpp"
#include "support/test_env.hpp"
#include "ui/platform/character_types.hpp"
#include "ui/shell/frame/startup.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vorlane::ui::shell {
namespace {

using test::ScopedEnv;

// Dereferences the optional unchecked, so it only suits tests where a settings folder can be
// found; NoSettingsFolderWritesNothing calls it before clearing the variables that locate the
// folder.
std::filesystem::path settings_dir() {
  return *core::app_data_dir();
}

// Creates the folder first and writes in binary mode, so line ends in content such as "JA\n" or
// "\tlogic\n" reach the parser unchanged.
void put(std::string_view name, std::string_view content) {
  std::filesystem::create_directories(settings_dir());
  std::ofstream(settings_dir() / std::filesystem::path(name), std::ios::binary) << content;
}

std::string get(std::string_view name) {
  return test::read_file(settings_dir() / std::filesystem::path(name));
}

// Case, surrounding ASCII or ideographic spaces and a suffix after '_', '-' or '.' are ignored,
// and jp, cn and kr are accepted as aliases; whole words, C, POSIX, unsupported languages, a
// leading '-' and non-ASCII letters give Unset.
TEST(ParseLanguageCode, Table) {
  struct Case {
    std::string_view text;
    Language want;
  };
  const Case cases[] = {
      {"en_US.UTF-8", Language::En},
      {"ZH-cn", Language::Zh},
      {"kr", Language::Ko},
      {" JA\n", Language::Ja},
      {"\xE3\x80\x80ja\xE3\x80\x80", Language::Ja},  // ideographic spaces
      {"jp", Language::Ja},
      {"cn", Language::Zh},
      {"vi_VN", Language::Vi},
      {"ko.UTF-8", Language::Ko},
      {"japanese", Language::Unset},
      {"C", Language::Unset},
      {"POSIX", Language::Unset},
      {"pt_BR", Language::Unset},
      {"", Language::Unset},
      {"e", Language::Unset},
      {"-en", Language::Unset},
      {"\xC3\xA9n", Language::Unset},  // non-ASCII bytes stay as they are
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_language_code(c.text), c.want) << c.text;
  }
}

// LC_ALL is read first, but a value naming no known language (such as "C") falls through to LANG,
// which gives Korean here.
TEST(DetectSystemLanguage, LcAllThenLang) {
  {
    ScopedEnv all("LC_ALL", "C");
    ScopedEnv lang("LANG", "ko_KR.UTF-8");
    EXPECT_EQ(detect_system_language(), Language::Ko);
  }
  {
    ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
    ScopedEnv lang("LANG", "ko_KR.UTF-8");
    EXPECT_EQ(detect_system_language(), Language::Ja);
  }
  {
    ScopedEnv all("LC_ALL", "fr_FR");
    ScopedEnv lang("LANG", std::nullopt);
    EXPECT_EQ(detect_system_language(), Language::Unset);
    // No file and no language from the environment: Vietnamese, and the
    // onboarding opens.
    const StartupPlan plan = plan_startup(read_startup_settings(), {"vorlane"});
    EXPECT_EQ(plan.language, Language::Vi);
    EXPECT_FALSE(plan.language_from_file);
    EXPECT_TRUE(plan.want_onboarding);
  }
}

TEST(DetectSystemLanguage, TheUsersLocaleAsGivenAfterTheCharacterTypesAreSet) {
  // While the video system starts the environment names UTF-8 character
  // types. A first attempt left LC_ALL rewritten: a Japanese LC_ALL that is
  // not installed here read as C.UTF-8 afterwards, and a first start showed
  // Korean from LANG.
  ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
  ScopedEnv ctype("LC_CTYPE", std::nullopt);
  ScopedEnv lang("LANG", "ko_KR.UTF-8");
  { const platform::ScopedUtf8Environment video_start; }
  EXPECT_EQ(detect_system_language(), Language::Ja);
}

// File contents are trimmed before parsing; a language from the file outranks LANG, and unknown
// words give Unset, a light theme and the Vorlane keymap, so the plan falls back to LANG.
TEST(StartupSettingsFiles, FilesAreReadByTheirRules) {
  ScopedEnv all("LC_ALL", std::nullopt);
  ScopedEnv lang("LANG", "zh_CN.UTF-8");
  put(kLanguageFile, "JA\n");
  put(kThemeFile, " Dark ");
  put(kKeymapFile, "\tlogic\n");
  StartupSettings s = read_startup_settings();
  EXPECT_EQ(s.language_file, Language::Ja);
  EXPECT_TRUE(s.dark_theme);
  EXPECT_EQ(s.keymap_preset, static_cast<std::uint8_t>(KeymapPreset::Logic));
  StartupPlan plan = plan_startup(s, {"vorlane"});
  EXPECT_EQ(plan.language, Language::Ja);
  EXPECT_TRUE(plan.language_from_file);

  put(kLanguageFile, "japanese");
  put(kThemeFile, "black");
  put(kKeymapFile, "Premiere");
  s = read_startup_settings();
  EXPECT_EQ(s.language_file, Language::Unset);
  EXPECT_FALSE(s.dark_theme);
  EXPECT_EQ(s.keymap_preset, static_cast<std::uint8_t>(KeymapPreset::Vorlane));
  plan = plan_startup(s, {"vorlane"});
  EXPECT_EQ(plan.language, Language::Zh);  // from LANG
  EXPECT_FALSE(plan.language_from_file);
}

TEST(StartupSettingsFiles, KeymapAndThemeWords) {
  struct Keymap {
    std::string_view text;
    KeymapPreset want;
  };
  // Keymap words are case sensitive, so "LOGIC" falls back to Vorlane; theme words are not, as
  // "DARK\r\n" still reads as dark.
  for (Keymap k :
       {Keymap{"premiere", KeymapPreset::Premiere}, Keymap{" audacity ", KeymapPreset::Audacity},
        Keymap{"vorlane", KeymapPreset::Vorlane}, Keymap{"LOGIC", KeymapPreset::Vorlane},
        Keymap{"", KeymapPreset::Vorlane}}) {
    EXPECT_EQ(parse_keymap_word(k.text), k.want) << k.text;
  }
  EXPECT_TRUE(parse_theme_word("DARK\r\n"));
  EXPECT_FALSE(parse_theme_word("darker"));
  EXPECT_FALSE(parse_theme_word(""));
}

TEST(Writers, WriteTheWordWithoutLineEndAndMakeTheFolder) {
  // The folder must start absent, so the first save also shows that writers create it.
  ASSERT_FALSE(std::filesystem::exists(settings_dir()));
  save_language(Language::Zh);
  EXPECT_EQ(get(kLanguageFile), "zh");
  save_theme(true);
  EXPECT_EQ(get(kThemeFile), "dark");
  save_theme(false);
  EXPECT_EQ(get(kThemeFile), "light");
  for (KeymapPreset p : {KeymapPreset::Vorlane, KeymapPreset::Premiere, KeymapPreset::Logic,
                         KeymapPreset::Audacity}) {
    save_keymap_preset(p);
    EXPECT_EQ(get(kKeymapFile), keymap_word(p));
    EXPECT_EQ(parse_keymap_word(get(kKeymapFile)), p);  // reads back
  }
  for (Language l : {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko}) {
    save_language(l);
    EXPECT_EQ(parse_language_code(get(kLanguageFile)), l);
  }
}

TEST(Writers, NoSettingsFolderWritesNothing) {
  // Taken before the variables are cleared, because afterwards app_data_dir has no value to name
  // the folder.
  const std::filesystem::path usual = settings_dir();
  ScopedEnv appdata("APPDATA", std::nullopt);
  ScopedEnv profile("USERPROFILE", std::nullopt);
  ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv h("HOME", std::nullopt);
  ASSERT_FALSE(core::app_data_dir().has_value());
  save_language(Language::En);
  save_theme(true);
  save_keymap_preset(KeymapPreset::Logic);
  // The switch still takes effect in memory.
  Language current = Language::Vi;
  const LanguageSwitch s = switch_language(current, false, Language::En);
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(current, Language::En);
  EXPECT_FALSE(std::filesystem::exists(usual));
}

}  // namespace
}  // namespace vorlane::ui::shell
