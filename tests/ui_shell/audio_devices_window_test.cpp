// The audio devices window in headless frames over the scripted device
// layer: every click is carried out by the shell in the frame of the click.

#include <gtest/gtest.h>

#include "engine/engine_shared.hpp"
#include "model/tracks.hpp"
#include "tool_window_fixture.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/tools/audio_devices_window.hpp"

namespace vorlane::ui::shell::testing {
namespace {

class AudioDevicesWindowTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    add_default_output("Speakers", 48000);
    devices->add_output("Studio DAC", 44100);
    devices->add_input("Mic", 48000, 1);
    devices->add_input("Interface", 48000, 4);
  }
  /// The App with the window opened as the menu opens it.
  void open() {
    start();
    refresh_audio_devices(*app);
    app->overlay.modal = AudioDevicesModal{app->audio.output_devices, app->audio.input_devices};
    frames(2);
  }
  const AudioDevicesModal& window() const {
    return std::get<AudioDevicesModal>(app->overlay.modal);
  }
  /// Whether a filled circle of `colour` was drawn over the status dot.
  bool dot_is(toolkit::Color32 colour) {
    const ImRect* dot = ui.rect_of("status_dot");
    if (dot == nullptr) {
      return false;
    }
    const ImU32 want = toolkit::to_imu32(colour);
    const ImDrawData* dd = ui.draw_data();
    for (int l = 0; l < dd->CmdListsCount; ++l) {
      for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer) {
        if (v.col == want && dot->Contains(v.pos)) {
          return true;
        }
      }
    }
    return false;
  }
};

TEST_F(AudioDevicesWindowTest, OutputOfAnotherRateInAnEmptyProjectAdoptsIt) {
  open();
  const std::uint64_t revision = app->doc.project.revision;
  click("output:1");  // Studio DAC, 44100 Hz
  EXPECT_EQ(app->audio.engine.output_device_name, "Studio DAC");
  EXPECT_FALSE(app->audio.engine.follow_default_output);
  EXPECT_EQ(app->doc.project.sample_rate, 44100u);
  EXPECT_EQ(app->doc.project.revision, revision + 1);
  EXPECT_TRUE(app->doc.project.modified);
  EXPECT_EQ(app->jobs.status_text, "Output → Studio DAC");
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  EXPECT_TRUE(is_open()) << "the window has no apply action and stays";

  // Back to the default, through its own row.
  click("output_default:0");
  EXPECT_TRUE(app->audio.engine.follow_default_output);
  EXPECT_EQ(app->doc.project.sample_rate, 48000u);
  EXPECT_EQ(app->jobs.status_text, "Output → System Default (Speakers)");
}

TEST_F(AudioDevicesWindowTest, WithATrackTheRateStays) {
  start();
  model::add_default_track(app->doc.project, "Vox");
  refresh_audio_devices(*app);
  app->overlay.modal = AudioDevicesModal{app->audio.output_devices, app->audio.input_devices};
  frames(2);
  click("output:1");
  EXPECT_EQ(app->audio.engine.output_device_name, "Studio DAC");
  EXPECT_EQ(app->doc.project.sample_rate, 48000u);
}

TEST_F(AudioDevicesWindowTest, AFailedSwitchStaysOnThePreviousDeviceAndShowsTheError) {
  devices->outputs[1].build_error = "device busy";
  open();
  ASSERT_NE(ui.rect_of("status_card"), nullptr);
  const ImRect card = *ui.rect_of("status_card");
  EXPECT_TRUE(dot_is(app->settings.palette.success));
  click("output:1");
  EXPECT_EQ(app->audio.engine.output_device_name, "Speakers");
  ASSERT_TRUE(app->audio.engine.last_error);
  EXPECT_NE(app->audio.engine.last_error->find("device busy"), std::string::npos);
  EXPECT_EQ(app->jobs.status_text, "WASAPI (Studio DAC): " + *app->audio.engine.last_error);
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  frame();
  EXPECT_TRUE(dot_is(app->settings.palette.danger));
  // The card's outline turns red and names the error under the status row.
  bool red_outline = false;
  const ImU32 red = toolkit::to_imu32(app->settings.palette.danger);
  const ImRect* now = ui.rect_of("status_card");
  ASSERT_NE(now, nullptr);
  const ImDrawData* dd = ui.draw_data();
  for (int l = 0; l < dd->CmdListsCount; ++l) {
    for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer) {
      red_outline = red_outline ||
                    (v.col == red && v.pos.x < now->Min.x + 2.0f && v.pos.y > now->Min.y + 10.0f);
    }
  }
  EXPECT_TRUE(red_outline);
  EXPECT_GT(now->GetHeight(), card.GetHeight()) << "the error line is under the status row";
}

