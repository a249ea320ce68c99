#include <gtest/gtest.h>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "media/generators.hpp"
#include "media/silence_truncation.hpp"
#include "media/time_pitch_render.hpp"
#include "model/tracks.hpp"
#include "shell_fixture.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/ui_texts.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/tool_window_hook.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/tools/level_tool_windows.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using C = MenuCode;

model::AssetHandle tone(double seconds, float amplitude = 0.5f, std::uint32_t rate = 48000) {
  auto a = media::generate_waveform_asset("tone", rate, 440.0f, amplitude,
                                          static_cast<float>(seconds), media::ToneShape::Sine);
  EXPECT_TRUE(a.has_value());
  return *a;
}

/// The tool windows through the modal layer, as the program draws them.
class ToolWindowsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    hooks.clear_spectrogram_cache = [this](App&) { ++tile_clears; };
    app = make_app();
    install_tool_windows(app->hooks);
  }

  model::Timeline& project() { return app->doc.project; }
  template <typename T>
  T& window() {
    return std::get<T>(app->overlay.modal);
  }
  bool closed() const { return std::holds_alternative<std::monostate>(app->overlay.modal); }

  /// Opens a window from the menu and lets it settle (its size is known
  /// from the second frame).
  void open(C code) {
    run_menu_command(*app, menu_command(code));
    frames(3);
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      ui.bare_frame([&](toolkit::FrameInput& in) { show_modals(*app, in); });
    }
  }
  ImVec2 centre_of(std::string_view name) {
    const ImRect* r = ui.rect_of(name);
    EXPECT_NE(r, nullptr) << name;
    return r != nullptr ? r->GetCenter() : ImVec2(-100.0f, -100.0f);
  }
  /// Where the value slider of a row sits at `t` (0 left end, 1 right end of
  /// its track).
  ImVec2 slider_at(std::string_view row, float t, float track_width) {
    const ImRect* r = ui.rect_of(std::string("value_row:") + std::string(row));
    EXPECT_NE(r, nullptr) << row;
    if (r == nullptr) {
      return ImVec2(-100.0f, -100.0f);
    }
    const float left = r->Min.x + 5.0f;
    return ImVec2(left + (track_width - 10.0f) * t, r->GetCenter().y);
  }
  /// Press and release at `at`; the release frame is the last one run.
  void click_at(ImVec2 at) {
    ui.move_mouse(at);
    frames();
    ui.set_button(0, true);
    frames();
    ui.set_button(0, false);
    frames();
  }
  void click(std::string_view name) { click_at(centre_of(name)); }
  /// A click on Truncate Silence's button leaves the window open and the
  /// project as it was.
  void expect_truncate_disabled() {
    const std::size_t steps = project().undo_stack.size();
    click("action_button");
    EXPECT_TRUE(std::holds_alternative<TruncateSilenceModal>(app->overlay.modal));
    EXPECT_EQ(project().undo_stack.size(), steps);
  }
  /// Clicks the close button in the tool window's title bar.
  void click_close_button() {
    ImGuiWindow* w = ImGui::FindWindowByName(kToolWindowId);
    ASSERT_NE(w, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    click_at(ImVec2(w->Pos.x + w->Size.x - style.FramePadding.x - ImGui::GetFontSize() * 0.5f,
                    w->Pos.y + w->TitleBarHeight() * 0.5f));
  }
  void double_click_at(ImVec2 at) {
    click_at(at);
    ui.set_button(0, true);
    frames();
    ui.set_button(0, false);
    frames();
  }
  /// Press at `from`, move to `to` in `steps` frames (still pressed).
  void press_and_move(ImVec2 from, ImVec2 to, int steps) {
    ui.move_mouse(from);
    frames();
    ui.set_button(0, true);
    frames();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      ui.move_mouse(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
      frames();
    }
  }
  void release() {
    ui.set_button(0, false);
    frames();
  }
  /// In the last frame no text the window drew overlaps another one, a
  /// slider's track or a button, and every text ends inside the window.
  /// Buttons and tracks are those recorded since `rects` was last cleared.
  void expect_nothing_overlaps(const std::string& where) {
    struct Box {
      std::string name;
      ImRect rect;
    };
    std::vector<Box> boxes;
    for (const toolkit::DrawnText& t : ui.texts()) {
      const ImVec2 size = toolkit::measure_text(t.family, t.size, t.text);
      boxes.push_back(
          {"text '" + t.text + "'", ImRect(t.pos, ImVec2(t.pos.x + size.x, t.pos.y + size.y))});
    }
    const std::size_t texts = boxes.size();
    for (const auto& [name, rect] : ui.toolkit().rect_log->rects) {
      if (name.starts_with("value_track:") || name.starts_with("preset:") ||
          name.starts_with("choice:") || name == "action_button") {
        boxes.push_back({name, rect});
      }
    }
    const ImGuiWindow* w = ImGui::FindWindowByName(kToolWindowId);
    ASSERT_NE(w, nullptr) << where;
    const float inner_right = w->Pos.x + w->Size.x - ImGui::GetStyle().WindowPadding.x;
    for (std::size_t i = 0; i < texts; ++i) {
      // The auto-fitted window's width is whole points.
      EXPECT_LE(boxes[i].rect.Max.x, inner_right + 1.0f) << where << ": " << boxes[i].name;
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const ImRect& a = boxes[i].rect;
        const ImRect& b = boxes[j].rect;
        const bool overlap =
            a.Min.x < b.Max.x && b.Min.x < a.Max.x && a.Min.y < b.Max.y && b.Min.y < a.Max.y;
        EXPECT_FALSE(overlap) << where << ": " << boxes[i].name << " over " << boxes[j].name;
      }
    }
  }

  /// The text as the last frame drew it; null when it was not drawn.
  const toolkit::DrawnText* drawn(std::string_view text) const { return ui.text_drawn(text); }

  // The program's text tables, so that a language's atlas holds its texts.
  toolkit::HeadlessUi ui{ImVec2(1400.0f, 860.0f), toolkit::Language::En, all_ui_texts()};
  std::unique_ptr<App> app;
  int tile_clears = 0;
};

