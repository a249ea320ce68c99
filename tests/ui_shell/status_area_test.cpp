// The status area: device texts and looks as tables, the device menu in real
// ImGui frames (the command and its index reach the handler in the frame of
// the click).

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "top_chrome_fixture.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using namespace ::vorlane::ui::bars;

// The dark palette, shared by the colour checks below.
const toolkit::ThemePalette kDark = toolkit::theme_palette(true);

// Labels of more than 16 code points keep 15 and add "…". "Sixteen chars ok" (16) stays whole,
// while "Seventeen chars!!" (17) becomes "Seventeen chars…". The 17-character Japanese name keeps
// its first 15 characters.
TEST(StatusArea, DeviceButtonText) {
  EXPECT_EQ(device_button_text(std::nullopt), "Audio ▾");
  EXPECT_EQ(device_button_text("Realtek Digital Output"), "Realtek Digital… ▾");
  EXPECT_EQ(device_button_text("Sixteen chars ok"), "Sixteen chars ok ▾");
  EXPECT_EQ(device_button_text("Seventeen chars!!"), "Seventeen chars… ▾");
  // Code points, not bytes.
  EXPECT_EQ(device_button_text("ヘッドホン出力ヘッドホン出力ヘッド"),
            "ヘッドホン出力ヘッドホン出力ヘ… ▾");
  // Outside text stays text.
  EXPECT_EQ(device_button_text("%s {} ##x"), "%s {} ##x ▾");
}

TEST(StatusArea, UpdateBadgeTextIsCutToTheBadge) {
  // The measure counts bytes as width, so the 60-point budget becomes a 60-byte limit on the badge
  // text.
  const auto bytes = [](std::string_view t) { return static_cast<float>(t.size()); };
  EXPECT_EQ(update_badge_text("2.1.0", 60.0f, bytes), "↑ v2.1.0");
  // A 5005-digit version must be cut to within the 60-byte budget and end in an ellipsis.
  const std::string cut = update_badge_text(std::string(5005, '9'), 60.0f, bytes);
  EXPECT_LE(cut.size(), 60u);
  EXPECT_TRUE(cut.starts_with("↑ v999"));
  EXPECT_TRUE(cut.ends_with("…"));
}

TEST(StatusArea, EntryTexts) {
  // Rates are shown in kHz to one decimal, and the default output gets a " · Default" suffix. Only
  // input entries show the channel count, so 8-channel HDMI shows none.
  EXPECT_EQ(output_entry_text({"Speakers", 44100, 2, true}), "Speakers (44.1 kHz) · Default");
  EXPECT_EQ(output_entry_text({"HDMI", 48000, 8, false}), "HDMI (48.0 kHz)");
  EXPECT_EQ(input_entry_text({"Mic", 16000, 1, false}), "Mic (16.0 kHz, 1ch)");
}

TEST(StatusArea, FrameLookAndDot) {
  const auto idle = device_frame_look(kDark, false, false);
  EXPECT_EQ(idle.fill, kDark.panel_bg);
  EXPECT_EQ(idle.outline, kDark.border);
  const auto open = device_frame_look(kDark, true, false);
  EXPECT_EQ(open.fill, kDark.surface);
  EXPECT_EQ(open.outline, kDark.accent);
  // An engine error's outline wins over the open window's.
  const auto error = device_frame_look(kDark, true, true);
  EXPECT_EQ(error.fill, kDark.surface);
  EXPECT_EQ(error.outline, kDark.danger);
  EXPECT_EQ(device_dot_colour(kDark, true, true), kDark.danger);
  EXPECT_EQ(device_dot_colour(kDark, false, true), kDark.success);
  EXPECT_EQ(device_dot_colour(kDark, false, false), kDark.text_muted);
}

// Adds three outputs to the base fixture's device, giving the four outputs the tests index into.
class StatusAreaFrames : public TopChromeFrames {
 protected:
  void SetUp() override {
    TopChromeFrames::SetUp();
    for (const char* name : {"HDMI", "USB DAC", "Realtek Digital Output"}) {
      devices->add_output(name);
    }
    app = make_app();
  }
  void open_menu() {
    // The first frame records the button's rectangle, and the frame after the click lets the popup
    // appear.
    ui.frame(body());
    ui.click(rect("status:device_button").GetCenter(), body());
    ui.frame(body());
  }
  // The menu is taken as open while ImGui's popup stack holds any entry.
  bool menu_open() const { return !ImGui::GetCurrentContext()->OpenPopupStack.empty(); }
};

TEST_F(StatusAreaFrames, DeviceIndexTravelsWithTheCommand) {
  ASSERT_EQ(app->audio.output_devices.size(), 4u);
  open_menu();
  ASSERT_TRUE(menu_open());
  // output3 is the fourth and last output. The command must carry index 3 within the click's own
  // frame.
  ui.click(rect("device_menu:output3").GetCenter(), body());
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (Command{CommandCode::SelectOutputDevice, 0, 3}));
  // One more frame is needed before the popup stack shows the menu closed.
  ui.frame(body());
  EXPECT_FALSE(menu_open());
}

