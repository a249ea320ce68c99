// The transport bar: its numbers as tables, and the bar in real ImGui frames
// over an App with a fake output device.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include <imgui.h>

#include "model/tracks.hpp"
#include "top_chrome_fixture.hpp"
#include "ui/platform/window_control.hpp"
#include "ui/shell/commands/command.hpp"
#include "ui/shell/frame/bars_hook.hpp"
#include "ui/shell/frame/panel_layout.hpp"
#include "ui/shell/frame/ui_texts.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/keycodes.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using namespace ::vorlane::ui::bars;

using toolkit::Color32;
const toolkit::ThemePalette kDark = toolkit::theme_palette(true);
const toolkit::ThemePalette kLight = toolkit::theme_palette(false);

TEST(TransportReadouts, TimeTextRoundsBeforeSplitting) {
  EXPECT_EQ(transport_time_text(3'150'000, 48000), "01:05.625");
  EXPECT_EQ(transport_time_text(0, 48000), "00:00.000");
  // 59.99960 s: the rounding carries into the minutes.
  EXPECT_EQ(transport_time_text(2'879'981, 48000), "01:00.000");
  EXPECT_EQ(transport_time_text(44100 * 125, 44100), "02:05.000");
  EXPECT_EQ(transport_time_text(5, 0), "00:05.000");  // rate 0 counts as 1
}

TEST(TransportReadouts, ProjectRateAndLength) {
  model::Timeline p;
  EXPECT_EQ(project_rate_text(44100, 3), "44.1 kHz · 3 trk");
  EXPECT_EQ(project_length_text(p), "LEN 0.0s");
  p.selection = model::Selection{model::SelectionKind::AllTracks, 0, 48000, 120000};
  EXPECT_EQ(project_length_text(p), "SEL 1.50s");
  p.selection.end = p.selection.start;  // an empty selection does not count
  EXPECT_EQ(project_length_text(p), "LEN 0.0s");
}

TEST(TransportReadouts, TitleTextAndPlacement) {
  EXPECT_EQ(title_text("Mix", false), "Vorlane — Mix");
  EXPECT_EQ(title_text("Mix", true), "Vorlane — Mix •");
  // A name longer than the in-place buffer is shown whole.
  const std::string long_name(300, 'n');
  EXPECT_EQ(title_text(long_name, true), "Vorlane — " + long_name + " •");
  // Room from 114 to 886: centred on the row's centre.
  EXPECT_EQ(title_centre_x(100, 900, 500, 200), 500.0f);
  // Clamped towards the room when the row centre is off to one side.
  EXPECT_EQ(title_centre_x(400, 900, 500, 200), 514.0f);
  // Exactly 8 points more than the text: still drawn; less: dropped.
  EXPECT_TRUE(title_centre_x(0, 236, 100, 200));
  EXPECT_FALSE(title_centre_x(0, 235.9f, 100, 200));
  EXPECT_FALSE(title_centre_x(500, 400, 450, 10));
}

