// The bottom toolbar: its numbers and texts as tables, the requests applied
// to an App, and the language menu in real ImGui frames.

#include <gtest/gtest.h>

#include <filesystem>

#include <imgui.h>

#include "core/settings.hpp"
#include "shell_fixture.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/frame/bars_hook.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/keymap_preset.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using namespace ::vorlane::ui::bars;

using toolkit::Language;
const toolkit::ThemePalette kDark = toolkit::theme_palette(true);

TEST(BottomToolbar, StatusLineWidth) {
  EXPECT_EQ(status_line_width(500), 110.0f);
  EXPECT_EQ(status_line_width(570), 110.0f);
  EXPECT_EQ(status_line_width(1000), 540.0f);
}

TEST(BottomToolbar, ReadoutTextAndColour) {
  ReadoutValues v{.memory_mb = 412.345,
                  .startup_ms = 1346.6,
                  .stream_rate = 44100,
                  .latency_ms = 12.34f,
                  .underruns = 3};
  EXPECT_EQ(readout_text(v),
            "RAM 412.3 MB  ·  Init 1347ms  ·  44.1 kHz  ·  PDC 12.3ms  ·  3 underruns");
  EXPECT_EQ(readout_colour(kDark, v), kDark.warning);
  v.latency_ms = 0.04f;
  v.underruns = 0;
  EXPECT_EQ(readout_text(v), "RAM 412.3 MB  ·  Init 1347ms  ·  44.1 kHz  ·  0 underruns");
  EXPECT_EQ(readout_colour(kDark, v), kDark.text_muted);
  v.latency_ms = 0.05f;  // the smallest latency shown
  EXPECT_EQ(readout_text(v),
            "RAM 412.3 MB  ·  Init 1347ms  ·  44.1 kHz  ·  PDC 0.1ms  ·  0 underruns");
  // No stream: 48.0 kHz, no delay compensation, whatever the block held.
  v.stream_rate.reset();
  v.latency_ms = 12.0f;
  EXPECT_EQ(readout_text(v), "RAM 412.3 MB  ·  Init 1347ms  ·  48.0 kHz  ·  0 underruns");
}

TEST(BottomToolbar, DotLabelsAndFills) {
  EXPECT_EQ(status_dot_colour(kDark, kStatusError, false, true), kDark.danger);
  EXPECT_EQ(status_dot_colour(kDark, kStatusInfo, true, false), kDark.danger);
  EXPECT_EQ(status_dot_colour(kDark, kStatusInfo, false, true), kDark.success);
  EXPECT_EQ(status_dot_colour(kDark, kStatusInfo, false, false), kDark.text_muted);

  EXPECT_EQ(language_button_label(Language::Ja), "日本語");
  EXPECT_EQ(language_button_label(Language::Vi), "VI");
  // With English current the other scripts are named in English; the
  // current one in its own script.
  EXPECT_EQ(language_entry_text(Language::En, Language::En), "EN  ·  English");
  EXPECT_EQ(language_entry_text(Language::Ja, Language::En), "JA  ·  Japanese");
  EXPECT_EQ(language_entry_text(Language::Zh, Language::En), "ZH  ·  Chinese (Simplified)");
  EXPECT_EQ(language_entry_text(Language::Ko, Language::En), "KO  ·  Korean");
  EXPECT_EQ(language_entry_text(Language::Ja, Language::Ja), "JA  ·  日本語");
  EXPECT_EQ(language_entry_text(Language::Vi, Language::Ko), "VI  ·  Tiếng Việt");

  EXPECT_EQ(shortcuts_hover_text(2), "Active keymap: Logic Pro (press ? or ⌘/ to switch)");
  EXPECT_EQ(shortcuts_hover_text(0), "Active keymap: Vorlane Studio (press ? or ⌘/ to switch)");
  EXPECT_EQ(toolkit::keymap_preset_name(toolkit::keymap_preset_of(9)), "Vorlane Studio");

  const toolkit::Color32 tint = tinted_fill(kDark.accent, 28);
  EXPECT_EQ(tint.a, 28);
  EXPECT_NEAR(tint.r, kDark.accent.r, 5);
}

class ToolbarApp : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    write_setting_file("language.txt", "en");
    app = make_app();
    // Started without the tour-seen file: the start-up tour runs; end it
    // the toolbar's way and forget what start-up did.
    app->overlay.tour_state = kTourOff;
    demo_calls = 0;
  }
  void TearDown() override { app.reset(); }
  bool tour_seen_written() const {
    return std::filesystem::exists(*core::app_data_dir() / "tour_seen_v1.txt");
  }

  std::unique_ptr<App> app;
};

