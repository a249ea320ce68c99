// The marker windows' texts: the marker time and the export preview line,
// which names the file the export job writes.

#include <gtest/gtest.h>

#include "ui/tools/marker_windows.hpp"

namespace vorlane::ui::tools {
namespace {

TEST(MarkerTimeText, RoundedThenSplit) {
  struct Case {
    std::uint64_t frame;
    std::uint32_t rate;
    const char* text;
  };
  const Case cases[] = {
      {0, 48000, "00:00.000"},
      {4008000, 48000, "01:23.500"},    // 83.5 s
      {172800000, 48000, "60:00.000"},  // one hour
      {2879981, 48000, "01:00.000"},    // 59.99960 s carries into the minute
      {7, 0, "00:07.000"},              // a rate of 0 reads as 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marker_time_text(c.frame, c.rate), c.text) << c.frame;
  }
}

TEST(SegmentLineText, TheFileTheJobWritesWithTimesAndLength) {
  const media::ExportFormat wav = media::ExportWav{media::WavSampleType::Int24};
  EXPECT_EQ(segment_line_text(1, {"Intro", 0, 96000}, wav, 48000),
            "01_Intro.wav  (00:00.000 → 00:02.000, 2.00s)");
  EXPECT_EQ(segment_line_text(12, {"a/b", 96000, 240000}, media::ExportFlac{}, 48000),
            "12_a_b.flac  (00:02.000 → 00:05.000, 3.00s)");
  // A name that is not safe as a file name previews as the job writes it.
  EXPECT_EQ(segment_line_text(2, {"##x%s%n", 0, 4800}, wav, 48000),
            "02___x_s_n.wav  (00:00.000 → 00:00.100, 0.10s)");
  EXPECT_EQ(segment_line_text(3, {"   ", 0, 0}, media::ExportM4a{}, 48000),
            "03_Segment.m4a  (00:00.000 → 00:00.000, 0.00s)");
  // An end before the start never gives a negative length.
  EXPECT_EQ(segment_line_text(1, {"x", 10, 5}, wav, 0), "01_x.wav  (00:10.000 → 00:05.000, 0.00s)");
}

/// A project of `seconds` (one track, one clip of that length, no audio
/// needed) with markers at the given frames.
model::Timeline project_with(double seconds, std::vector<model::Marker> markers) {
  model::Timeline p;
  p.sample_rate = 48000;
  model::Track t;
  t.id = 1;
  model::Clip c;
  c.length = static_cast<std::uint64_t>(seconds * 48000.0);
  t.clips.push_back(c);
  p.tracks.push_back(t);
  p.markers = std::move(markers);
  return p;
}

TEST(ExportPreview, SegmentsAsTheJobWritesThem) {
  ExportByMarkersModal w;  // WAV 24-bit, intro on
  const auto p = project_with(7.0, {{"Verse", 1, 96000, 0}, {"", 2, 240000, 1}});
  EXPECT_EQ(export_count_text(toolkit::Language::En, 3), "WILL EXPORT 3 SEPARATE FILES:");
  EXPECT_EQ(export_preview_lines(p, w),
            (std::vector<std::string>{"01_Intro.wav  (00:00.000 → 00:02.000, 2.00s)",
                                      "02_Verse.wav  (00:02.000 → 00:05.000, 3.00s)",
                                      "03_Segment_2.wav  (00:05.000 → 00:07.000, 2.00s)"}));
  w.format = media::ExportFlac{};
  for (const std::string& line : export_preview_lines(p, w)) {
    EXPECT_NE(line.find(".flac  ("), std::string::npos) << line;
  }
  // The first marker at 0: no Intro line.
  const auto at_zero = project_with(7.0, {{"A", 1, 0, 0}, {"B", 2, 96000, 0}});
  const auto lines = export_preview_lines(at_zero, w);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "01_A.flac  (00:00.000 → 00:02.000, 2.00s)");
  // No markers, nothing to export.
  EXPECT_TRUE(export_preview_lines(project_with(7.0, {}), w).empty());
  EXPECT_EQ(export_count_text(toolkit::Language::Ko, 0), "총 0개의 개별 파일로 내보냅니다:");
}

}  // namespace
}  // namespace vorlane::ui::tools