TEST(TransportMeter, LevelFraction) {
  EXPECT_EQ(level_fraction(0.0f), 0.0f);
  EXPECT_EQ(level_fraction(1e-6f), 0.0f);
  EXPECT_EQ(level_fraction(NAN), 0.0f);
  EXPECT_FLOAT_EQ(level_fraction(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(level_fraction(-2.0f), 1.0f);
  EXPECT_NEAR(level_fraction(0.5f), 0.8997f, 1e-4f);
  EXPECT_EQ(level_fraction(0.0005f), 0.0f);  // below -60 dB
  EXPECT_EQ(meter_bar_height(16.0f), 3.0f);
  // Two bars 3 apart fill the inner height exactly.
  EXPECT_EQ(2.0f * meter_bar_height(kMeterHeight) + 3.0f, kMeterHeight - 8.0f);
  // 24 segments 1.5 apart fill the inner width exactly.
  const float w = meter_segment_width(kMeterWidth);
  EXPECT_FLOAT_EQ(24.0f * w + 23.0f * 1.5f, kMeterWidth - 10.0f);
}

TEST(TransportMeter, SegmentsSolidDimAndUnlit) {
  const float rms = level_fraction(0.25f);
  const float peak = level_fraction(0.5f);
  for (std::size_t i = 0; i < kMeterSegments; ++i) {
    SCOPED_TRACE(i);
    const Color32 lit = i <= 16 ? kDark.success : i <= 20 ? kDark.warning : kDark.danger;
    const Color32 c = meter_segment_colour(kDark, i, rms, peak);
    if (i <= 18) {
      EXPECT_EQ(c, lit);
    } else if (i <= 21) {
      EXPECT_EQ(c.a, 150);  // the lit colour at 150/255
      EXPECT_NEAR(c.r, lit.r, 2);
      EXPECT_NEAR(c.g, lit.g, 2);
      EXPECT_NEAR(c.b, lit.b, 2);
    } else {
      EXPECT_EQ(c, toolkit::rgb(0x24272E));
    }
  }
  EXPECT_EQ(meter_segment_colour(kLight, 0, 0.0f, 0.0f), toolkit::rgb(0xCECEC8));
}

TEST(TransportLoudness, TextsAndThresholds) {
  EXPECT_EQ(loudness_value_text(-70.0f), "--.-");
  EXPECT_EQ(loudness_value_text(-69.5f), "--.-");
  EXPECT_EQ(loudness_value_text(-69.4f), "-69.4");
  EXPECT_EQ(loudness_value_text(-14.04f), "-14.0");
  EXPECT_EQ(loudness_value_text(NAN), "--.-");
  struct Case {
    float tp;
    Color32 outline;
    Color32 text;
  };
  for (const Case& c :
       {Case{-0.05f, kDark.danger, kDark.danger}, Case{-0.1f, kDark.warning, kDark.warning},
        Case{-0.5f, kDark.warning, kDark.warning}, Case{-1.0f, kDark.border, kDark.text_dim},
        Case{-70.0f, kDark.border, kDark.text_dim}}) {
    SCOPED_TRACE(c.tp);
    EXPECT_EQ(loudness_outline_colour(kDark, c.tp), c.outline);
    EXPECT_EQ(true_peak_colour(kDark, c.tp), c.text);
  }
  EXPECT_EQ(short_term_colour(kDark, -9.0f), kDark.warning);
  EXPECT_EQ(short_term_colour(kDark, -10.0f), kDark.text);
  EXPECT_EQ(short_term_colour(kDark, -69.5f), kDark.text_muted);
}

TEST(TransportWindow, ActionsAndTheFullScreenKey) {
  platform::FakeWindowControl w;
  carry_out_window_action(w, kWindowEnterFullScreen);
  carry_out_window_action(w, kWindowEnterFullScreen);
  carry_out_window_action(w, kWindowZoom);
  carry_out_window_action(w, kWindowMinimize);
  carry_out_window_action(w, kWindowActionNone);
  carry_out_window_action(w, kWindowQuit);
  using C = platform::FakeWindowControl::Call;
  EXPECT_EQ(w.calls, (std::vector<C>{C::SetFullscreen, C::SetFullscreen, C::ToggleMaximise,
                                     C::Minimise, C::Quit}));
  EXPECT_FALSE(w.is_fullscreen);
  EXPECT_TRUE(w.is_maximised);

  toolkit::FrameInput in;
  EXPECT_FALSE(full_screen_key_pressed(in));
  in.keys.push_back({toolkit::keys::function_key(11), 0, toolkit::kModNone, true, false});
  EXPECT_FALSE(full_screen_key_pressed(in));  // a held key's repeats do not flip it again
  in.keys.push_back({toolkit::keys::function_key(11), 0, toolkit::kModShift, false, true});
  EXPECT_TRUE(full_screen_key_pressed(in));
}

/// The bar in headless frames over an App whose output stream is open.
class TransportBarFrames : public TopChromeFrames {
 protected:
  void SetUp() override {
    TopChromeFrames::SetUp();
    devices->default_input = devices->add_input("Mic", 48000, 1);
    app = make_app();
    ASSERT_TRUE(output_stream_open(app->audio.engine));
  }
  void click(const char* name) {
    ui.frame(body());
    const ImRect* r = ui.rect_of(name);
    ASSERT_NE(r, nullptr) << name;
    ui.click(r->GetCenter(), body());
  }
};

TEST_F(TransportBarFrames, StopRewindsRaisesTheCountersAndResetsTheReadings) {
  engine::EngineShared& s = *app->audio.engine.shared();
  app->audio.engine.play();
  s.playhead.store(96000);
  s.short_term_lufs.store(-12.0f);
  s.integrated_lufs.store(-14.0f);
  s.true_peak_db.store(-1.5f);
  s.true_peak_max_db.store(-0.5f);
  const std::uint64_t generation = s.generation.load();
  const std::uint64_t resets = s.meter_reset_count.load();
  click("icon_button:3");
  EXPECT_FALSE(s.playing.load());
  EXPECT_EQ(s.playhead.load(), 0u);
  EXPECT_EQ(s.seek_position.load(), 0u);
  EXPECT_EQ(s.generation.load(), generation + 1);
  EXPECT_EQ(s.meter_reset_count.load(), resets + 1);
  EXPECT_EQ(s.short_term_lufs.load(), -70.0f);
  EXPECT_EQ(s.integrated_lufs.load(), -70.0f);
  EXPECT_EQ(s.true_peak_db.load(), -70.0f);
  EXPECT_EQ(s.true_peak_max_db.load(), -70.0f);
}

TEST_F(TransportBarFrames, PlayToolsLoopAndMono) {
  engine::EngineShared& s = *app->audio.engine.shared();
  click("icon_button:1");
  EXPECT_TRUE(s.playing.load());
  // While playing the button shows the pause icon; it pauses.
  click("icon_button:2");
  EXPECT_FALSE(s.playing.load());

  click("edit_tool:2");
  EXPECT_EQ(app->ui.view.edit_tool, timeline::EditTool::Razor);

  const std::uint64_t rev = app->doc.project.revision;
  click("icon_button:5");
  EXPECT_TRUE(app->doc.project.loop_enabled);
  click("mono:");
  EXPECT_TRUE(app->doc.project.master_fx.mono_monitor);
  EXPECT_EQ(app->doc.project.revision, rev + 2);
  EXPECT_TRUE(app->doc.project.modified);
  // The tour targets of steps 0, 1 and 5.
  EXPECT_TRUE(app->overlay.tour_targets[0]);
  EXPECT_TRUE(app->overlay.tour_targets[1]);
  ASSERT_TRUE(app->overlay.tour_targets[5]);
  EXPECT_EQ(app->overlay.tour_targets[5]->h, 28.0f);
}

TEST_F(TransportBarFrames, RecordShowsTheInputThenStopEndsIt) {
  click("icon_button:4");
  engine::AudioEngine& e = app->audio.engine;
  ASSERT_TRUE(e.recording) << app->jobs.status_text;
  engine::FakeStream* capture = devices->last_stream(engine::DeviceDirection::Input);
  ASSERT_NE(capture, nullptr);
  const std::vector<float> buffer(256, 0.5f);
  capture->pump_input(buffer);
  // The writer thread moves the record head until it has written these 256
  // frames; the view and the head are compared once it stands still.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (e.recording->recorded_frames() < buffer.size()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "the writer stalled at " << e.recording->recorded_frames();
    std::this_thread::yield();
  }
  // The meter shows the input: peak, and RMS at 0.7 of it.
  const LevelReadings lv = level_readings(engine_view_of(e));
  EXPECT_TRUE(lv.recording);
  EXPECT_FLOAT_EQ(lv.peak_left, 0.5f);
  EXPECT_FLOAT_EQ(lv.peak_right, 0.5f);
  EXPECT_FLOAT_EQ(lv.rms_left, 0.35f);
  EXPECT_EQ(engine_view_of(e).playhead, e.recording->record_head());
  click("icon_button:3");
  EXPECT_FALSE(e.recording);
  EXPECT_FALSE(level_readings(engine_view_of(e)).recording);
}

TEST_F(TransportBarFrames, UndoIsDisabledOnAnEmptyStack) {
  click("icon_button:19");
  EXPECT_TRUE(commands.empty());
  model::push_undo_snapshot(app->doc.project);
  click("icon_button:19");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].code, CommandCode::Undo);  // run in the same frame as the click
}

