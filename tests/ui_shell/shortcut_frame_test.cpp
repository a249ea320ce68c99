#include <gtest/gtest.h>

#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell {
namespace {

// SDL scan codes of the keys pressed below (ImGui's KeysDown index).
constexpr std::int32_t kScanZ = 29;
constexpr std::int32_t kScanSpace = 44;

TEST(ShortcutFrame, AConsumedPressActsOnceAndImGuiDoesNotSeeIt) {
  toolkit::HeadlessUi ui;
  App app;
  model::Timeline& project = app.doc.project;
  project = model::new_project();
  app.settings.language = toolkit::Language::En;
  app.ui.fx_panel_open = false;
  const bool& fx_open = app.ui.fx_panel_open;
  const std::string& status = app.jobs.status_text;

  // Two toggles of the effects panel (Ctrl+\) would cancel out: a held key
  // with a repeat in one frame must act once.
  ui.press_key(key::kBackslash, toolkit::kModCtrl, 49);
  ui.press_key(key::kBackslash, toolkit::kModCtrl, 49);
  bool seen_by_imgui = true;
  ui.frame([&](toolkit::FrameInput& in) {
    handle_shortcuts(app, in);
    seen_by_imgui = ImGui::IsKeyPressed(49) || ImGui::IsKeyDown(49);
    EXPECT_TRUE(in.keys[0].consumed && in.keys[1].consumed);
  });
  EXPECT_TRUE(fx_open);
  EXPECT_FALSE(seen_by_imgui);

  // Ctrl+Z: consumed; Space in the same frame is not matched (Undo came
  // first) and, as a look-only key, stays visible to the widgets.
  model::push_undo_snapshot(project);
  project.loop_enabled = true;
  ui.press_key(key::ch('z'), toolkit::kModCtrl, kScanZ);
  ui.press_key(key::kSpace, toolkit::kModNone, kScanSpace);
  bool z_seen = true;
  bool space_seen = false;
  ui.frame([&](toolkit::FrameInput& in) {
    handle_shortcuts(app, in);
    z_seen = ImGui::IsKeyDown(kScanZ);
    space_seen = ImGui::IsKeyDown(kScanSpace);
  });
  EXPECT_EQ(status, "Undo");
  EXPECT_FALSE(z_seen);
  EXPECT_TRUE(space_seen);

  // A text field being edited takes the keys: nothing runs, nothing hides.
  ui.press_key(key::kBackslash, toolkit::kModCtrl, 49);
  ui.frame([&](toolkit::FrameInput& in) {
    ImGui::GetIO().WantTextInput = true;
    handle_shortcuts(app, in);
    EXPECT_FALSE(in.keys[0].consumed);
  });
  EXPECT_TRUE(fx_open);

  // Escape with a tool window open closes it and clears nothing.
  project.selection = {model::SelectionKind::AllTracks, 0, 0, 10};
  app.overlay.modal = AmplifySelectionModal{};
  ui.press_key(key::kEscape, toolkit::kModNone, 41);
  ui.frame([&](toolkit::FrameInput& in) { handle_shortcuts(app, in); });
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app.overlay.modal));
  EXPECT_EQ(project.selection.kind, model::SelectionKind::AllTracks);
}

TEST(ShortcutFrame, PrimaryClickReleased) {
  EXPECT_FALSE(primary_click_released());  // no GUI context
  toolkit::HeadlessUi ui;
  int clicks = 0;
  auto body = [&](toolkit::FrameInput&) { clicks += primary_click_released() ? 1 : 0; };
  ui.click(ImVec2(100, 100), body);
  EXPECT_EQ(clicks, 1);
  clicks = 0;
  ui.drag(ImVec2(100, 100), ImVec2(200, 100), 4, body);  // a drag is no click
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace vorlane::ui::shell
