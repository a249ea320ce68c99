// File names of exported files: the extension of a format and the
// file-safe, numbered stem of a track or marker name.

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "media/export_names.hpp"

namespace vorlane::media {
namespace {

TEST(ExportNames, SanitizeFileStem) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"Vocals: take/2", "Vocals_ take_2"},
      {"???", "___"},
      {"   ", "Track"},
      {"", "Track"},
      {"../x", "___x"},
      {".", "_"},
      {"..", "__"},
      {".hidden", "_hidden"},
      {"a\\b", "a_b"},
      {"Ca sĩ 日本", "Ca sĩ 日本"},
      {"Ωμέγα-β_1 한국어", "Ωμέγα-β_1 한국어"},
      {"  Intro  ", "Intro"},
      {"tab\there", "tab_here"},
      {"line\nbreak\x7f", "line_break_"},
      {std::string_view("nul\0byte", 8), "nul_byte"},
      {"bad \xff byte", "bad _ byte"},
      {"no\u3000wide space", "no_wide space"},
  };
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(sanitize_file_stem(in, "Track"), out);
  }
  EXPECT_EQ(sanitize_file_stem(" ", "Segment"), "Segment");
  EXPECT_EQ(numbered_file_name(1, "Intro", "flac"), "01_Intro.flac");
  EXPECT_EQ(numbered_file_name(123, "x", "wav"), "123_x.wav");
}

}  // namespace
}  // namespace vorlane::media