TEST_F(TransportBarFrames, LoudnessBoxClicks) {
  engine::EngineShared& s = *app->audio.engine.shared();
  s.integrated_lufs.store(-14.0f);
  click("loudness_box:");
  EXPECT_EQ(s.integrated_lufs.load(), -70.0f);
  EXPECT_EQ(app->jobs.status_text, "Reset Integrated LUFS & True Peak meters.");
  app->ui.fx_panel_open = false;
  click("loudness_box:");
  EXPECT_FALSE(app->ui.fx_panel_open);
  ui.click(ui.rect_of("loudness_box:")->GetCenter(), body(), 1);
  EXPECT_TRUE(app->ui.fx_panel_open);
  EXPECT_TRUE(app->ui.fx_panel_master_tab);
}

// Every text the bar draws (the loudness box's signed readings, the time and
// project readouts, the labels) has each character in the atlas of the font
// it is drawn with, and each glyph reaches a pixel: drawn as ImGui draws it
// (from a whole-pixel origin, scaled from the baked size), its quad holds a
// pixel centre across and down. A one-pixel minus scaled to 0.78 pixels fell
// between them, and "TP -29.0" read "TP 29.0".
TEST_F(TransportBarFrames, EveryReadoutGlyphIsInItsFontAndReachesThePixels) {
  engine::EngineShared& s = *app->audio.engine.shared();
  auto covers_a_centre = [](float from, float to) {
    return std::floor(to - 0.5f) >= std::ceil(from - 0.5f);
  };
  for (float tp : {-29.0f, -70.0f, -0.5f}) {
    s.short_term_lufs.store(-23.4f);
    s.integrated_lufs.store(-70.0f);
    s.true_peak_max_db.store(tp);
    ui.frame(body());
    bool saw_true_peak = false;
    for (const toolkit::DrawnText& t : ui.texts()) {
      SCOPED_TRACE(t.text + " at " + std::to_string(t.size));
      saw_true_peak = saw_true_peak || t.text == "TP " + loudness_value_text(tp);
      const ImFont* font = toolkit::font_for(t.family, t.size);
      const float scale = t.size / font->FontSize;
      float x = std::floor(t.pos.x);
      const float y = std::floor(t.pos.y);
      const char* p = t.text.data();
      const char* end = p + t.text.size();
      while (p < end) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, end);
        const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
        ASSERT_NE(g, nullptr) << "U+" << std::hex << c;
        if (g->Visible) {
          EXPECT_TRUE(covers_a_centre(y + g->Y0 * scale, y + g->Y1 * scale))
              << "U+" << std::hex << c << " falls between the pixel rows";
          EXPECT_TRUE(covers_a_centre(x + g->X0 * scale, x + g->X1 * scale))
              << "U+" << std::hex << c << " falls between the pixel columns";
        }
        x += g->AdvanceX * scale;
      }
    }
    EXPECT_TRUE(saw_true_peak) << tp;
  }
}

