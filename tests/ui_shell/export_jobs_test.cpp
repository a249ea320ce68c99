// The export spawners and jobs: preconditions, dialogs, stems, marker
// segments, file-name stems, and the writer's errors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jobs_fixture.hpp"
#include "media/export_names.hpp"
#include "model/tracks.hpp"
#include "support/run_tool.hpp"
#include "support/test_env.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Each row gives a format, the description shown in dialogs and toasts, and the file extension
// used for names and filters.
TEST(ExportRules, FormatDescriptionsAndExtensions) {
  using media::WavSampleType;
  const std::tuple<media::ExportFormat, std::string_view, std::string_view> rows[] = {
      {media::ExportWav{WavSampleType::Int16Dithered}, "WAV 16-bit PCM", "wav"},
      {media::ExportWav{WavSampleType::Int24}, "WAV 24-bit PCM", "wav"},
      {media::ExportWav{WavSampleType::Float32}, "WAV 32-bit Float", "wav"},
      {media::ExportFlac{}, "FLAC 24-bit Lossless", "flac"},
      {media::ExportM4a{128}, "M4A / AAC 256kbps (Apple CoreAudio)", "m4a"},
  };
  for (const auto& [format, description, ext] : rows) {
    EXPECT_EQ(export_format_description(format), description);
    EXPECT_EQ(media::export_format_extension(format), ext);
  }
}

class ExportTest : public JobsTest {
 protected:
  /// Adds a track holding one silent clip of `frames` frames at `start`.
  model::Track& add_clip_track(const std::string& name, std::size_t frames,
                               std::uint64_t start = 0) {
    model::Timeline& p = app->doc.project;
    model::add_track(p, silent_asset(name, p.sample_rate, frames), start);
    p.tracks.back().name = name;
    return p.tracks.back();
  }
  std::filesystem::path out_dir() const { return test::temp_dir() / "out" / "nested"; }
};

// Each refused precondition sets a toast and asks no dialog and starts no job. An empty project is
// refused for mixdown and stems. A missing range is refused, and so is a zero-length one (100 to
// 100). Segments with no marker in range get a Korean error toast when the language is Ko.
TEST_F(ExportTest, RefusedPreconditionsShowTheirToastAndAskNothing) {
  spawn_export_mixdown(*app, media::ExportWav{}, false);
  EXPECT_EQ(app->jobs.status_text, "No audio content to export.");
  spawn_export_stems(*app, media::ExportWav{});
  EXPECT_EQ(app->jobs.status_text, "No audio content to export stems.");
  add_clip_track("a", 4800);
  spawn_export_mixdown(*app, media::ExportWav{}, true);
  EXPECT_EQ(app->jobs.status_text, "Select a range on the timeline before exporting selection.");
  app->doc.project.selection = {model::SelectionKind::AllTracks, 0, 100, 100};
  app->jobs.status_text.clear();
  spawn_export_mixdown(*app, media::ExportWav{}, true);
  EXPECT_EQ(app->jobs.status_text, "Select a range on the timeline before exporting selection.");
  app->settings.language = toolkit::Language::Ko;
  spawn_export_segments(*app, media::ExportFlac{}, true);
  EXPECT_EQ(app->jobs.status_text, "오디오 범위 내에 유효한 마커가 없습니다.");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  EXPECT_TRUE(dialogs->requests.empty());
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
}

TEST_F(ExportTest, SelectionExportAsksForAFileAndWritesExactlyThePathChosen) {
  add_clip_track("a", 4800);
  app->doc.project.selection = {model::SelectionKind::OneTrack, app->doc.project.tracks[0].id, 480,
                                1440};
  // The queued answer is returned by the fake dialog in place of a user's choice.
  dialogs->answers.push_back({test::temp_dir() / "no_extension"});
  spawn_export_mixdown(*app, media::ExportWav{media::WavSampleType::Int24}, true);
  ASSERT_EQ(dialogs->requests.size(), 1u);
  const platform::FileDialogRequest& r = dialogs->requests[0];
  EXPECT_EQ(r.kind, platform::FileDialogKind::SaveFile);
  EXPECT_EQ(r.title, "Export Selection (WAV 24-bit PCM)");
  EXPECT_EQ(r.suggested_name, "vorlane_selection.wav");
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0], (platform::FileFilter{"WAV 24-bit PCM", {"wav"}}));
  EXPECT_EQ(app->jobs.status_text, "Exporting WAV 24-bit PCM...");
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
  run_jobs_and_poll();
  EXPECT_THAT(app->jobs.status_text, MatchesRegex("Exported 'no_extension' in [0-9]+ms"));
  const auto info = test::run_tool({"soxi", "-s", (test::temp_dir() / "no_extension").string()});
  // The selection from 480 to 1440 is written as 960 frames, to the exact path chosen, with no
  // .wav added.
  EXPECT_EQ(info.output, "960\n");
}

// The finished toast uses the language that was current when the export started: Japanese is kept
// though the language is English again before the job ends.
TEST_F(ExportTest, TheSummaryKeepsTheLanguageOfTheStart) {
  add_clip_track("a", 480);
  app->settings.language = toolkit::Language::Ja;
  dialogs->answers.push_back({test::temp_dir() / "mix.wav"});
  spawn_export_mixdown(*app, media::ExportWav{}, false);
  EXPECT_EQ(dialogs->requests.at(0).title, "ミックスダウンを書き出し (WAV 24-bit PCM)");
  EXPECT_EQ(app->jobs.status_text, "WAV 24-bit PCM を書き出し中…");
  app->settings.language = toolkit::Language::En;
  run_jobs_and_poll();
  EXPECT_THAT(app->jobs.status_text, MatchesRegex("「mix\\.wav」を書き出しました in [0-9]+ms"));
}

