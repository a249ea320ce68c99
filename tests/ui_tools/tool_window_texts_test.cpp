#include <gtest/gtest.h>

#include <string>

#include "ui/tools/generator_windows.hpp"
#include "ui/tools/level_tool_windows.hpp"
#include "ui/tools/tool_window_rows.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::Language;

TEST(CaptionColumns, WideCharactersCountTwo) {
  struct Case {
    const char* text;
    std::size_t columns;
  };
  const Case cases[] = {
      {"", 0},
      {"Frequency ", 10},
      {"周波数    ", 10},
      {"Thời lượng", 10},  // precomposed Vietnamese letters are one column each
      {"주파수", 6},
      {"ピーク上限", 10},
      {"目标响度 ", 9},
      {"Ｈｚ", 4},  // full-width forms
      {"\xff"
       "a",
       2},  // an invalid byte counts as one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(caption_columns(c.text), c.columns) << c.text;
  }
}

// The captions of a window are padded with trailing spaces to one column
// count so that the sliders line up; a lost space shows here.
void expect_columns(std::span<const ValueRowSpec> rows, std::size_t columns, const char* window) {
  for (const ValueRowSpec& row : rows) {
    for (std::size_t l = 0; l < toolkit::kLanguageCount; ++l) {
      const std::string_view caption = row.caption[l];
      if (std::string_view(window) == "loudness" && caption == "ピーク上限") {
        EXPECT_EQ(caption_columns(caption), 10u);  // the one longer caption, no space
        continue;
      }
      EXPECT_EQ(caption_columns(caption), columns) << window << " '" << caption << "'";
    }
  }
}

TEST(CaptionColumns, EveryWindowPadsItsCaptionsToOneWidth) {
  ASSERT_EQ(generator_value_rows().size(), 9u);
  expect_columns(generator_value_rows(), 10, "generators");
  ASSERT_EQ(loudness_value_rows().size(), 2u);
  expect_columns(loudness_value_rows(), 9, "loudness");
  ASSERT_EQ(silence_value_rows().size(), 3u);
  expect_columns(silence_value_rows(), 11, "silence");
}

TEST(LevelToolTexts, MeasurementAndPreviewLines) {
  EXPECT_EQ(loudness_measurement_text(Language::En, -18.25f, -3.04f),
            "Measured: -18.2 LUFS  ·  Peak: -3.0 dBFS");
  EXPECT_EQ(loudness_measurement_text(Language::Zh, -9.0f, -0.5f),
            "当前测得：-9.0 LUFS  ·  峰值：-0.5 dBFS");
  media::SilenceReport r;
  r.cuts = 3;
  r.removed_s = 1.256;
  r.before_s = 10.0;
  r.after_s = 8.744;
  EXPECT_EQ(silence_preview_text(Language::En, r),
            "Detected 3 silent gaps  ·  Saves 1.26s (10.0s → 8.7s)");
  EXPECT_EQ(silence_preview_text(Language::Ko, r),
            "무음 구간 3개 감지  ·  1.26초 단축 (10.0s → 8.7s)");
  EXPECT_EQ(silence_preview_text(Language::En, media::SilenceReport{}),
            "Detected 0 silent gaps  ·  Saves 0.00s (0.0s → 0.0s)");
}

}  // namespace
}  // namespace vorlane::ui::tools