// ---- the frame's life -----------------------------------------------------------

TEST_F(ToolWindowsTest, CloseButtonDiscardsTheEditsAndTheMenuOpensWithItsStartValues) {
  open(C::Amplify);
  EXPECT_NE(drawn("+3.0 dB"), nullptr);
  press_and_move(slider_at("Gain", 0.5f, 200.0f), slider_at("Gain", 0.9f, 200.0f), 3);
  release();
  EXPECT_GT(window<AmplifySelectionModal>().gain_db, 15.0f);
  // Neither applied nor closed: the value is still there frames later.
  frames(2);
  EXPECT_GT(window<AmplifySelectionModal>().gain_db, 15.0f);

  click_close_button();
  EXPECT_TRUE(closed());
  EXPECT_TRUE(project().undo_stack.empty());

  open(C::Amplify);
  EXPECT_EQ(window<AmplifySelectionModal>().gain_db, 3.0f);
  EXPECT_NE(drawn("+3.0 dB"), nullptr);
}

/// Vertices of the text drawn in the tool window's title bar, left of its
/// close button: four per glyph of the title.
int title_vertices() {
  ImGuiWindow* w = ImGui::FindWindowByName(kToolWindowId);
  if (w == nullptr) {
    return -1;
  }
  const ImRect bar = w->TitleBarRect();
  const float close_left =
      bar.Max.x - ImGui::GetFontSize() - 2.0f * ImGui::GetStyle().FramePadding.x;
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  int n = 0;
  for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
    n += v.col == text && bar.Contains(v.pos) && v.pos.x < close_left ? 1 : 0;
  }
  return n;
}

TEST_F(ToolWindowsTest, LanguageSwitchRetitlesTheWindowAndKeepsTheValues) {
  open(C::GenerateTone);
  window<GenerateToneModal>().frequency_hz = 1000.0f;
  frames();
  const int english = title_vertices();
  EXPECT_EQ(english, 4 * 12);  // "Generate Tone"
  app->settings.language = toolkit::Language::Ja;
  frames();
  // "トーン生成 (Generate Tone)": 19 glyphs, whatever the atlas shows for them.
  EXPECT_EQ(title_vertices(), 4 * 19);
  EXPECT_NE(drawn("周波数    "), nullptr);
  EXPECT_NE(drawn("1000 Hz"), nullptr);
  // The padded captions line the sliders up.
  for (const char* row : {"value_row:Amplitude", "value_row:Duration"}) {
    ASSERT_NE(ui.rect_of(row), nullptr);
    EXPECT_EQ(ui.rect_of(row)->Min.x, ui.rect_of("value_row:Frequency")->Min.x) << row;
  }
  EXPECT_EQ(window<GenerateToneModal>().frequency_hz, 1000.0f);
}

