// Hover texts over the real shell (its panels, rows and controls): each box
// shows, and no colour of it is one the panels beneath are painted with.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <set>
#include <string>

#include "model/tracks.hpp"
#include "shell_fixture.hpp"
#include "ui/platform/window_control.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/bars_hook.hpp"
#include "ui/shell/frame/timeline_panel_hook.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/hover_text.hpp"

namespace vorlane::ui::shell::testing {
namespace {

class HoverTexts : public ShellTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    write_setting_file("theme.txt", GetParam() ? "dark" : "light");
    install_timeline_panel(hooks);
    install_transport_and_toolbar(hooks, &window);
    app = make_app();
    // A selected track: its row and header are painted `surface`.
    app->ui.view.selected_track = model::add_default_track(app->doc.project, "Audio 1");
  }
  void TearDown() override { app.reset(); }

  void frame() {
    ui.bare_frame([this](toolkit::FrameInput& in) {
      FrameContext fc;
      fc.input = std::move(in);
      app_update(*app, fc);
    });
  }

  toolkit::HeadlessUi ui;
  platform::FakeWindowControl window;
  std::unique_ptr<App> app;
};

TEST_P(HoverTexts, ABoxThatStandsOutFromThePanels) {
  const toolkit::ThemePalette& pal = app->settings.palette;
  ASSERT_EQ(pal.dark, GetParam());
  const std::set<ImU32> panel_fills = {
      toolkit::to_imu32(pal.bg),        toolkit::to_imu32(pal.bg_alt),
      toolkit::to_imu32(pal.chrome_bg), toolkit::to_imu32(pal.panel_bg),
      toolkit::to_imu32(pal.surface),   toolkit::to_imu32(pal.sunken_bg)};
  struct Case {
    const char* widget;
    const char* text;
  };
  // Two header toggles of the selected track, and the add-track button at
  // the top of the header column (its box lies over the ruler).
  for (const Case c : {Case{"header_toggle:M", "Mute"}, Case{"header_toggle:S", "Solo"},
                       Case{"add_track_corner", "Add New Track (Ctrl+Shift+N)"}}) {
    SCOPED_TRACE(c.widget);
    // The bars take their height in the first frames, moving what is below.
    ui.move_mouse(ImVec2(-1.0f, -1.0f));
    for (int i = 0; i < 4; ++i) {
      frame();
    }
    const ImRect* r = ui.rect_of(c.widget);
    ASSERT_NE(r, nullptr);
    ui.move_mouse(r->GetCenter());
    ui.set_delta_time(0.1f);
    for (int i = 0; i < 6; ++i) {
      frame();
    }
    ImGui::SetCurrentContext(ui.context());
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_TRUE(tip != nullptr && tip->Active);
    EXPECT_FLOAT_EQ(tip->ContentSize.x, ImGui::CalcTextSize(c.text).x);
    // Every opaque colour of the box: its fill, its outline and its text.
    std::set<ImU32> colours;
    for (const ImDrawVert& v : tip->DrawList->VtxBuffer) {
      if ((v.col & IM_COL32_A_MASK) == IM_COL32_A_MASK) {
        colours.insert(v.col);
      }
    }
    const toolkit::HoverTextLook look = toolkit::hover_text_look(pal);
    EXPECT_TRUE(colours.contains(toolkit::to_imu32(look.fill)));
    EXPECT_TRUE(colours.contains(toolkit::to_imu32(look.outline)));
    for (ImU32 col : colours) {
      EXPECT_FALSE(panel_fills.contains(col)) << std::hex << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Themes, HoverTexts, ::testing::Values(false, true));

}  // namespace
}  // namespace vorlane::ui::shell::testing
