// The language onboarding card with its real content, driven through the
// modal layer in headless frames: what its clicks change at once, what is
// written only when it finishes, and what a cancel puts back.

#include "ui/tools/onboarding.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell_fixture.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/tool_window_hook.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

std::optional<std::string> setting_text(const std::string& name) {
  auto dir = core::app_data_dir();
  if (!dir || !std::filesystem::exists(*dir / name)) {
    return std::nullopt;
  }
  std::ifstream in(*dir / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OnboardingTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    install_tool_windows(hooks);
    hooks.show_import_dialog = [this](App&) { ++import_dialogs; };
  }

  /// An App at first start: no language stored, the card opens by itself.
  void first_start() {
    app = make_app();
    ASSERT_TRUE(std::holds_alternative<LanguageOnboardingModal>(app->overlay.modal));
    frame();
  }
  /// An App with English stored, the card opened from the menu; the stored
  /// language file is then removed so that any write shows.
  void from_menu() {
    skip_first_run();
    app = make_app();
    std::filesystem::remove(*core::app_data_dir() / "language.txt");
    open_language_onboarding(*app);
    frame();
  }

  void frame() {
    ui.bare_frame([&](toolkit::FrameInput& in) { show_modals(*app, in); });
  }
  ImVec2 centre_of(std::string_view name) {
    const ImRect* r = ui.rect_of(name);
    EXPECT_NE(r, nullptr) << name;
    return r != nullptr ? r->GetCenter() : ImVec2(-100.0f, -100.0f);
  }
  /// Press and release on `name`: the click acts in the release frame.
  void click(std::string_view name) {
    // The card sizes itself to its content one frame late.
    frame();
    ui.move_mouse(centre_of(name));
    frame();
    ui.set_button(0, true);
    frame();
    ui.set_button(0, false);
    frame();
  }
  /// Two clicks on `name`, after a pause longer than ImGui's double-click
  /// time (0.3 s). ImGui counts a press within that time and 6 points of the
  /// last one as the next of one run of clicks and reports a double click
  /// only for the second: without the pause, a double click right after
  /// another one at nearly the same place (a card that took the place of
  /// the row just double-clicked) would be the third and fourth clicks.
  void double_click(std::string_view name) {
    ui.set_delta_time(0.5f);
    frame();
    ui.set_delta_time(1.0f / 60.0f);
    click(name);
    click(name);
    frame();
  }
  bool open() const { return std::holds_alternative<LanguageOnboardingModal>(app->overlay.modal); }
  const OnboardingState& state() const {
    return std::get<LanguageOnboardingModal>(app->overlay.modal).state;
  }
  /// Whether `text` is drawn once the card has settled to its content.
  bool drawn(std::string_view text) {
    frame();
    frame();
    return ui.text_drawn(text) != nullptr;
  }
  bool any_setting_written() const {
    return setting_text("language.txt") || setting_text("theme.txt") || setting_text("keymap.txt");
  }

  toolkit::HeadlessUi ui{ImVec2(1400.0f, 900.0f)};
  std::unique_ptr<App> app;
  int import_dialogs = 0;
};