TEST_F(ToolWindowsTest, EveryWindowFitsItsContentWithinTheWidthCapInEveryLanguage) {
  // A clip and a selection, so the loudness window shows its measurement
  // line and time and pitch its selection summary.
  model::add_track(project(), tone(8.0), 0);
  project().selection = model::Selection{model::SelectionKind::AllTracks, 0, 2 * 48000, 6 * 48000};
  const ImVec2 padding = ImGui::GetStyle().WindowPadding;
  for (std::size_t l = 0; l < toolkit::kLanguageCount; ++l) {
    app->settings.language = static_cast<toolkit::Language>(l);
    // With the language's own fonts, as a switch bakes them: else each new
    // window's glyphs would come in by one rebuild of the atlas after another.
    toolkit::request_fonts(app->settings.language);
    for (const C code : {C::GenerateTone, C::GenerateChirp, C::GenerateNoise, C::Amplify,
                         C::NormalizePeak, C::NormalizeLoudness, C::TruncateSilence, C::ChangeTempo,
                         C::ChangePitch, C::ChangeSpeed}) {
      ui.toolkit().rect_log->rects.clear();
      open(code);
      const ImGuiWindow* w = ImGui::FindWindowByName(kToolWindowId);
      ASSERT_NE(w, nullptr);
      const std::string where = fmt::format("language {}, command {}", l, static_cast<int>(code));
      EXPECT_LE(w->Size.x, 450.0f) << where;
      // Nothing cut off at the right edge.
      EXPECT_LE(w->ContentSize.x + 2.0f * padding.x, w->Size.x + 0.5f) << where;
      expect_nothing_overlaps(where);
    }
  }
  // One row and a button: well short of the cap.
  open(C::Amplify);
  EXPECT_LT(ImGui::FindWindowByName(kToolWindowId)->Size.x, 400.0f);
}

// ---- generators ---------------------------------------------------------------------

TEST_F(ToolWindowsTest, GeneratorsAtTheirStartValues) {
  ASSERT_EQ(project().sample_rate, 48000u);
  open(C::GenerateTone);
  for (const char* text : {"440 Hz", "0.40", "4.0 s", "Frequency ", "Amplitude ", "Duration  "}) {
    EXPECT_NE(drawn(text), nullptr) << text;
  }
  ASSERT_NE(drawn("Frequency "), nullptr);
  EXPECT_EQ(drawn("Frequency ")->colour, toolkit::to_imu32(app->settings.palette.text_muted));
  EXPECT_EQ(ui.rect_of("value_row:Duration")->Min.x, ui.rect_of("value_row:Frequency")->Min.x);
  click("action_button");
  EXPECT_TRUE(closed());
  ASSERT_EQ(project().tracks.size(), 1u);
  EXPECT_EQ(project().tracks[0].name, "Tone 440Hz");
  EXPECT_EQ(project().tracks[0].clips.at(0).length, 192000u);
  // The first track fits the view.
  EXPECT_NE(app->ui.view.px_per_s, 77.0);

  app->ui.view.px_per_s = 77.0;
  app->ui.view.scroll_s = 3.0;
  open(C::GenerateChirp);
  EXPECT_NE(drawn("150 Hz"), nullptr);
  EXPECT_NE(drawn("6000 Hz"), nullptr);
  EXPECT_NE(drawn("5.0 s"), nullptr);
  click("action_button");
  open(C::GenerateNoise);
  EXPECT_NE(drawn("0.15"), nullptr);
  click("action_button");
  ASSERT_EQ(project().tracks.size(), 3u);
  EXPECT_EQ(project().tracks[1].name, "Chirp 150-6000Hz");
  EXPECT_EQ(project().tracks[1].clips.at(0).length, 240000u);
  EXPECT_EQ(project().tracks[2].name, "White Noise");
  EXPECT_EQ(project().tracks[2].clips.at(0).length, 192000u);
  // Later tracks leave zoom and scroll alone.
  EXPECT_EQ(app->ui.view.px_per_s, 77.0);
  EXPECT_EQ(app->ui.view.scroll_s, 3.0);
  EXPECT_EQ(app->jobs.status_text, "Generated 'White Noise' (4.00s)");
}