TEST_F(AudioDevicesWindowTest, WithoutAStreamTheDotIsMutedAndTestSoundCannotBeClicked) {
  devices->outputs.clear();
  devices->default_output.reset();
  start();
  // No device, so no stream; the failed open's error would turn the dot
  // red, so it is taken away here.
  app->audio.engine.last_error.reset();
  app->overlay.modal = AudioDevicesModal{};
  frames(2);
  EXPECT_FALSE(output_stream_open(app->audio.engine));
  EXPECT_TRUE(dot_is(app->settings.palette.text_muted));
  EXPECT_EQ(tools::device_state_text(toolkit::Language::En, app->audio.engine.output_device_name,
                                     output_stream_rate(app->audio.engine)),
            "Active: None · 48.0 kHz");
  click("button:test_sound");
  EXPECT_EQ(app->jobs.status_text, "");
}

TEST_F(AudioDevicesWindowTest, TestSoundRaisesTheCounterOnce) {
  open();
  engine::EngineShared* shared = app->audio.engine.shared();
  ASSERT_NE(shared, nullptr);
  const std::uint64_t before = shared->test_tone_requests.load();
  click("button:test_sound");
  EXPECT_EQ(shared->test_tone_requests.load(), before + 1);
  EXPECT_EQ(app->jobs.status_text, "Playing L → R test chime on Speakers…");
}

TEST_F(AudioDevicesWindowTest, InputAndChannelChoices) {
  open();
  click("input:1");  // Interface, four channels
  EXPECT_EQ(app->audio.engine.input_device_name, "Interface");
  EXPECT_EQ(app->jobs.status_text, "Input → Interface");
  frame();
  // Four channels: Auto, four monos, two pairs.
  EXPECT_NE(ui.rect_of("channel:6"), nullptr);
  click("channel:2");  // Mono In 2
  EXPECT_EQ(app->audio.engine.recording_channels, engine::RecordingChannels::mono(1));
  EXPECT_EQ(app->jobs.status_text, "Input: Mono · Input 2");
  click("channel:6");  // Stereo 3–4
  EXPECT_EQ(app->audio.engine.recording_channels, engine::RecordingChannels::pair(2));
  EXPECT_EQ(app->jobs.status_text, "Input: Stereo · Input 3–4");
  app->jobs.status_text.clear();
  click("channel:0");
  EXPECT_EQ(app->audio.engine.recording_channels, engine::RecordingChannels::automatic());
  EXPECT_EQ(app->jobs.status_text, "") << "Auto reports nothing";
  // The choice is not reset when the input changes.
  click("channel:1");
  click("input:0");
  EXPECT_EQ(app->audio.engine.recording_channels, engine::RecordingChannels::mono(0));
}

TEST_F(AudioDevicesWindowTest, RefreshFillsTheWindowOnlyAndTheWatchFillsBoth) {
  open();
  devices->add_output("Headphones", 96000);
  click("button:refresh");
  EXPECT_EQ(window().outputs.size(), 3u);
  // Listed after the window was drawn, never while: its row from the next frame.
  EXPECT_EQ(ui.rect_of("output:2"), nullptr);
  frame();
  EXPECT_NE(ui.rect_of("output:2"), nullptr);
  EXPECT_EQ(app->audio.output_devices.size(), 2u) << "the App's lists are left alone";
  EXPECT_EQ(app->jobs.status_text, "");

  devices->inputs.clear();
  refresh_audio_devices(*app);
  EXPECT_TRUE(window().inputs.empty());
  EXPECT_EQ(app->audio.output_devices.size(), 3u);
  frame();
  EXPECT_NE(ui.rect_of("no_input_notice"), nullptr);
}

TEST_F(AudioDevicesWindowTest, OutsideNamesAreDrawnAsTheyAre) {
  devices->add_output("##x%s%n", 48000);
  devices->add_output("##x%s%n", 48000);
  open();
  // Two devices of one name stay two rows, and neither is a label or format.
  ASSERT_NE(ui.rect_of("output:2"), nullptr);
  ASSERT_NE(ui.rect_of("output:3"), nullptr);
  EXPECT_NE(ui.rect_of("output:2")->Min.y, ui.rect_of("output:3")->Min.y);
  click("output:3");
  EXPECT_EQ(app->audio.engine.output_device_name, "##x%s%n");
  EXPECT_EQ(app->jobs.status_text, "Output → ##x%s%n");
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