TEST_F(TransportBarFrames, F11FlipsFullScreen) {
  ui.press_key(toolkit::keys::function_key(11));
  ui.frame(body());
  EXPECT_TRUE(window.is_fullscreen);
  ui.press_key(toolkit::keys::function_key(11));
  ui.frame(body());
  EXPECT_FALSE(window.is_fullscreen);
}

TEST(TransportRowLayout, NarrowRowsShrinkTheGapsThenDropTheToolLabels) {
  // Tools 200 wide with labels, 86 without; transport 160; time display 200;
  // cluster 420; 8 points kept before the cluster.
  const TransportRowWidths w{200.0f, 420.0f};
  EXPECT_EQ(edit_tools_width(kToolCellWidth), 200.0f);
  EXPECT_EQ(transport_buttons_width(), 160.0f);
  struct Case {
    float right, cell, gap;
  };
  for (const Case c :
       {Case{1400.0f, kToolCellWidth, 10.0f}, Case{1014.0f, kToolCellWidth, 10.0f},
        Case{1013.0f, kToolCellWidth, 6.0f}, Case{1006.0f, kToolCellWidth, 6.0f},
        Case{1005.0f, kToolCellCompactWidth, 6.0f}, Case{900.0f, kToolCellCompactWidth, 6.0f}}) {
    const TransportRowLayout l = transport_row_layout(0.0f, c.right, w);
    EXPECT_EQ(l.tool_cell_width, c.cell) << c.right;
    EXPECT_EQ(l.tools_x, 6.0f) << c.right;
    EXPECT_EQ(l.transport_x, 6.0f + edit_tools_width(c.cell) + c.gap) << c.right;
    EXPECT_EQ(l.time_x, l.transport_x + 160.0f + c.gap) << c.right;
    EXPECT_EQ(l.cluster_x, c.right - 420.0f) << c.right;
    EXPECT_LE(l.time_x + 200.0f + 8.0f, l.cluster_x) << c.right;
  }
}