TEST_F(ToolWindowsTest, ShortestToneAtTheLowestRate) {
  project().sample_rate = 8000;
  open(C::GenerateTone);
  const ImVec2 left_end = slider_at("Duration", 0.0f, 175.0f);
  press_and_move(slider_at("Duration", 0.3f, 175.0f), ImVec2(left_end.x - 40.0f, left_end.y), 2);
  release();
  EXPECT_EQ(window<GenerateToneModal>().duration_s, 0.5f);
  click("action_button");
  ASSERT_EQ(project().tracks.size(), 1u);
  EXPECT_EQ(project().tracks[0].clips.at(0).length, 4000u);
}

TEST_F(ToolWindowsTest, DoubleClickAfterADragRestoresTheDefault) {
  open(C::GenerateTone);
  press_and_move(slider_at("Frequency", 0.1f, 175.0f), slider_at("Frequency", 0.7f, 175.0f), 4);
  release();
  EXPECT_GT(window<GenerateToneModal>().frequency_hz, 2000.0f);
  double_click_at(slider_at("Frequency", 0.7f, 175.0f));
  EXPECT_EQ(window<GenerateToneModal>().frequency_hz, 440.0f);
  frames();
  EXPECT_NE(drawn("440 Hz"), nullptr);
}

TEST_F(ToolWindowsTest, ValueTextShowsTheNewNumberFromTheNextFrame) {
  open(C::GenerateTone);
  ui.move_mouse(slider_at("Amplitude", 0.39f, 175.0f));
  frames();
  ui.set_button(0, true);
  frames();
  ui.move_mouse(slider_at("Amplitude", 0.8f, 175.0f));
  frames();  // the drag moves the value in this frame
  const float moved = window<GenerateToneModal>().amplitude;
  const std::string now = fmt::format("{:.2f}", moved);
  ASSERT_NE(now, "0.40");
  EXPECT_NE(drawn("0.40"), nullptr);
  EXPECT_EQ(drawn(now), nullptr);
  frames();
  EXPECT_EQ(drawn("0.40"), nullptr);
  EXPECT_NE(drawn(now), nullptr);
  release();
}

// ---- level tools ----------------------------------------------------------------------

TEST_F(ToolWindowsTest, AmplifyDoubleClickGivesZero) {
  open(C::Amplify);
  double_click_at(slider_at("Gain", 0.2f, 200.0f));
  EXPECT_EQ(window<AmplifySelectionModal>().gain_db, 0.0f);
  frames();
  EXPECT_NE(drawn("+0.0 dB"), nullptr);
}

TEST_F(ToolWindowsTest, LoudnessPresetsShowTheirValuesInTheFrameOfTheClick) {
  open(C::NormalizeLoudness);
  // Nothing to measure: no measurement line.
  EXPECT_FALSE(window<LoudnessNormalizeModal>().measured);
  for (const toolkit::DrawnText& t : ui.texts()) {
    EXPECT_FALSE(t.text.starts_with("Measured")) << t.text;
  }
  window<LoudnessNormalizeModal>().max_peak_db = -2.5f;
  frames();
  click("preset:EBU (-23)");  // its release is the last frame run
  EXPECT_NE(drawn("-23.0 LUFS"), nullptr);
  EXPECT_NE(drawn("-1.0 dB"), nullptr);
  click("preset:YouTube (-14)");
  EXPECT_NE(drawn("-14.0 LUFS"), nullptr);
  // The ceiling's slider stops short of 0 dB.
  const ImVec2 right_end = slider_at("Max Peak", 1.0f, 165.0f);
  press_and_move(slider_at("Max Peak", 0.5f, 165.0f), ImVec2(right_end.x + 3.0f, right_end.y), 3);
  release();
  EXPECT_NEAR(window<LoudnessNormalizeModal>().max_peak_db, -0.1f, 1e-6f);
  frames();
  EXPECT_NE(drawn("-0.1 dB"), nullptr);
}

TEST_F(ToolWindowsTest, LoudnessWindowShowsWhatWasMeasuredAtOpening) {
  model::add_track(project(), tone(2.0), 0);
  const auto measured = media::measure_selection_loudness(project());
  ASSERT_TRUE(measured);
  open(C::NormalizeLoudness);
  const std::string line =
      fmt::format("Measured: {:.1f} LUFS  ·  Peak: {:.1f} dBFS", measured->first, measured->second);
  const toolkit::DrawnText* t = drawn(line);
  ASSERT_NE(t, nullptr) << line;
  EXPECT_EQ(t->colour, toolkit::to_imu32(app->settings.palette.text));
  EXPECT_EQ(t->size, 11.0f);
}