TEST_F(StatusAreaFrames, TestSoundAndRefreshKeepTheMenuOpen) {
  open_menu();
  // Test sound and refresh keep the menu open. Only choosing to follow the default closes it. The
  // three commands arrive in click order.
  ui.click(rect("device_menu:test_sound").GetCenter(), body());
  ui.frame(body());
  EXPECT_TRUE(menu_open());
  ui.click(rect("device_menu:refresh").GetCenter(), body());
  ui.frame(body());
  EXPECT_TRUE(menu_open());
  ui.click(rect("device_menu:follow_default").GetCenter(), body());
  ui.frame(body());
  EXPECT_FALSE(menu_open());
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].code, CommandCode::PlayTestChime);
  EXPECT_EQ(commands[1].code, CommandCode::RefreshAudioDevices);
  EXPECT_EQ(commands[2].code, CommandCode::UseDefaultOutput);
}

TEST_F(StatusAreaFrames, InputsAndTheirIndex) {
  devices->add_input("Mic A");
  devices->add_input("Mic B", 44100, 2);
  // Inputs added after the app started appear in the menu only after the device list is refreshed.
  refresh_audio_devices(*app);
  open_menu();
  ui.click(rect("device_menu:input1").GetCenter(), body());
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (Command{CommandCode::SelectInputDevice, 0, 1}));
}

TEST_F(StatusAreaFrames, InspectorThemeAndUpdateBadge) {
  ui.frame(body());
  // With no update available, no badge rectangle is recorded.
  EXPECT_EQ(ui.rect_of("status:update_badge"), nullptr);
  ui.click(rect("icon_button:9").GetCenter(), body());
  // Each click is expected to produce one command, so two clicks give exactly two.
  ui.click(rect("icon_button:22").GetCenter(), body());  // the moon: light theme
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].code, CommandCode::ToggleFxPanel);
  EXPECT_EQ(commands[1].code, CommandCode::ToggleDarkMode);

  update::UpdateCheckResult r;
  r.latest_version = "2.1.0";
  // Once a check result says an update is available, the next frame draws the badge and a click on
  // it asks to check for updates.
  app->update.update_check = r;
  app->update.update_available = true;
  ui.frame(body());
  ui.click(rect("status:update_badge").GetCenter(), body());
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[2].code, CommandCode::CheckForUpdates);
}

// A version of any length stays inside the badge; the hover text is in the
// interface's language.
TEST_F(StatusAreaFrames, TheUpdateBadgeKeepsToItsCellInEveryLanguage) {
  update::UpdateCheckResult r;
  // A 5005-digit version forces the cut in every language.
  r.latest_version = std::string(5005, '9');
  app->update.update_check = r;
  app->update.update_available = true;
  const std::pair<toolkit::Language, const char*> hovers[] = {
      {toolkit::Language::Vi, "Có bản cập nhật mới · Nhấn để xem chi tiết"},
      {toolkit::Language::En, "New update available · Click for details"},
      {toolkit::Language::Ja, "新しいアップデートがあります · クリックして詳細を表示"},
      {toolkit::Language::Zh, "有可用的新更新 · 点击查看详情"},
      {toolkit::Language::Ko, "새 업데이트가 있습니다 · 클릭하여 자세히 보기"},
  };
  for (const auto& [lang, hover] : hovers) {
    language = lang;
    // The pointer is kept off the window so no tooltip is open while the badge is measured.
    ui.move_mouse(ImVec2(-1.0f, -1.0f));
    ui.frame(body());
    const ImRect badge = rect("status:update_badge");
    const toolkit::DrawnText* text = nullptr;
    // The last drawn text that starts with the badge prefix is the one checked.
    for (const toolkit::DrawnText& t : ui.texts()) {
      if (t.text.starts_with("↑ v")) {
        text = &t;
      }
    }
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text.ends_with("…"));
    const ImVec2 size = toolkit::measure_text(text->family, text->size, text->text);
    EXPECT_GE(text->pos.x, badge.Min.x);
    EXPECT_LE(text->pos.x + size.x, badge.Max.x);

    ui.move_mouse(badge.GetCenter());
    // Six frames of 0.1 s each give the pointer 0.6 s of hover on the badge before the tooltip is
    // looked up.
    ui.set_delta_time(0.1f);
    for (int i = 0; i < 6; ++i) {
      ui.frame(body());
    }
    ImGui::SetCurrentContext(ui.context());
    // ImGui names its first tooltip window "##Tooltip_00".
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_TRUE(tip != nullptr && tip->Active);
    // The tooltip's content width must equal that language's hover text, so the tooltip shows that
    // text and nothing wider.
    EXPECT_FLOAT_EQ(tip->ContentSize.x, ImGui::CalcTextSize(hover).x) << hover;
  }
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