// The job is called directly; writing into a folder that does not exist fails with the writer's
// encode error.
TEST_F(ExportTest, M4aIsWrittenAndAFailureIsTheWritersEncodeError) {
  add_clip_track("a", 480);
  const ExportDone m = export_mixdown_job(app->doc.project, test::temp_dir() / "x.m4a",
                                          media::ExportM4a{256}, 0, 480, toolkit::Language::En);
  ASSERT_TRUE(m.result.has_value()) << m.result.error();
  EXPECT_EQ(*m.result, "Exported 'x.m4a'");
  EXPECT_TRUE(std::filesystem::exists(test::temp_dir() / "x.m4a"));
  const ExportDone failed =
      export_mixdown_job(app->doc.project, test::temp_dir() / "missing" / "x.m4a",
                         media::ExportM4a{256}, 0, 480, toolkit::Language::En);
  ASSERT_FALSE(failed.result.has_value());
  EXPECT_THAT(failed.result.error(), StartsWith("Audio encode error: "));
}

// Stem files are numbered by track position, so the muted second track leaves a gap (01, 03). Its
// name becomes "Vocals_ take_2" after ":" and "/" are replaced, a blank name becomes "Track", and
// the track with no clip writes no file.
TEST_F(ExportTest, StemsSkipAMutedTrackButKeepItsNumber) {
  add_clip_track("Vocals: take/2", 4800);
  add_clip_track("Muted", 4800).muted = true;
  add_clip_track("   ", 9600, 100);
  model::add_default_track(app->doc.project, "Empty");
  dialogs->answers.push_back({out_dir()});
  spawn_export_stems(*app, media::ExportWav{});
  EXPECT_EQ(dialogs->requests.at(0).kind, platform::FileDialogKind::Folder);
  EXPECT_EQ(dialogs->requests.at(0).title, "Choose folder for Track Stems (WAV 24-bit PCM)");
  EXPECT_EQ(app->jobs.status_text, "Exporting individual Track Stems (WAV 24-bit PCM)...");
  run_jobs_and_poll();
  EXPECT_THAT(app->jobs.status_text, MatchesRegex("Exported 2 track stems in [0-9]+ms"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(out_dir())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"01_Vocals_ take_2.wav", "03_Track.wav"}));
  // Every stem runs to the project's end.
  const auto info = test::run_tool({"soxi", "-s", (out_dir() / "01_Vocals_ take_2.wav").string()});
  EXPECT_EQ(info.output, "9700\n");
}

// The muted clip still gives the project a nonzero end, so the job starts, and the writer then
// fails with no frames.
TEST_F(ExportTest, OnlyMutedTracksEndInTheNoFramesError) {
  add_clip_track("a", 4800).muted = true;
  dialogs->answers.push_back({out_dir()});
  spawn_export_stems(*app, media::ExportFlac{});
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u) << "the end is not 0, so the export starts";
  run_jobs_and_poll();
  EXPECT_EQ(app->jobs.status_text, "Export error: Audio stream contains no frames");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
}

// At 8000 Hz a 30 s clip with markers at 10 s and 20 s gives three segments with the intro. The
// unnamed marker is written as Segment_2, and flac -t checks that each file decodes.
TEST_F(ExportTest, MarkerSegmentsWithTheIntro) {
  model::Timeline& p = app->doc.project;
  p.sample_rate = 8000;
  add_clip_track("a", 8000 * 30);
  p.markers.push_back(model::Marker{"Verse 1", 1, 8000 * 10, 0});
  p.markers.push_back(model::Marker{"", 2, 8000 * 20, 1});
  dialogs->answers.push_back({out_dir()});
  spawn_export_segments(*app, media::ExportFlac{}, true);
  EXPECT_EQ(dialogs->requests.at(0).title,
            "Choose folder to export 3 segments (FLAC 24-bit Lossless)");
  EXPECT_EQ(app->jobs.status_text, "Exporting 3 marker segments (FLAC 24-bit Lossless)...");
  run_jobs_and_poll();
  EXPECT_THAT(app->jobs.status_text, MatchesRegex("Exported 3 marker segments in [0-9]+ms"));
  for (const char* name : {"01_Intro.flac", "02_Verse 1.flac", "03_Segment_2.flac"}) {
    SCOPED_TRACE(name);
    const auto t = test::run_tool({"flac", "-t", "-s", (out_dir() / name).string()});
    EXPECT_EQ(t.exit_code, 0) << t.output;
  }
}

// Called directly on a project with no marker, the job fails with an invalid edit error and never
// writes.
TEST_F(ExportTest, SegmentsOfACopyWithoutMarkersAreAnInvalidEdit) {
  add_clip_track("a", 4800);
  const ExportDone m = export_segments_job(app->doc.project, out_dir(), media::ExportFlac{}, true,
                                           toolkit::Language::En);
  ASSERT_FALSE(m.result.has_value());
  EXPECT_EQ(m.result.error(),
            "Invalid edit operation: Cần ít nhất 1 Marker trong phạm vi audio để xuất nhiều đoạn");
}

// The folder cannot be made under a plain file, so the job fails with an I/O error.
TEST_F(ExportTest, AFolderThatCannotBeMadeIsTheError) {
  add_clip_track("a", 4800);
  const std::filesystem::path file = test::temp_dir() / "plain_file";
  std::ofstream(file) << "x";
  const ExportDone m =
      export_stems_job(app->doc.project, file / "sub", media::ExportWav{}, toolkit::Language::En);
  ASSERT_FALSE(m.result.has_value());
  EXPECT_THAT(m.result.error(), StartsWith("I/O error: "));
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