class SilenceWindow : public ToolWindowsTest {
 protected:
  /// One track: 1 s of tone, 2 s of digital silence, 1 s of tone.
  void SetUp() override {
    ToolWindowsTest::SetUp();
    const auto a = tone(1.0);
    model::add_track(project(), a, 0);
    model::Clip second = project().tracks[0].clips[0];
    second.id = model::next_id();
    second.timeline_start = 3 * 48000;
    project().tracks[0].clips.push_back(second);
  }
};

TEST_F(SilenceWindow, PreviewCountsTheGapAndFollowsTheSliders) {
  open(C::TruncateSilence);
  const media::SilenceReport at_start = window<TruncateSilenceModal>().preview;
  EXPECT_EQ(at_start.cuts, 1u);
  const toolkit::DrawnText* line =
      drawn(tools::silence_preview_text(toolkit::Language::En, at_start));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->colour, toolkit::to_imu32(app->settings.palette.accent));
  EXPECT_EQ(line->size, 10.5f);

  // A minimum silence below the kept gap pulls the gap down in the same
  // frame, and the preview is computed with the reduced gap.
  window<TruncateSilenceModal>().keep_gap_s = 0.4f;
  frames();
  click_at(slider_at("Min Silence", 0.5f, 160.0f));
  const media::SilenceReport wide_gap = window<TruncateSilenceModal>().preview;
  EXPECT_NEAR(wide_gap.removed_s, 2.0 - 0.4, 1e-3);
  click_at(slider_at("Min Silence", 0.0f, 160.0f));
  const TruncateSilenceModal& w = window<TruncateSilenceModal>();
  EXPECT_EQ(w.min_silence_s, 0.15f);
  EXPECT_EQ(w.keep_gap_s, 0.15f);
  EXPECT_EQ(w.preview, media::analyze_silence(project(), {-35.0f, 0.15f, 0.15f}));
  EXPECT_NEAR(w.preview.removed_s, 2.0 - 0.15, 1e-3);

  // Idle frames keep the preview, even after the project changed.
  const media::SilenceReport kept = w.preview;
  project().tracks[0].clips.pop_back();
  frames(3);
  EXPECT_EQ(window<TruncateSilenceModal>().preview, kept);
}

