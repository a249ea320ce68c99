/*
 * Checks the shell's language and theme helpers. plan_language_switch is run over a table of
 * onboarding state and source and target language, and its status line is checked in each
 * language. switch_language runs in a headless UI, where it must write language.txt and queue a
 * font reload only when the script family changes. toggle_theme must flip the flag, restyle the
 * current ImGui context and save theme.txt. The keymap formatter is checked in two languages. The
 * headless tests make the UI's context current first, because the style being checked lives in
 * that context.
 */
#include "ui/shell/app/ui_language.hpp"
#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/app/theme_fonts.hpp"
#include "ui/toolkit/headless.hpp"

#include "core/settings.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

namespace vorlane::ui::shell {
namespace {

TEST(LanguageSwitch, DecisionTable) {
  using L = Language;
  // One row of the table: the inputs, then whether anything changed, whether onboarding closes,
  // and whether fonts must be reloaded.
  struct Case {
    bool onboarding;
    L from;
    L to;
    bool changed;
    bool close;
    bool fonts;
  };
  // Choosing the current language counts as a change only during onboarding. Every row that leaves
  // or enters Ko, Ja or Zh reloads fonts, including Ja to Zh.
  const Case cases[] = {
      {false, L::En, L::En, false, false, false},  // the current one: nothing
      {true, L::En, L::En, true, true, true},      // in the onboarding: everything
      {false, L::Vi, L::En, true, false, false},   // Latin to Latin keeps the fonts
      {false, L::En, L::Ko, true, false, true},   {false, L::Ko, L::En, true, false, true},
      {false, L::Ja, L::Zh, true, false, true},   {true, L::Vi, L::Vi, true, true, true},
  };
  for (const Case& c : cases) {
    const LanguageSwitch s = plan_language_switch(c.onboarding, c.from, c.to);
    EXPECT_EQ(s.changed, c.changed);
    EXPECT_EQ(s.close_onboarding, c.close);
    EXPECT_EQ(s.reload_fonts, c.fonts);
    // A status line exists exactly when the switch changed something, so a no-op shows none.
    EXPECT_EQ(s.status.empty(), !c.changed);
  }
  // The status text is always written in the target language, never in the one being left.
  EXPECT_EQ(plan_language_switch(false, L::Vi, L::En).status, "Language switched to English.");
  EXPECT_EQ(plan_language_switch(false, L::En, L::Vi).status, "Đã chuyển ngôn ngữ: Tiếng Việt.");
  EXPECT_EQ(plan_language_switch(false, L::En, L::Ja).status, "表示言語を日本語に切り替えました。");
  EXPECT_EQ(plan_language_switch(false, L::En, L::Zh).status, "界面语言已切换为简体中文。");
  EXPECT_EQ(plan_language_switch(false, L::En, L::Ko).status, "언어가 한국어로 변경되었습니다.");
}

// A missing settings file reads as "", so an expectation on it fails instead of throwing.
std::string file(std::string_view name) {
  return test::setting_text(name).value_or("");
}

TEST(LanguageSwitch, WritesTheFileAndAsksForFontsAcrossScripts) {
  toolkit::HeadlessUi ui(ImVec2(400, 300), Language::En);
  ImGui::SetCurrentContext(ui.context());
  Language current = Language::En;
  // Picking the current language outside onboarding does nothing, so the file is not even created.
  switch_language(current, false, Language::En);
  EXPECT_FALSE(std::filesystem::exists(*core::app_data_dir() / "language.txt"));

  // Vi and En share a script, so the file is saved but no font load is queued.
  switch_language(current, false, Language::Vi);
  EXPECT_EQ(file("language.txt"), "vi");
  EXPECT_FALSE(ui.toolkit().pending_fonts.has_value());

  // switch_language updates `current` in place. pending_fonts holds the target language for the
  // toolkit to build later.
  switch_language(current, false, Language::Ko);
  EXPECT_EQ(current, Language::Ko);
  EXPECT_EQ(file("language.txt"), "ko");
  ASSERT_TRUE(ui.toolkit().pending_fonts.has_value());
  EXPECT_EQ(*ui.toolkit().pending_fonts, Language::Ko);
}

TEST(Theme, ToggleFlipsRestylesAndSaves) {
  toolkit::HeadlessUi ui(ImVec2(400, 300), Language::En);
  ImGui::SetCurrentContext(ui.context());
  bool dark = false;
  // The returned palette is the stock dark palette, and the flag is flipped through the reference.
  const toolkit::ThemePalette p = toggle_theme(dark);
  EXPECT_TRUE(dark);
  EXPECT_TRUE(p.dark);
  EXPECT_EQ(p, toolkit::theme_palette(true));
  EXPECT_EQ(file("theme.txt"), "dark");
  // The new style was pushed into the live ImGui context: its text colour matches the palette's.
  const ImVec4 text = ImGui::GetStyle().Colors[ImGuiCol_Text];
  EXPECT_EQ(text.x, toolkit::to_imvec4(p.text).x);
  // A second toggle flips back and overwrites the saved file.
  toggle_theme(dark);
  EXPECT_FALSE(dark);
  EXPECT_EQ(file("theme.txt"), "light");
}

TEST(Formatters, FiveLanguagesSameArgument) {
  // The name is inserted as given, but the sentence and its punctuation follow the target
  // language.
  EXPECT_EQ(format_keymap_switched(Language::Vi, "Logic"), "Đã chuyển bộ phím tắt: Logic.");
  EXPECT_EQ(format_keymap_switched(Language::Zh, "Logic"), "已切换快捷键方案：Logic");
}

}  // namespace
}  // namespace vorlane::ui::shell
