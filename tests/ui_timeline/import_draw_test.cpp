// An audio file made by ffmpeg, imported with the media import, shows as a
// waveform in the panel: the frame's draw data holds the waveform's range
// bars in the track colour inside the lane.

#include <gtest/gtest.h>

#include <filesystem>

#include "media/media_import.hpp"
#include "model/tracks.hpp"
#include "support/run_tool.hpp"
#include "support/test_env.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::timeline {
namespace {

namespace fs = std::filesystem;

TEST(ImportedFile, ShowsItsWaveformInTheLane) {
  const fs::path file = fs::path(test::temp_dir()).parent_path() / "timeline_tone.flac";
  const auto made =
      test::run_tool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                      "aevalsrc=0.8*sin(2*PI*110*t):s=44100:d=4", "-ac", "2", file.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  model::Timeline project = model::new_project(48000);
  auto asset = media::import_audio_file(file, project.sample_rate);
  fs::remove(file);
  ASSERT_TRUE(asset.has_value());

  model::Track track = model::make_new_track("Tone", 0);
  track.color = {250, 100, 0};
  model::Clip clip;
  clip.id = model::next_id();
  clip.name = "tone";
  clip.asset = *asset;
  clip.length = (*asset)->total_frames();
  track.clips.push_back(clip);
  project.tracks.push_back(std::move(track));

  const std::vector<toolkit::LocalText> texts = timeline_texts();
  toolkit::HeadlessUi ui({1400.0f, 860.0f}, toolkit::Language::En, texts);
  toolkit::EngineView engine;
  TimelineViewState view;
  SpectrogramCache cache;
  SpectrogramSettings settings;
  const toolkit::ThemePalette palette = toolkit::theme_palette(true);
  const auto body = [&](toolkit::FrameInput&) {
    show_timeline_panel(palette, toolkit::Language::En, toolkit::KeymapPreset::Vorlane, project,
                        engine, view, cache, settings);
  };
  ui.frame(body);
  zoom_to_fit(view, project);
  ui.frame(body);

  // Range bars: the track colour at alpha 145 (dark theme), within the lane.
  const ImU32 range = IM_COL32(250, 100, 0, 145);
  int bars = 0;
  float lowest = 1e9f;
  float highest = -1e9f;
  const ImDrawData* dd = ui.draw_data();
  for (int l = 0; l < dd->CmdListsCount; ++l) {
    for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer) {
      if (v.col == range) {
        ++bars;
        EXPECT_GE(v.pos.x, 242.0f);
        lowest = std::min(lowest, v.pos.y);
        highest = std::max(highest, v.pos.y);
      }
    }
  }
  // About one column per point of the clip's width, four corners each.
  EXPECT_GT(bars, 4 * 900);
  // A sine of amplitude 0.8 spans well over a third of the body's height.
  EXPECT_GT(highest - lowest, 40.0f);
}

}  // namespace
}  // namespace vorlane::ui::timeline