TEST_F(ToolbarApp, TourLoadsTheDemoOnlyIntoAnEmptyProject) {
  app->overlay.modal = EditMarkerModal{"M1", 1, 0};
  app->overlay.tour_step = 4;
  apply_toolbar_requests(*app, {.toggle_tour = true});
  EXPECT_EQ(demo_calls, 1);
  EXPECT_EQ(app->overlay.tour_state, kTourRunning);
  EXPECT_EQ(app->overlay.tour_step, 0u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
  // A second click ends it, a third restarts it at step 0.
  apply_toolbar_requests(*app, {.toggle_tour = true});
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
  EXPECT_FALSE(tour_seen_written());

  // With a clip on a track nothing is loaded.
  model::Track t;
  t.clips.push_back(model::Clip{});
  app->doc.project.tracks.push_back(t);
  app->overlay.tour_step = 3;
  apply_toolbar_requests(*app, {.toggle_tour = true});
  EXPECT_EQ(demo_calls, 1);
  EXPECT_EQ(app->overlay.tour_state, kTourRunning);
  EXPECT_EQ(app->overlay.tour_step, 0u);
  apply_toolbar_requests(*app, {.toggle_tour = true});
  EXPECT_FALSE(tour_seen_written());
}

TEST_F(ToolbarApp, LanguageQuickSetupAndShortcutRequests) {
  apply_toolbar_requests(*app, {.picked_language = Language::Ko});
  EXPECT_EQ(app->settings.language, Language::Ko);
  EXPECT_EQ(app->jobs.status_text, "언어가 한국어로 변경되었습니다.");
  // The current language again: nothing changes (outside the onboarding).
  set_status(*app, "", kStatusInfo);
  apply_toolbar_requests(*app, {.picked_language = Language::Ko});
  EXPECT_EQ(app->jobs.status_text, "");
  // Inside the onboarding it closes it.
  app->overlay.modal = LanguageOnboardingModal{};
  apply_toolbar_requests(*app, {.picked_language = Language::Ko});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));

  // Quick setup opens the onboarding even while a tour runs, and ends it.
  app->overlay.tour_state = kTourRunning;
  apply_toolbar_requests(*app, {.open_quick_setup = true});
  EXPECT_TRUE(std::holds_alternative<LanguageOnboardingModal>(app->overlay.modal));
  EXPECT_EQ(app->overlay.tour_state, kTourOff);
  apply_toolbar_requests(*app, {.toggle_shortcuts = true});
  EXPECT_TRUE(std::holds_alternative<ShortcutsCheatSheetModal>(app->overlay.modal));
  apply_toolbar_requests(*app, {.toggle_shortcuts = true});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->overlay.modal));
}

TEST_F(ToolbarApp, ALanguageSwitchShowsFromTheNextFrame) {
  toolkit::HeadlessUi ui;
  auto body = [this](toolkit::FrameInput&) {
    ImGui::SetCursorScreenPos(ImVec2(8.0f, 820.0f));  // where the bottom bar is
    apply_toolbar_requests(*app,
                           show_bottom_bar(*app, PanelFrame{kDark, app->settings.language, nullptr,
                                                            engine_view_of(app->audio.engine)}));
  };
  ui.frame(body);
  const ImRect* button = ui.rect_of("toolbar:language");
  ASSERT_NE(button, nullptr);
  ui.click(button->GetCenter(), body);
  ui.frame(body);
  // Vietnamese: the switch keeps the fonts (no atlas rebuild in the test).
  const ImRect* vi = ui.rect_of("language_menu:0");
  ASSERT_NE(vi, nullptr);
  ui.move_mouse(vi->GetCenter());
  ui.frame(body);
  ui.set_button(0, true);
  ui.frame(body);
  ui.set_button(0, false);
  ui.frame(body);  // the click: this frame's label was drawn before it
  EXPECT_EQ(app->settings.language, Language::Vi);
  EXPECT_EQ(app->jobs.status_text, "Đã chuyển ngôn ngữ: Tiếng Việt.");
  EXPECT_NE(ui.rect_of("language_label:EN"), nullptr);
  EXPECT_EQ(ui.rect_of("language_label:VI"), nullptr);
  ui.frame(body);
  EXPECT_NE(ui.rect_of("language_label:VI"), nullptr);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
