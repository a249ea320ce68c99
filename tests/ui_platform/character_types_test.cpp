// The character types of what this process starts and of the window
// system's input method: UTF-8 whatever the user's locale, with the
// environment left as the user gave it (the UI language of a first start is
// read from it).

#include "ui/platform/character_types.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/test_env.hpp"

namespace vorlane::ui::platform {
namespace {

TEST(CharacterTypes, TheEnvironmentNamesUtf8OnlyWhileTheScopeLives) {
  // SDL opens the X input method in the locale the environment names; in
  // "C", Vietnamese tones typed with dead keys were lost.
  struct Case {
    std::optional<std::string> all;
    std::optional<std::string> ctype;
    std::optional<std::string> lang;
    std::string within;  ///< the locale the environment names inside the scope
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "C", "C.UTF-8"},
      {std::nullopt, std::nullopt, std::nullopt, "C.UTF-8"},
      {"C", std::nullopt, "ko_KR.UTF-8", "C.UTF-8"},
      {std::nullopt, "POSIX", "C.UTF-8", "C.UTF-8"},
      {"ja_JP.UTF-8", std::nullopt, std::nullopt, "C.UTF-8"},
      // Character types that are UTF-8, but other categories from a locale
      // that is not installed: the whole would not load.
      {std::nullopt, "C.UTF-8", "ja_JP.UTF-8", "C.UTF-8"},
      {std::nullopt, std::nullopt, "C.utf8", "C.utf8"},  // already UTF-8: untouched
  };
  for (const Case& c : cases) {
    const test::ScopedEnv all("LC_ALL", c.all);
    const test::ScopedEnv ctype("LC_CTYPE", c.ctype);
    const test::ScopedEnv lang("LANG", c.lang);
    const std::vector<std::string> before = process_environment();
    {
      const ScopedUtf8Environment utf8;
      EXPECT_EQ(environment_locale(process_environment(), "LC_CTYPE"), c.within)
          << ::testing::PrintToString(before);
      EXPECT_NE(::setlocale(LC_ALL, ""), nullptr) << "the whole loads";
      EXPECT_STREQ(::nl_langinfo(CODESET), "UTF-8");
      ::setlocale(LC_ALL, "C");
    }
    EXPECT_EQ(process_environment(), before) << "as the user gave it afterwards";
  }
}

TEST(CharacterTypes, AnEnvironmentWhoseLocaleDoesNotLoadAsUtf8GetsLcAllCUtf8) {
  // GTK takes the locale as a whole (setlocale(LC_ALL, "")): one category
  // that names a locale not installed here makes all of it C, and a chosen
  // path's letters came back as "?". (xx_NO and yy_ZZ are never installed.)
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      // A UTF-8 locale that loads stays as the user has it.
      {{"LANG=C.UTF-8", "HOME=/h"}, {"LANG=C.UTF-8", "HOME=/h"}},
      {{"LC_ALL=C.utf8"}, {"LC_ALL=C.utf8"}},
      {{"LC_ALL=C.UTF-8", "LANG=xx_NO.UTF-8"}, {"LC_ALL=C.UTF-8", "LANG=xx_NO.UTF-8"}},
      // Not UTF-8: LC_ALL=C.UTF-8, the rest as given.
      {{"LANG=C"}, {"LANG=C", "LC_ALL=C.UTF-8"}},
      {{}, {"LC_ALL=C.UTF-8"}},
      {{"LC_ALL=", "LANG=POSIX"}, {"LANG=POSIX", "LC_ALL=C.UTF-8"}},
      {{"LC_CTYPE=C", "LANG=C.UTF-8"}, {"LC_CTYPE=C", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}},
      {{"LC_ALL=C", "LANG=C.UTF-8"}, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}},
      // Not installed: LANGUAGE, the language of the tool's own texts, stays.
      {{"LANG=xx_NO.UTF-8", "LANGUAGE=ja"}, {"LANG=xx_NO.UTF-8", "LANGUAGE=ja", "LC_ALL=C.UTF-8"}},
      // Where it is empty or unset it names the language the locale of
      // messages named (LC_ALL, LC_MESSAGES, LANG, as the C library picks),
      // without the character set: a user who set only LANG=ja_JP.UTF-8 got
      // English buttons. gettext reads "ja_JP" as "ja_JP", then "ja".
      {{"LANG=xx_NO.UTF-8"}, {"LANG=xx_NO.UTF-8", "LC_ALL=C.UTF-8", "LANGUAGE=xx_NO"}},
      {{"LANG=xx_NO.UTF-8", "LANGUAGE="}, {"LANG=xx_NO.UTF-8", "LC_ALL=C.UTF-8", "LANGUAGE=xx_NO"}},
      {{"LANG=yy_ZZ.ISO-8859-1@euro"},
       {"LANG=yy_ZZ.ISO-8859-1@euro", "LC_ALL=C.UTF-8", "LANGUAGE=yy_ZZ@euro"}},
      {{"LANG=yy_ZZ@euro"}, {"LANG=yy_ZZ@euro", "LC_ALL=C.UTF-8", "LANGUAGE=yy_ZZ@euro"}},
      {{"LC_ALL=xx_NO", "LANG=yy_ZZ.UTF-8"},
       {"LANG=yy_ZZ.UTF-8", "LC_ALL=C.UTF-8", "LANGUAGE=xx_NO"}},
      {{"LC_MESSAGES=C", "LANG=xx_NO.UTF-8"},
       {"LC_MESSAGES=C", "LANG=xx_NO.UTF-8", "LC_ALL=C.UTF-8"}},
      // UTF-8 character types, but other categories that do not load.
      {{"LC_CTYPE=C.UTF-8", "LANG=yy_ZZ.UTF-8"},
       {"LC_CTYPE=C.UTF-8", "LANG=yy_ZZ.UTF-8", "LC_ALL=C.UTF-8", "LANGUAGE=yy_ZZ"}},
      {{"LANG=C.UTF-8", "LC_MESSAGES=xx_NO.UTF-8"},
       {"LANG=C.UTF-8", "LC_MESSAGES=xx_NO.UTF-8", "LC_ALL=C.UTF-8", "LANGUAGE=xx_NO"}},
      // A name that only begins like a locale variable is left alone.
      {{"LANGX=C.UTF-8", "LC_ALLX=1"}, {"LANGX=C.UTF-8", "LC_ALLX=1", "LC_ALL=C.UTF-8"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_environment(c.in), c.out) << ::testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace vorlane::ui::platform
