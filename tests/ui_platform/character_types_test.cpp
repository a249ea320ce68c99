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
      EXPECT_EQ(environment_ctype(process_environment()), c.within)
          << ::testing::PrintToString(before);
      EXPECT_TRUE(is_utf8_locale(c.within));
      EXPECT_NE(::setlocale(LC_ALL, ""), nullptr) << "the whole loads";
      EXPECT_STREQ(::nl_langinfo(CODESET), "UTF-8");
      ::setlocale(LC_ALL, "C");
    }
    EXPECT_EQ(process_environment(), before) << "as the user gave it afterwards";
  }
}

TEST(CharacterTypes, AUtf8EnvironmentSetsOnlyTheCharacterTypes) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      // A UTF-8 locale stays as the user has it.
      {{"LANG=C.UTF-8", "HOME=/h"}, {"LANG=C.UTF-8", "HOME=/h"}},
      {{"LC_ALL=C.utf8"}, {"LC_ALL=C.utf8"}},
      // Otherwise the character types become C.UTF-8; the messages' language stays.
      {{"LANG=C"}, {"LANG=C", "LC_CTYPE=C.UTF-8"}},
      {{}, {"LC_CTYPE=C.UTF-8"}},
      {{"LC_ALL=", "LANG=POSIX"}, {"LC_ALL=", "LANG=POSIX", "LC_CTYPE=C.UTF-8"}},
      {{"LC_CTYPE=C", "LANG=C.UTF-8"}, {"LANG=C.UTF-8", "LC_CTYPE=C.UTF-8"}},
      // LC_ALL wins over LC_CTYPE, so it is the one replaced.
      {{"LC_ALL=C", "LANG=C.UTF-8"}, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}},
      // A locale that is not installed is the C locale to the C library.
      {{"LANG=xx_NO.UTF-8"}, {"LANG=xx_NO.UTF-8", "LC_CTYPE=C.UTF-8"}},
      // A name that only begins like a locale variable is left alone.
      {{"LANGX=C.UTF-8", "LC_ALLX=1"}, {"LANGX=C.UTF-8", "LC_ALLX=1", "LC_CTYPE=C.UTF-8"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_ctype_environment(c.in), c.out) << ::testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace vorlane::ui::platform
