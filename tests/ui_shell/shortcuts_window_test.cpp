// The keyboard shortcuts window in headless frames: a preset click switches,
// saves and toasts, and the frame of the click already shows the new preset;
// the active preset reports nothing; the footer's button closes.

#include <gtest/gtest.h>

#include "core/settings.hpp"
#include "tool_window_fixture.hpp"

namespace vorlane::ui::shell::testing {
namespace {

class ShortcutsWindowTest : public ToolWindowTest {
 protected:
  void open() {
    app->overlay.modal = ShortcutsCheatSheetModal{};
    frames(2);
  }
  ImRect description() {
    const ImRect* r = ui.rect_of("keymap_description");
    EXPECT_NE(r, nullptr);
    return r != nullptr ? *r : ImRect();
  }
};

TEST_F(ShortcutsWindowTest, APresetClickSwitchesSavesAndShowsItInTheSameFrame) {
  start();
  open();
  const ImRect preset0 = description();
  click("preset:1");
  // The click's frame drew preset 1's description already.
  const ImRect in_click_frame = description();
  EXPECT_EQ(app->settings.keymap_preset, 1u);
  EXPECT_EQ(core::read_setting_file("keymap.txt"), "premiere");
  EXPECT_EQ(app->jobs.status_text, "Switched keymap preset: Premiere / Audition.");
  EXPECT_TRUE(is_open());
  frame();
  const ImRect preset1 = description();
  ASSERT_NE(preset0.GetSize().x * 1000.0f + preset0.GetSize().y,
            preset1.GetSize().x * 1000.0f + preset1.GetSize().y)
      << "the two descriptions should differ in size";
  EXPECT_EQ(in_click_frame.GetWidth(), preset1.GetWidth());
  EXPECT_EQ(in_click_frame.GetHeight(), preset1.GetHeight());
}

TEST_F(ShortcutsWindowTest, TheActivePresetReportsNothingAndCloseCloses) {
  write_setting_file("keymap.txt", "logic");
  start();
  ASSERT_EQ(app->settings.keymap_preset, 2u);
  std::filesystem::remove(*core::app_data_dir() / "keymap.txt");
  open();
  click("preset:2");
  EXPECT_FALSE(core::read_setting_file("keymap.txt").has_value());
  EXPECT_EQ(app->jobs.status_text, "");
  EXPECT_EQ(app->settings.keymap_preset, 2u);
  click("button:close");
  EXPECT_FALSE(is_open());
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
