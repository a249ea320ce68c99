/*
 * Tests the frame the modal layer puts around tool windows. hooks.show_dialogs is replaced with a
 * Dummy of a chosen size, so only the frame's rules are tested. The tests cover auto-fit sizing
 * with per-window caps or fixed sizes, staying centred in the 1400×860 headless display, passing
 * the frame's keys to the content, and the context that installed contents read from the App. Each
 * test sets app->overlay.modal and then runs headless frames through show_modals.
 */
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "shell_fixture.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/tool_window_hook.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

// The frame the modal layer puts around every tool window, with a stand-in
// content of a given size.
class ToolWindowFrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    app = make_app();
    // The hook draws a box of size `content` and records whether this frame's input carried any
    // keys.
    app->hooks.show_dialogs = [this](ModalState&, App&, const PanelFrame& f) {
      ImGui::Dummy(content);
      saw_input = f.input != nullptr && !f.input->keys.empty();
      return ToolWindowReport{};
    };
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      ui.bare_frame([&](toolkit::FrameInput& in) { show_modals(*app, in); });
    }
  }
  ImGuiWindow* window() const {
    ImGui::SetCurrentContext(ui.context());
    return ImGui::FindWindowByName(kToolWindowId);
  }
  // Three frames let the auto-fitted size settle. A size of -1 × -1 means the tool window was not
  // found.
  ImVec2 size_of(ModalState modal, ImVec2 content_size) {
    app->overlay.modal = std::move(modal);
    content = content_size;
    frames(3);
    ImGuiWindow* w = window();
    return w != nullptr ? w->Size : ImVec2(-1.0f, -1.0f);
  }

  toolkit::HeadlessUi ui{ImVec2(1400.0f, 860.0f)};
  std::unique_ptr<App> app;
  ImVec2 content{100.0f, 20.0f};
  bool saw_input = false;
};

TEST_F(ToolWindowFrameTest, SizedToTheContentUpToTheCapOrFixed) {
  const ImVec2 padding = ImGui::GetStyle().WindowPadding;
  const ImVec2 small = size_of(AmplifySelectionModal{}, ImVec2(100.0f, 20.0f));
  // Small content is fitted exactly: 100 plus padding on both sides.
  EXPECT_FLOAT_EQ(small.x, 100.0f + 2.0f * padding.x);
  EXPECT_LT(small.y, 100.0f);
  // It shrinks again with its content.
  EXPECT_EQ(size_of(GenerateToneModal{}, ImVec2(600.0f, 20.0f)).x, 450.0f);
  EXPECT_FLOAT_EQ(size_of(GenerateToneModal{}, ImVec2(120.0f, 20.0f)).x, 120.0f + 2.0f * padding.x);
  // The audio devices window has a wider cap of 540.
  EXPECT_EQ(size_of(AudioDevicesModal{}, ImVec2(600.0f, 20.0f)).x, 540.0f);
  EXPECT_EQ(size_of(TimePitchModal{}, ImVec2(600.0f, 20.0f)).x, 450.0f);
  // Both tiny and oversized content leave these two windows at their fixed sizes.
  for (const ImVec2 c : {ImVec2(10.0f, 10.0f), ImVec2(900.0f, 900.0f)}) {
    const ImVec2 browser = size_of(AudioUnitBrowserModal{}, c);
    EXPECT_EQ(browser.x, 580.0f);
    EXPECT_EQ(browser.y, 500.0f);
    const ImVec2 sheet = size_of(ShortcutsCheatSheetModal{}, c);
    EXPECT_EQ(sheet.x, 720.0f);
    EXPECT_EQ(sheet.y, 560.0f);
  }
}

TEST_F(ToolWindowFrameTest, StaysCentredWhenItsTitleBarIsDragged) {
  app->overlay.modal = PeakNormalizeModal{};
  frames(3);
  ImGuiWindow* w = window();
  ASSERT_NE(w, nullptr);
  auto centre = [&] { return ImVec2(w->Pos.x + w->Size.x * 0.5f, w->Pos.y + w->Size.y * 0.5f); };
  // Within the half point the window's position is rounded to.
  EXPECT_NEAR(centre().x, 700.0f, 0.5f);
  EXPECT_NEAR(centre().y, 430.0f, 0.5f);
  // The grab point is 40 points into the title bar, vertically centred.
  const ImVec2 title(w->Pos.x + 40.0f, w->Pos.y + w->TitleBarHeight() * 0.5f);
  ui.move_mouse(title);
  frames(1);
  ui.set_button(0, true);
  frames(1);
  // Over five frames the drag moves the title bar 150 points right and 100 points down, yet the
  // window must snap back to the centre.
  for (int i = 1; i <= 5; ++i) {
    ui.move_mouse(ImVec2(title.x + 30.0f * i, title.y + 20.0f * i));
    frames(1);
  }
  ui.set_button(0, false);
  frames(2);
  // Within the half point the window's position is rounded to.
  EXPECT_NEAR(centre().x, 700.0f, 0.5f);
  EXPECT_NEAR(centre().y, 430.0f, 0.5f);
}

TEST_F(ToolWindowFrameTest, ContentGetsTheFramesKeys) {
  app->overlay.modal = GenerateChirpModal{};
  frames(1);
  // The first frame has no key presses, so the content sees no input keys until one is pressed.
  EXPECT_FALSE(saw_input);
  ui.press_key(key::kUp);
  frames(1);
  EXPECT_TRUE(saw_input);
}

TEST_F(ToolWindowFrameTest, InstalledContentReadsTheAppWithoutChangingIt) {
  install_tool_windows(app->hooks);
  const PanelFrame frame{app->settings.palette, toolkit::Language::Ja, nullptr};
  // The context refers to the App's own project and plugin list, which the address checks prove.
  // It takes its language from the PanelFrame, not from the settings.
  const tools::ToolWindowContext ctx = tool_window_context(*app, frame);
  EXPECT_EQ(ctx.language, toolkit::Language::Ja);
  EXPECT_EQ(&ctx.project, &app->doc.project);
  EXPECT_EQ(&ctx.plugin_list, &app->audio.plugin_list);
  EXPECT_EQ(ctx.keymap_preset, app->settings.keymap_preset);
  // A window without a content yet draws nothing and asks for nothing.
  app->overlay.modal = ShortcutsCheatSheetModal{};
  frames(2);
  // The cheat sheet variant is still held after two frames, so a content-less window neither
  // closes itself nor changes the modal.
  EXPECT_TRUE(std::holds_alternative<ShortcutsCheatSheetModal>(app->overlay.modal));
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