/// The bar at the window's minimum size, in the real top chrome panel.
class TransportBarNarrow : public ShellTest,
                           public ::testing::WithParamInterface<toolkit::Language> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    add_default_output("Speakers");
    app = make_app();
    install_transport_and_toolbar(app->hooks, &window);
  }
  void TearDown() override { app.reset(); }

  std::vector<toolkit::LocalText> texts = all_ui_texts();
  toolkit::HeadlessUi ui{ImVec2(960.0f, 580.0f), GetParam(), texts};
  platform::FakeWindowControl window;
  std::unique_ptr<App> app;
};

TEST_P(TransportBarNarrow, NothingOverlapsAtTheMinimumWidth) {
  // Long readouts: 12 tracks and a selection of 9999.99 s.
  model::Timeline& p = app->doc.project;
  for (std::size_t i = 0; i < 12; ++i) {
    p.tracks.push_back(model::make_new_track("T", i));
  }
  p.selection = model::Selection{model::SelectionKind::AllTracks, 0, 0, 479999520};
  const auto body = [this](toolkit::FrameInput& in) {
    show_panels(*app, PanelFrame{kDark, GetParam(), &in, engine_view_of(app->audio.engine)});
  };
  ui.bare_frame(body);
  ui.bare_frame(body);  // the chrome takes the height of its content
  const char* const parts[] = {
      "edit_tools:",  "transport_buttons:", "time_display:", "loudness_box:",
      "meter_label:", "level_meter:",       "mono:",         "value_slider:"};
  std::vector<ImRect> rects;
  for (const char* name : parts) {
    const ImRect* r = ui.rect_of(name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_GE(r->Min.x, 0.0f) << name;
    EXPECT_LE(r->Max.x, 960.0f) << name;
    rects.push_back(*r);
  }
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      EXPECT_FALSE(rects[i].Overlaps(rects[j])) << parts[i] << " overlaps " << parts[j];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TransportBarNarrow,
                         ::testing::Values(toolkit::Language::Vi, toolkit::Language::En,
                                           toolkit::Language::Ja, toolkit::Language::Zh,
                                           toolkit::Language::Ko));

}  // namespace
}  // namespace vorlane::ui::shell::testing