TEST_F(OnboardingTest, FirstStartSkipSavesTheChoicesMadeLiveAndStartsTheTour) {
  first_start();
  EXPECT_EQ(state().dismiss_result, 1);

  click("onboarding:language:2");  // Japanese
  EXPECT_EQ(app->settings.language, toolkit::Language::Ja);
  EXPECT_TRUE(drawn("1 · 言語と外観"));

  // A theme card changes the palette in the frame of its click.
  frame();
  ui.move_mouse(centre_of("onboarding:theme:1"));
  frame();
  ui.set_button(0, true);
  frame();
  EXPECT_FALSE(app->settings.dark_theme);
  ui.set_button(0, false);
  frame();
  EXPECT_TRUE(app->settings.dark_theme);
  EXPECT_TRUE(app->settings.palette.dark);

  click("onboarding:tab:1");
  click("onboarding:preset:2");
  EXPECT_EQ(app->settings.keymap_preset, 2);
  click("onboarding:tab:0");
  EXPECT_FALSE(any_setting_written()) << "nothing is written while the card is open";

  EXPECT_TRUE(drawn("スキップ"));
  EXPECT_FALSE(drawn("完了")) << "no done button at first start";
  click("onboarding:left");
  ASSERT_FALSE(open());
  EXPECT_EQ(setting_text("language.txt"), "ja");
  EXPECT_EQ(setting_text("theme.txt"), "dark");
  EXPECT_EQ(setting_text("keymap.txt"), "logic");
  EXPECT_EQ(app->jobs.status_text, "編集準備完了 · ファイルをドロップ、または R キーで録音。");
  EXPECT_EQ(app->overlay.tour_state, kTourRunning);
  EXPECT_EQ(app->overlay.tour_step, 0);
}

TEST_F(OnboardingTest, CancelFromTheMenuPutsLanguageThemeAndPresetBack) {
  from_menu();
  EXPECT_EQ(state().dismiss_result, 0);
  click("onboarding:language:4");
  click("onboarding:theme:1");
  click("onboarding:tab:1");
  click("onboarding:preset:3");
  EXPECT_EQ(app->settings.language, toolkit::Language::Ko);
  EXPECT_TRUE(app->settings.dark_theme);
  EXPECT_EQ(app->settings.keymap_preset, 3);

  click("onboarding:left");  // back to the first step
  EXPECT_EQ(state().step, 0);
  EXPECT_TRUE(drawn("취소"));
  click("onboarding:left");
  ASSERT_FALSE(open());
  EXPECT_EQ(app->settings.language, toolkit::Language::En);
  EXPECT_FALSE(app->settings.dark_theme);
  EXPECT_FALSE(app->settings.palette.dark);
  EXPECT_EQ(app->settings.keymap_preset, 0);
  EXPECT_FALSE(any_setting_written());
}

TEST_F(OnboardingTest, ADoubleClickMovesOnFromALanguageRowOrAPresetButNotFromATheme) {
  from_menu();
  double_click("onboarding:theme:1");
  EXPECT_TRUE(app->settings.dark_theme);
  EXPECT_EQ(state().step, 0);

  double_click("onboarding:language:3");
  EXPECT_EQ(app->settings.language, toolkit::Language::Zh);
  EXPECT_EQ(state().step, 1);

  // The second preset card lies where the language row was: its double
  // click comes right after that one, a user's pause apart.
  double_click("onboarding:preset:1");
  EXPECT_EQ(app->settings.keymap_preset, 1);
  EXPECT_EQ(state().step, 2);

  // Right after a click elsewhere (a tab), as a user would go back and
  // double-click another preset.
  click("onboarding:tab:1");
  double_click("onboarding:preset:3");
  EXPECT_EQ(app->settings.keymap_preset, 3);
  EXPECT_EQ(state().step, 2);
  EXPECT_TRUE(open());
  EXPECT_FALSE(any_setting_written());
}

TEST_F(OnboardingTest, TabsJumpAndTheDoneButtonFinishesBlankOnlyWhereItIsShown) {
  from_menu();
  EXPECT_TRUE(drawn("1 / 3"));
  click("onboarding:tab:2");
  EXPECT_TRUE(drawn("3 / 3"));
  EXPECT_FALSE(drawn("Done")) << "not on the last step";
  EXPECT_TRUE(drawn("Open Studio"));
  click("onboarding:tab:0");
  ASSERT_TRUE(drawn("Done"));
  click("onboarding:done");
  ASSERT_FALSE(open());
  EXPECT_EQ(setting_text("language.txt"), "en");
  EXPECT_EQ(app->jobs.status_text, "Ready to edit · Drop audio files or press R to record.");
  EXPECT_NE(app->overlay.tour_state, kTourRunning);
}

