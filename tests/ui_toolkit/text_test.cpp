#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/time_format.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vorlane::ui::toolkit {
namespace {

TEST(Language, TrPicksTheVariantAndEnglishWhenUnset) {
  const LocalText t = {"vi", "en", "ja", "zh", "ko"};
  EXPECT_EQ(tr(Language::Vi, t), "vi");
  EXPECT_EQ(tr(Language::Ko, t), "ko");
  EXPECT_EQ(tr(Language::Unset, t), "en");
  EXPECT_EQ(tr(static_cast<Language>(7), t), "en");
}

TEST(TimeFormat, RoundsToTheShownUnitBeforeSplitting) {
  struct Case {
    double s;
    int decimals;
    int minute_digits;
    const char* want;
  };
  const Case cases[] = {
      {59.9996, 3, 2, "01:00.000"},
      {119.97, 1, 1, "2:00.0"},
      {0.0, 3, 2, "00:00.000"},
      {61.25, 2, 1, "1:01.25"},
      {59.5, 0, 1, "1:00"},
      {59.49, 0, 1, "0:59"},
      {3600.0, 1, 1, "60:00.0"},
      {-3.0, 1, 1, "0:00.0"},
      {std::numeric_limits<double>::quiet_NaN(), 2, 2, "00:00.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_min_sec(c.s, c.decimals, c.minute_digits), c.want) << c.s;
  }
  // Huge values saturate instead of overflowing.
  EXPECT_FALSE(format_min_sec(1e300, 3).empty());
}

TEST(TextHelpers, CodepointsAndEllipsis) {
  EXPECT_EQ(codepoint_count(""), 0u);
  EXPECT_EQ(codepoint_count("Tiếng Việt"), 10u);
  EXPECT_EQ(codepoint_count("日本語"), 3u);
  EXPECT_EQ(codepoint_count("a\xFF"
                            "b"),
            3u);                               // an invalid byte counts once
  EXPECT_EQ(codepoint_count("\xE6\x97"), 2u);  // cut sequence: two bytes
  EXPECT_EQ(truncate_codepoints("日本語テキスト", 4), "日本語…");
  EXPECT_EQ(truncate_codepoints("abc", 3), "abc");
  EXPECT_EQ(truncate_codepoints("abcd", 0), "");

  // One unit per code point.
  auto measure = [](std::string_view s) { return static_cast<float>(codepoint_count(s)); };
  EXPECT_EQ(truncate_to_width("Vorlane", 7.0f, measure), "Vorlane");
  EXPECT_EQ(truncate_to_width("Vorlane", 4.0f, measure), "Vor…");
  EXPECT_EQ(truncate_to_width("Việt Nam", 3.0f, measure), "Vi…");
  EXPECT_EQ(truncate_to_width("Vorlane", 1.0f, measure), "…");
  EXPECT_EQ(truncate_to_width("Vorlane", 0.5f, measure), "");
}

}  // namespace
}  // namespace vorlane::ui::toolkit