/// Measurements kept as tasks, run by hand: the window draws while they wait.
class MeasuredByHand : public SilenceWindow {
 protected:
  void SetUp() override {
    SilenceWindow::SetUp();
    app->overlay.measures.connect(
        nullptr, [this](std::function<void()> task) { tasks.push_back(std::move(task)); });
  }
  void run_tasks() {
    while (!tasks.empty()) {
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
  std::deque<std::function<void()>> tasks;
};

TEST_F(MeasuredByHand, SilenceWindowShowsThatItMeasuresAndASliderIsAScan) {
  open(C::TruncateSilence);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_TRUE(window<TruncateSilenceModal>().measuring);
  const toolkit::DrawnText* line = drawn("Measuring…");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->colour, toolkit::to_imu32(app->settings.palette.text_muted));
  // Nothing to truncate yet.
  expect_truncate_disabled();

  run_tasks();
  frames();
  const media::SilenceReport at_start = window<TruncateSilenceModal>().preview;
  EXPECT_FALSE(window<TruncateSilenceModal>().measuring);
  EXPECT_EQ(at_start, media::analyze_silence(project(), {-35.0f, 0.45f, 0.15f}));
  EXPECT_NE(drawn(tools::silence_preview_text(toolkit::Language::En, at_start)), nullptr);

  // A slider change scans the levels measured for this revision.
  click_at(slider_at("Min Silence", 0.0f, 160.0f));
  EXPECT_TRUE(tasks.empty());
  EXPECT_EQ(window<TruncateSilenceModal>().preview,
            media::analyze_silence(project(), {-35.0f, 0.15f, 0.15f}));

  // After an edit the next change measures the new revision.
  project().tracks[0].clips.pop_back();
  project().mark_edited();
  click_at(slider_at("Threshold", 0.5f, 160.0f));
  EXPECT_EQ(tasks.size(), 1u);
  EXPECT_NE(drawn("Measuring…"), nullptr);
  // Closed before it answered: the answer is dropped.
  click_close_button();
  EXPECT_TRUE(closed());
  run_tasks();
  EXPECT_EQ(app->overlay.measures.silence_for(measure_key(*app)), nullptr);
}

TEST_F(MeasuredByHand, LoudnessWindowStaysUsableWhileItMeasures) {
  open(C::NormalizeLoudness);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_NE(drawn("Measuring…"), nullptr);
  click("preset:EBU (-23)");
  EXPECT_EQ(window<LoudnessNormalizeModal>().target_lufs, -23.0f);
  run_tasks();
  frames();
  const auto measured = media::measure_selection_loudness(project());
  ASSERT_TRUE(measured);
  EXPECT_EQ(window<LoudnessNormalizeModal>().measured, measured);
  EXPECT_EQ(drawn("Measuring…"), nullptr);
  EXPECT_NE(drawn(fmt::format("Measured: {:.1f} LUFS  ·  Peak: {:.1f} dBFS", measured->first,
                              measured->second)),
            nullptr);
}

TEST_F(MeasuredByHand, TheLoudnessMeasurementEndsWithItsWindowOrItsProject) {
  // Escape cleared the window and left its measurement running: a core
  // stayed busy for the rest of a ten-minute mix.
  install_keyboard_and_effects(app->hooks);
  install_modal_layer(app->hooks);
  // The frame as the window runs it: keys first, then the modal layer.
  const auto whole_frame = [this] {
    ui.bare_frame([this](toolkit::FrameInput& in) {
      FrameContext fc;
      fc.input = in;
      app_update(*app, fc);
    });
  };
  struct Way {
    const char* name;
    std::function<void()> close;
    bool stays_open = false;
  };
  const Way ways[] = {
      {"Escape",
       [&] {
         ui.press_key(key::kEscape, toolkit::kModNone, 41);
         whole_frame();
       }},
      {"its x", [&] { click_close_button(); }},
      {"Apply", [&] { click("action_button"); }},
      {"the cheat sheet in its place",
       [&] {
         ui.press_key(key::kSlash, toolkit::kModCtrl);
         whole_frame();
       }},
      {"another project opened",
       [&] {
         auto opened = std::make_unique<model::Timeline>(model::new_project(48000));
         apply_app_message(*app, ProjectLoaded{std::move(opened), 1.0});
       },
       true},  // a window outlives the project it was opened over
  };
  for (const Way& way : ways) {
    close_modal(*app);
    project().mark_edited();  // a revision not measured yet
    open(C::NormalizeLoudness);
    ASSERT_EQ(tasks.size(), 1u) << way.name;
    const tools::MeasureKey key_at_open = measure_key(*app);
    way.close();
    EXPECT_EQ(std::holds_alternative<LoudnessNormalizeModal>(app->overlay.modal), way.stays_open)
        << way.name;
    run_tasks();
    app->overlay.measures.take_results();
    EXPECT_EQ(app->overlay.measures.loudness_for(key_at_open), nullptr)
        << way.name << ": the measurement went on";
  }
}

TEST_F(ToolWindowsTest, SilenceWindowKeepsItsWidthWhateverThePreviewSays) {
  const media::SilenceReport previews[] = {
      {0, 0.0, 2.0, 2.0}, {1, 1.85, 4.0, 2.15}, {2417, 1234.56, 3600.0, 2365.44}};
  // Measurements that never answer: the window measures until told.
  app->overlay.measures.connect(nullptr, [](std::function<void()>) {});
  for (std::size_t l = 0; l < toolkit::kLanguageCount; ++l) {
    app->settings.language = static_cast<toolkit::Language>(l);
    open(C::TruncateSilence);
    // Twice through every state: the first round lets the headless atlas
    // take in the glyphs it has not seen yet.
    std::vector<float> widths;
    for (int round = 0; round < 2; ++round) {
      widths.clear();
      for (const media::SilenceReport& p : previews) {
        window<TruncateSilenceModal>().preview = p;
        window<TruncateSilenceModal>().measuring = false;
        frames(2);
        widths.push_back(ImGui::FindWindowByName(kToolWindowId)->Size.x);
      }
      window<TruncateSilenceModal>().measuring = true;
      frames(2);
      widths.push_back(ImGui::FindWindowByName(kToolWindowId)->Size.x);
    }
    for (float w : widths) {
      EXPECT_EQ(w, widths[0]) << "language " << l;
    }
  }
}

TEST_F(ToolWindowsTest, SilenceWithoutGapsCannotBeApplied) {
  model::add_track(project(), tone(2.0), 0);
  open(C::TruncateSilence);
  EXPECT_EQ(window<TruncateSilenceModal>().preview.cuts, 0u);
  const toolkit::DrawnText* line = drawn("Detected 0 silent gaps  ·  Saves 0.00s (2.0s → 2.0s)");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->colour, toolkit::to_imu32(app->settings.palette.text_muted));
  expect_truncate_disabled();
}

