/*
 * Checks the toolkit's text helpers by their outputs: tr's choice of a language variant with
 * English as the fallback, format_min_sec's rounding, code point counting, truncation with an
 * ellipsis, and line wrapping. The width tests measure a string by its code point count. A width
 * of N therefore holds N code points, and the one-character ellipsis counts as one of them.
 */
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/time_format.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vorlane::ui::toolkit {
namespace {

TEST(Language, TrPicksTheVariantAndEnglishWhenUnset) {
  // Each slot holds its own language code, so the expected string names the slot that tr read.
  const LocalText t = {"vi", "en", "ja", "zh", "ko"};
  EXPECT_EQ(tr(Language::Vi, t), "vi");
  EXPECT_EQ(tr(Language::Ko, t), "ko");
  EXPECT_EQ(tr(Language::Unset, t), "en");
  // A value past the five languages falls back to English, as Unset does.
  EXPECT_EQ(tr(static_cast<Language>(7), t), "en");
}

TEST(TimeFormat, RoundsToTheShownUnitBeforeSplitting) {
  struct Case {
    double s;
    int decimals;
    int minute_digits;
    const char* want;
  };
  // Rounding happens before the split. For example, 59.9996 s at three decimals becomes 60.000,
  // which carries into 01:00.000 instead of showing 00:60.000. minute_digits pads the minutes, and
  // 3600 s stays 60 minutes because no hours are shown. Negative and NaN inputs read as zero.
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
  // A lead byte cut short with one continuation byte counts each byte once.
  EXPECT_EQ(codepoint_count("\xE6\x97"), 2u);  // cut sequence: two bytes
  // Four code points in all: three kept plus the ellipsis.
  EXPECT_EQ(truncate_codepoints("日本語テキスト", 4), "日本語…");
  EXPECT_EQ(truncate_codepoints("abc", 3), "abc");
  // A limit of zero gives an empty string, not a lone ellipsis.
  EXPECT_EQ(truncate_codepoints("abcd", 0), "");

  // One unit per code point.
  auto measure = [](std::string_view s) { return static_cast<float>(codepoint_count(s)); };
  EXPECT_EQ(truncate_to_width("Vorlane", 7.0f, measure), "Vorlane");
  // Three letters plus the ellipsis fill the width of 4.
  EXPECT_EQ(truncate_to_width("Vorlane", 4.0f, measure), "Vor…");
  EXPECT_EQ(truncate_to_width("Việt Nam", 3.0f, measure), "Vi…");
  EXPECT_EQ(truncate_to_width("Vorlane", 1.0f, measure), "…");
  // A width below the ellipsis's own width leaves nothing.
  EXPECT_EQ(truncate_to_width("Vorlane", 0.5f, measure), "");
}

TEST(Text, WrapBreaksAtSpacesAndBetweenHanAndKanaButNotBeforeClosingMarks) {
  struct Case {
    std::string_view text;
    float width;
    std::vector<std::string_view> want;
  };
  // At a break, runs of spaces are dropped. A newline breaks even when the text fits. A word with
  // no break point is cut at the width, and a no-break space keeps its neighbours together.
  const Case cases[] = {
      {"Smart Select handles", 12.0f, {"Smart Select", "handles"}},
      {"ab   cd", 3.0f, {"ab", "cd"}},
      {"ab\ncd", 9.0f, {"ab", "cd"}},
      {"WASAPI", 4.0f, {"WASA", "PI"}},
      {"a b\u00A0c", 4.0f, {"a", "b\u00A0c"}},
      // Japanese and Chinese break between characters, never before "ー",
      // "、" or "）" nor after "（".
      {"分割ツール（3）に切り替え", 6.0f, {"分割ツール", "（3）に切り", "替え"}},
      {"あいう、えお", 3.0f, {"あい", "う、え", "お"}},
      {"按Space播放", 5.0f, {"按", "Space", "播放"}},
      // Korean breaks at spaces only.
      {"가나 다라", 3.0f, {"가나", "다라"}},
  };
  auto measure = [](std::string_view s) { return static_cast<float>(codepoint_count(s)); };
  for (const Case& c : cases) {
    EXPECT_EQ(wrap_to_width(c.text, c.width, measure), c.want) << c.text;
  }
}

}  // namespace
}  // namespace vorlane::ui::toolkit
