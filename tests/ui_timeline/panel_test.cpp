// The whole panel in a headless ImGui context with the real fonts.

#include <gtest/gtest.h>

#include "model/tracks.hpp"
#include "ui/timeline/row_requests.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::timeline {
namespace {

struct PanelFixture {
  explicit PanelFixture(ImVec2 display = {1400.0f, 860.0f})
      : ui(display, toolkit::Language::En, texts) {}

  std::vector<toolkit::LocalText> texts = timeline_texts();
  toolkit::HeadlessUi ui;
  model::Timeline project = model::new_project();
  toolkit::EngineView engine;
  TimelineViewState view;
  SpectrogramCache cache;
  SpectrogramSettings settings;
  toolkit::ThemePalette palette = toolkit::theme_palette(true);
  toolkit::KeymapPreset keymap = toolkit::KeymapPreset::Vorlane;
  TimelineAction last;
  /// The tracks' ids when the panel of the last frame returned.
  std::vector<std::uint64_t> drawn;

  std::function<void(toolkit::FrameInput&)> body() {
    return [this](toolkit::FrameInput&) {
      last = show_timeline_panel(palette, toolkit::Language::En, keymap, project, engine, view,
                                 cache, settings);
      drawn.clear();
      for (const model::Track& t : project.tracks) {
        drawn.push_back(t.id);
      }
      apply_row_requests(project, view, last.rows);  // as the App does after the frame
    };
  }
  std::vector<std::uint64_t> ids() const {
    std::vector<std::uint64_t> out;
    for (const model::Track& t : project.tracks) {
      out.push_back(t.id);
    }
    return out;
  }
  void frame() { ui.frame(body()); }
  TimelineAction click(const char* widget) {
    const ImRect* r = ui.rect_of(widget);
    EXPECT_NE(r, nullptr) << widget;
    if (r == nullptr) {
      return {};
    }
    TimelineAction seen;
    ui.move_mouse(r->GetCenter());
    frame();
    ui.set_button(0, true);
    frame();
    ui.set_button(0, false);
    frame();
    seen = last;
    frame();
    return seen;
  }
  void add_tracks(int n) {
    for (int i = 0; i < n; ++i) {
      project.tracks.push_back(model::make_new_track("Track", project.tracks.size()));
    }
  }
};

TEST(Panel, RowRequestsLeaveWithTheActionAndChangeNoRowWhileDrawing) {
  // The rows deleted, moved and armed tracks while the panel drew, so a
  // window drawn later in the same frame saw another project than the one
  // the frame began with. Each press is one frame of its own.
  PanelFixture f;
  f.add_tracks(3);
  f.frame();
  const std::vector<std::uint64_t> start = f.ids();
  struct Case {
    const char* widget;
    std::vector<std::uint64_t> after;  // the rows once the App has carried it out
  };
  const Case cases[] = {
      {"icon_button:14", {start[0], start[2], start[1]}},  // up, on the last row
      {"icon_button:13", {start[0], start[2]}},            // delete, on the last row
  };
  for (const Case& c : cases) {
    const std::vector<std::uint64_t> before = f.ids();
    const ImRect* r = f.ui.rect_of(c.widget);
    ASSERT_NE(r, nullptr) << c.widget;
    f.ui.move_mouse(r->GetCenter());
    f.frame();
    f.ui.set_button(0, true);
    f.frame();
    f.ui.set_button(0, false);
    f.frame();  // the click
    EXPECT_EQ(f.drawn, before) << c.widget << ": the panel changed no row";
    EXPECT_NE(f.last.rows, RowRequests{}) << c.widget << ": the request left with the action";
    EXPECT_EQ(f.ids(), c.after) << c.widget;
  }
}

TEST(Panel, LaneWidthIsThePanelWidthLessTheHeaderAtLeast100) {
  PanelFixture narrow({300.0f, 600.0f});
  narrow.frame();
  EXPECT_EQ(narrow.view.lane_width, 100.0f);
  PanelFixture wide;
  wide.frame();
  // The headless window has ImGui's own padding around its content.
  EXPECT_NEAR(wide.view.lane_width, 1400.0f - 242.0f - 2 * ImGui::GetStyle().WindowPadding.x, 0.5f);
}

TEST(Panel, EmptyTimelineButtonsAskTheApp) {
  PanelFixture f;
  f.frame();
  EXPECT_TRUE(f.last.is_none());
  EXPECT_EQ(f.click("open_audio_file").code, TimelineActionCode::ImportAudio);
  EXPECT_EQ(f.click("load_demo").code, TimelineActionCode::LoadDemo);
  EXPECT_EQ(f.click("record_mic").code, TimelineActionCode::StartRecording);
  EXPECT_EQ(f.click("add_track_corner").code, TimelineActionCode::AddTrack);
}

// "Open Audio File…" is filled with the text colour (near-white in the
// dark theme): its label must read on it in both themes.
TEST(Panel, EmptyTimelineOpenButtonLabelReadsOnItsFill) {
  for (const bool dark : {false, true}) {
    PanelFixture f;
    f.palette = toolkit::theme_palette(dark);
    f.frame();
    const toolkit::DrawnText* label = nullptr;
    for (const toolkit::DrawnText& t : f.ui.texts()) {
      if (t.text == "Open Audio File…") {
        label = &t;
      }
    }
    ASSERT_NE(label, nullptr) << dark;
    EXPECT_GE(toolkit::contrast_ratio(toolkit::from_imu32(label->colour), f.palette.text), 4.5)
        << (dark ? "dark" : "light");
  }
}

// The key line under the buttons names the keys of the keymap in use
// (under the Logic keys S solos).
TEST(Panel, EmptyTimelineKeyLineFollowsTheKeymap) {
  for (std::uint8_t i = 0; i < toolkit::kKeymapPresetCount; ++i) {
    PanelFixture f;
    f.keymap = toolkit::keymap_preset_of(i);
    f.frame();
    const std::string line = empty_timeline_key_line(f.keymap);
    bool drawn = false;
    for (const toolkit::DrawnText& t : f.ui.texts()) {
      drawn = drawn || t.text == line;
    }
    EXPECT_TRUE(drawn) << line;
  }
  EXPECT_NE(empty_timeline_key_line(toolkit::KeymapPreset::Logic),
            empty_timeline_key_line(toolkit::KeymapPreset::Vorlane));
}

TEST(Panel, FinalRowButtonsWriteOnlyTheirCode) {
  PanelFixture f;
  f.add_tracks(1);
  f.frame();
  const TimelineAction add = f.click("add_track");
  EXPECT_EQ(add.code, TimelineActionCode::AddTrack);
  EXPECT_EQ(f.project.tracks.size(), 1u);  // the App adds the track
  EXPECT_EQ(f.click("open_file").code, TimelineActionCode::ImportAudio);
}

TEST(Panel, CornerButtonsFlipSnapAndZoomToFit) {
  PanelFixture f;
  f.add_tracks(1);
  f.view.scroll_s = 12.0;
  f.frame();
  f.click("smart_snap_corner");
  EXPECT_FALSE(f.view.smart_snap);
  f.click("zoom_fit_corner");
  EXPECT_EQ(f.view.scroll_s, 0.0);
  EXPECT_DOUBLE_EQ(f.view.px_per_s, 0.85 * f.view.lane_width / 2.0);
}

TEST(Panel, HeightHandleDragClampsAndIsNoEdit) {
  PanelFixture f;
  f.add_tracks(2);
  f.project.tracks[0].height = 60.0f;  // drawn 112 high, kept until dragged
  f.frame();
  EXPECT_EQ(f.project.tracks[0].height, 60.0f);
  const auto rev = f.project.revision;
  // The first row starts under the ruler; its handle is its bottom edge.
  const ImVec2 origin = ImGui::GetStyle().WindowPadding;
  const float bottom = origin.y + 34.0f + 112.0f;
  f.ui.drag({origin.x + 100.0f, bottom - 1.0f}, {origin.x + 100.0f, bottom + 500.0f}, 5, f.body());
  EXPECT_EQ(f.project.tracks[0].height, 320.0f);
  f.ui.drag({origin.x + 100.0f, origin.y + 34.0f + 319.0f}, {origin.x + 100.0f, 0.0f}, 5, f.body());
  EXPECT_EQ(f.project.tracks[0].height, 112.0f);
  EXPECT_EQ(f.project.revision, rev);
  EXPECT_FALSE(f.project.modified);
  EXPECT_TRUE(f.project.undo_stack.empty());
}

TEST(Panel, CtrlWheelOverTheLanesZoomsAndOverTheHeaderDoesNot) {
  PanelFixture f;
  f.add_tracks(1);
  f.frame();
  f.ui.set_modifiers({.ctrl = true});
  f.ui.move_mouse({100.0f, 200.0f});  // header column
  f.ui.scroll(1.0f);
  f.frame();
  EXPECT_EQ(f.view.px_per_s, 120.0);
  f.ui.move_mouse({700.0f, 200.0f});
  f.ui.scroll(1.0f);
  f.frame();
  EXPECT_GT(f.view.px_per_s, 120.0);
  f.ui.set_modifiers({.shift = true});
  f.ui.scroll(-2.0f);
  f.frame();
  EXPECT_GT(f.view.scroll_s, 0.0);
}

TEST(Panel, DrawsEveryRowAndTheWaveformOfAClip) {
  PanelFixture f;
  f.add_tracks(2);
  std::vector<float> tone(48000);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = (i / 50) % 2 ? 0.8f : -0.8f;
  }
  auto asset = model::write_sample_cache("tone", 48000, tone, tone);
  ASSERT_TRUE(asset.has_value());
  model::Clip clip;
  clip.id = model::next_id();
  clip.name = "tone";
  clip.asset = *asset;
  clip.length = 48000;
  f.project.tracks[1].clips.push_back(clip);
  f.frame();
  f.frame();
  EXPECT_EQ(f.view.waveform_cache.size(), 1u);
  EXPECT_GE(f.view.waveform_cache_clock, 2u);
  EXPECT_GT(f.ui.draw_data()->TotalVtxCount, 0);
}

}  // namespace
}  // namespace vorlane::ui::timeline