float peak_of(const model::Track& t) {
  float peak = 0.0f;
  for (const model::Clip& c : t.clips) {
    for (float s : c.asset->samples()) {
      peak = std::max(peak, std::fabs(s));
    }
  }
  return peak;
}

TEST_F(ToolWindowsTest, PeakNormalizeBringsEachTrackToTheTarget) {
  model::add_track(project(), tone(1.0, 0.5f), 0);
  model::add_track(project(), tone(1.0, 0.1f), 0);
  open(C::NormalizePeak);
  EXPECT_NE(drawn("-1.0 dBFS"), nullptr);
  click("action_button");
  EXPECT_TRUE(closed());
  EXPECT_EQ(app->jobs.status_text, "Applied 'Peak Normalize'.");
  const float target = std::pow(10.0f, -1.0f / 20.0f);
  for (const model::Track& t : project().tracks) {
    EXPECT_NEAR(peak_of(t), target, 1e-6f) << t.name;
  }
}

TEST_F(ToolWindowsTest, LoudnessNormalizeLeavesNearSilenceAlone) {
  model::add_track(project(), tone(1.0, 1e-6f), 0);
  const std::vector<float> before(project().tracks[0].clips[0].asset->samples().begin(),
                                  project().tracks[0].clips[0].asset->samples().end());
  open(C::NormalizeLoudness);
  click("action_button");
  EXPECT_EQ(app->jobs.status_text, "Applied 'Loudness Normalize (-14.0 LUFS)'.");
  const auto after = project().tracks[0].clips.at(0).asset->samples();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
}

// ---- time and pitch --------------------------------------------------------------------

TEST_F(ToolWindowsTest, TempoOnASelectionShowsTheLengthsAndApplies) {
  model::add_track(project(), tone(8.0), 0);
  project().selection = model::Selection{model::SelectionKind::AllTracks, 0, 2 * 48000, 6 * 48000};
  open(C::ChangeTempo);
  const toolkit::DrawnText* unchanged =
      drawn("Selection: 4.00s → 4.00s  ·  Preserve pitch (WSOLA)");
  ASSERT_NE(unchanged, nullptr);
  EXPECT_EQ(unchanged->colour, toolkit::to_imu32(app->settings.palette.text_muted));
  click("preset:1.25×");
  frames();
  const toolkit::DrawnText* summary = drawn("Selection: 4.00s → 3.20s  ·  Preserve pitch (WSOLA)");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->colour, toolkit::to_imu32(app->settings.palette.text));
  EXPECT_NE(drawn("1.25× (+25%)"), nullptr);
  click("action_button");
  EXPECT_TRUE(closed());
  EXPECT_EQ(app->jobs.status_text, "Applied Change Tempo (1.25×) · new duration 3.20s.");
  EXPECT_EQ(tile_clears, 1);
}

TEST_F(ToolWindowsTest, ModesKeepTheirValuesAndAnEmptyProjectCannotApply) {
  open(C::ChangePitch);
  click("preset:+12");
  frames();
  EXPECT_NE(drawn("+12.0 st"), nullptr);
  EXPECT_NE(drawn("Whole Project: 0.00s (keep duration)  ·  Freq ×2.000"), nullptr);
  click("choice:Change Tempo");
  EXPECT_EQ(window<TimePitchModal>().mode, 0);
  click("choice:Change Pitch");
  EXPECT_EQ(window<TimePitchModal>().semitones, 12.0f);
  // Nothing to change in an empty project.
  const std::string status = app->jobs.status_text;
  click("action_button");
  EXPECT_TRUE(std::holds_alternative<TimePitchModal>(app->overlay.modal));
  EXPECT_EQ(app->jobs.status_text, status);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