TEST_F(OnboardingTest, TheSystemTagMarksTheDetectedLanguageUnlessSelected) {
  struct Case {
    std::uint8_t system, selected;
    bool tag;
  };
  for (const Case c : {Case{3, 1, true}, Case{255, 1, false}, Case{1, 1, false}}) {
    SCOPED_TRACE(::testing::Message() << int(c.system));
    from_menu();
    auto& st = std::get<LanguageOnboardingModal>(app->overlay.modal).state;
    st.system_language = c.system;
    st.language = c.selected;
    frame();
    frame();
    frame();
    const toolkit::DrawnText* tag = ui.text_drawn("Windows");
    ASSERT_EQ(tag != nullptr, c.tag);
    if (tag != nullptr) {
      const ImRect* row = ui.rect_of("onboarding:language:3");
      ASSERT_NE(row, nullptr);
      EXPECT_TRUE(row->Contains(ImVec2(tag->pos.x + 1.0f, tag->pos.y + 1.0f)));
    }
  }
}

TEST_F(OnboardingTest, KeyChipsAndTheSplitKeyFollowThePreset) {
  from_menu();
  click("onboarding:tab:1");
  for (const char* chip : {"V/C", "Ctrl+K", "Q/W", "J/K/L"}) {
    EXPECT_TRUE(drawn(chip)) << chip;
  }
  // Descriptions are drawn as written.
  EXPECT_TRUE(
      drawn("Premiere / Audition / Resolve layout (V/C tools · ⌘K split · Q/W ripple · J/K/L "
            "shuttle)"));
  click("onboarding:tab:2");
  const char* split[] = {"S", "Ctrl+K", "Ctrl+T", "Ctrl+I"};
  for (std::uint8_t p = 0; p < 4; ++p) {
    app->settings.keymap_preset = p;
    frame();
    EXPECT_TRUE(drawn(split[p])) << int(p);
    EXPECT_TRUE(drawn("Ctrl+Z"));
  }
}

TEST_F(OnboardingTest, OpenFilesNeverStartsTheTourAndTheDemoDoes) {
  first_start();
  click("onboarding:tab:2");
  EXPECT_EQ(state().follow_with_tour, 1);
  click("onboarding:option:3");
  ASSERT_FALSE(open());
  EXPECT_EQ(import_dialogs, 1);
  EXPECT_NE(app->overlay.tour_state, kTourRunning);
  EXPECT_TRUE(setting_text("language.txt").has_value());

  from_menu();
  click("onboarding:tab:2");
  click("onboarding:tour");
  EXPECT_EQ(state().follow_with_tour, 1);
  click("onboarding:option:2");
  ASSERT_FALSE(open());
  EXPECT_EQ(demo_calls, 1);
  EXPECT_EQ(app->overlay.tour_state, kTourRunning);
}

TEST(OnboardingColours, TheAccentsOwnColourAtAReducedAlpha) {
  for (const bool dark : {false, true}) {
    const toolkit::ThemePalette pal = toolkit::theme_palette(dark);
    const tools::OnboardingColours c = tools::onboarding_colours(pal);
    EXPECT_EQ(c.accent_tint, toolkit::with_alpha(pal.accent, dark ? 28 : 16));
    EXPECT_EQ(c.featured_hover, toolkit::with_alpha(pal.accent, dark ? 42 : 26));
    EXPECT_EQ(c.tour_stroke, toolkit::with_alpha(pal.accent, 90));
    const toolkit::Color32 hover =
        dark ? toolkit::Color32{245, 108, 34, 255} : toolkit::Color32{194, 62, 12, 255};
    const toolkit::Color32 pressed =
        dark ? toolkit::Color32{212, 78, 10, 255} : toolkit::Color32{172, 54, 10, 255};
    EXPECT_EQ(c.accent_hover, hover);
    EXPECT_EQ(c.accent_pressed, pressed);
  }
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
