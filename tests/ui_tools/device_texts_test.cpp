// The audio devices window's numbers and texts: the recording channel
// choices, the channel count they are offered for, and the row and state
// texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/tools/audio_devices_window.hpp"

namespace vorlane::ui::tools {
namespace {

using engine::AudioDeviceInfo;
using engine::RecordingChannels;
using toolkit::Language;

// Collects the English labels so that whole choice lists compare in one check.
std::vector<std::string> labels(std::uint16_t count) {
  std::vector<std::string> out;
  for (const RecordingChannelChoice& c : recording_channel_choices(count, Language::En)) {
    out.push_back(c.label);
  }
  return out;
}

TEST(RecordingChannelChoices, ByChannelCount) {
  using V = std::vector<std::string>;
  // Zero and one channel give the same list. A stereo pair appears only from two channels on.
  EXPECT_EQ(labels(0), (V{"Auto", "Mono In 1"}));
  EXPECT_EQ(labels(1), (V{"Auto", "Mono In 1"}));
  EXPECT_EQ(labels(2), (V{"Auto", "Mono In 1", "Mono In 2", "Stereo 1–2"}));
  // An odd last channel gets a mono entry but no pair.
  EXPECT_EQ(labels(3), (V{"Auto", "Mono In 1", "Mono In 2", "Mono In 3", "Stereo 1–2"}));
  const V eight{"Auto",       "Mono In 1",  "Mono In 2", "Mono In 3", "Mono In 4",
                "Mono In 5",  "Mono In 6",  "Mono In 7", "Mono In 8", "Stereo 1–2",
                "Stereo 3–4", "Stereo 5–6", "Stereo 7–8"};
  EXPECT_EQ(labels(8), eight);
  // Counts above eight, up to the largest uint16 value, give the same thirteen choices as eight.
  EXPECT_EQ(labels(12), eight);
  EXPECT_EQ(labels(65535), eight);
}

TEST(RecordingChannelChoices, ValuesAreZeroBasedAndAutoIsLocalized) {
  const auto choices = recording_channel_choices(4, Language::Ja);
  // Four channels give Auto, four mono inputs and two pairs, so seven choices.
  ASSERT_EQ(choices.size(), 7u);
  // Only Auto is translated, and the channel labels stay English.
  EXPECT_EQ(choices[0].label, "自動");
  EXPECT_EQ(choices[0].value, RecordingChannels::automatic());
  EXPECT_EQ(choices[2].label, "Mono In 2");
  // Labels count from one and values from zero: "Mono In 2" is mono(1), and "Stereo 3–4" is
  // pair(2), the zero-based index of its first channel.
  EXPECT_EQ(choices[2].value, RecordingChannels::mono(1));
  EXPECT_EQ(choices[6].label, "Stereo 3–4");
  EXPECT_EQ(choices[6].value, RecordingChannels::pair(2));
}

TEST(ShownInputChannels, ChosenEntryElseTwo) {
  const std::vector<AudioDeviceInfo> inputs{
      {"Mic", 48000, 1, true},
      {"Interface", 96000, 12, false},
      {"Broken", 44100, 0, false},
  };
  // With no name, an unknown name or an empty list the shown count is two. A found entry gives its
  // own count, and zero channels count as one.
  EXPECT_EQ(shown_input_channels(inputs, std::nullopt), 2);
  EXPECT_EQ(shown_input_channels(inputs, std::string("Gone")), 2);
  EXPECT_EQ(shown_input_channels(inputs, std::string("Mic")), 1);
  EXPECT_EQ(shown_input_channels(inputs, std::string("Interface")), 12);
  EXPECT_EQ(shown_input_channels(inputs, std::string("Broken")), 1) << "0 channels count as 1";
  EXPECT_EQ(shown_input_channels({}, std::string("Mic")), 2);
}

TEST(DeviceTexts, RowsDefaultRowAndState) {
  const AudioDeviceInfo speakers{"Speakers", 44100, 2, true};
  // The row shows the name, two spaces, then the rate in kHz with one decimal and the channel
  // count, followed by the suffix as given: 44100 shows as 44.1 kHz.
  EXPECT_EQ(device_row_text(speakers, " · System Default"),
            "Speakers  (44.1 kHz, 2ch) · System Default");
  // Format characters in a name pass through as plain text, and an empty suffix adds nothing.
  EXPECT_EQ(device_row_text({"##x%s%n", 48000, 8, false}, ""), "##x%s%n  (48.0 kHz, 8ch)");

  // Several outputs marked default: the first one names the row.
  const std::vector<AudioDeviceInfo> outputs{
      {"HDMI", 48000, 2, false}, {"Speakers", 44100, 2, true}, {"USB DAC", 96000, 2, true}};
  // HDMI is not marked, so the first marked entry, Speakers, names the row; the later USB DAC does
  // not.
  EXPECT_EQ(system_default_row_text(outputs, 48000, Language::En),
            "Follow Windows System Default (Auto-Switch) · Speakers (44.1 kHz)");
  // None marked: "System Default" with the shown rate.
  EXPECT_EQ(system_default_row_text(std::vector<AudioDeviceInfo>{outputs[0]}, 32000, Language::En),
            "Follow Windows System Default (Auto-Switch) · System Default (32.0 kHz)");
  // The leading phrase is translated, but "System Default" and the rate stay as in English.
  EXPECT_EQ(system_default_row_text({}, 48000, Language::Ko),
            "Windows 시스템 기본 출력 따라가기 (자동 전환) · System Default (48.0 kHz)");

  // With no device the text reads None, and with no rate it shows 48.0 kHz.
  EXPECT_EQ(device_state_text(Language::En, std::nullopt, std::nullopt), "Active: None · 48.0 kHz");
  EXPECT_EQ(device_state_text(Language::En, std::string("DAC"), 96000u), "Active: DAC · 96.0 kHz");
  EXPECT_EQ(device_state_text(Language::Vi, std::string("{}"), 44100u), "Đang phát: {} · 44.1 kHz");
}

}  // namespace
}  // namespace vorlane::ui::tools
