/*
 * These tests check the device and output-selection helpers against a FakeDeviceLayer that scripts
 * devices, defaults and failures. They cover display-name fallback, error texts, device listing
 * and lookup, an 8000 Hz rate floor applied before rates are compared, and the decision table that
 * says when to open, reopen or fall back to the default output. They also cover the status texts
 * shown after a switch. The saved-choice tests read and write a file in the app data folder, so
 * they need that folder to resolve until the last case clears the variables it comes from.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings.hpp"
#include "engine/audio_devices.hpp"
#include "engine/engine_error.hpp"
#include "engine/fake_device_layer.hpp"
#include "support/test_env.hpp"

namespace vorlane::engine {
namespace {

// Dereferences the app data path, so it requires the folder to resolve.
std::filesystem::path output_file() {
  return *core::app_data_dir() / std::string(kAudioOutputFile);
}

// Creates the folder first so the write cannot fail for want of it.
void write_raw(const std::string& content) {
  std::filesystem::create_directories(*core::app_data_dir());
  // Binary mode writes tab, CR and LF bytes exactly as given, so the trimming cases see them.
  std::ofstream(output_file(), std::ios::binary) << content;
}

std::string read_raw() {
  return test::read_file(output_file());
}

// Falls back in order: the friendly name if it is non-empty, then the description, then "Audio
// Device (id)", then the fixed unknown text. Non-ASCII names pass through unchanged.
TEST(DeviceDisplayName, FallsBackInOrder) {
  struct Case {
    std::optional<std::string> friendly, description, id;
    const char* expected;
  };
  const Case cases[] = {
      {"Speakers", "Realtek", "{0.0.1}", "Speakers"},
      {std::nullopt, "Realtek", "{0.0.1}", "Realtek"},
      {"", "Realtek", "{0.0.1}", "Realtek"},
      {std::nullopt, std::nullopt, "{0.0.1}", "Audio Device ({0.0.1})"},
      {std::nullopt, std::nullopt, std::nullopt, "Unknown Audio Device"},
      {"Loa (Tiếng Việt)", std::nullopt, std::nullopt, "Loa (Tiếng Việt)"},
  };
  for (const auto& c : cases) {
    DeviceHandle h;
    h.friendly_name = c.friendly;
    h.description = c.description;
    h.endpoint_id = c.id;
    EXPECT_EQ(device_display_name(h), c.expected);
  }
}

// Each error kind gets its own prefix, and any wrapped core error keeps its own text after it.
TEST(EngineError, DisplayTexts) {
  EXPECT_EQ(engine_error_text(EngineError::core(core::CoreError::io("disk full"))),
            "Core error: I/O error: disk full");
  EXPECT_EQ(engine_error_text(EngineError::no_output_device()),
            "No CoreAudio output device available");
  EXPECT_EQ(engine_error_text(EngineError::no_input_device()),
            "No CoreAudio input device available");
  EXPECT_EQ(engine_error_text(EngineError::stream("Device does not support output")),
            "Audio stream error: Device does not support output");
}

// Three outputs (one of them reporting a rate below the floor), one device of
// the wrong direction, one whose configuration cannot be read.
void script(FakeDeviceLayer& layer) {
  // Output indices are 0 Speakers, 1 Headphones, 2 Odd, 3 Broken and 4 Phone, so default_output =
  // 1 makes Headphones the default.
  layer.add_output("Speakers", 48000, 2);
  layer.add_output("Headphones", 44100, 2);
  const auto odd = layer.add_output("Odd", 48000, 2);
  layer.outputs[odd].handle.direction = DeviceDirection::Input;
  const auto broken = layer.add_output("Broken", 48000, 2);
  layer.outputs[broken].config = std::unexpected(std::string("format query failed"));
  // Phone reports 4000 Hz, which is below the 8000 Hz floor that later comparisons apply.
  layer.add_output("Phone", 4000, 1);
  layer.default_output = 1;
  layer.add_input("Mic", 44100, 1);
  layer.add_input("Line In", 96000, 2);
  layer.default_input = 0;
}

TEST(DeviceLists, KeepOrderSkipUnusableAndFlagTheDefault) {
  FakeDeviceLayer layer;
  script(layer);
  const std::vector<AudioDeviceInfo> outputs = {
      {"Speakers", 48000, 2, false},
      {"Headphones", 44100, 2, true},
      {"Phone", 4000, 1, false},
  };
  // The list keeps the enumeration order. It drops Odd, whose direction is wrong, and Broken,
  // whose configuration cannot be read. Phone keeps its raw 4000 Hz because listing applies no
  // floor.
  EXPECT_EQ(list_output_devices(layer), outputs);
  const std::vector<AudioDeviceInfo> inputs = {
      {"Mic", 44100, 1, true},
      {"Line In", 96000, 2, false},
  };
  EXPECT_EQ(list_input_devices(layer), inputs);
}

TEST(DeviceLists, EdgeCases) {
  {
    FakeDeviceLayer layer;
    script(layer);
    // With no default set, no entry is flagged.
    layer.default_output.reset();
    for (const auto& d : list_output_devices(layer)) {
      EXPECT_FALSE(d.is_default) << d.name;
    }
  }
  {
    FakeDeviceLayer layer;
    script(layer);
    // An enumeration failure gives empty lists and makes every lookup miss.
    layer.enumerate_error = "enumeration failed";
    EXPECT_TRUE(list_output_devices(layer).empty());
    EXPECT_TRUE(list_input_devices(layer).empty());
    EXPECT_FALSE(find_output_device(layer, "Speakers").found);
  }
  {
    // Two devices of one name: both flagged when that is the default's name.
    FakeDeviceLayer layer;
    // The default flag is matched by name, so a second device with the default's name is flagged
    // too.
    layer.add_output("USB Audio");
    layer.add_output("USB Audio", 44100);
    layer.default_output = 1;
    const auto list = list_output_devices(layer);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].is_default);
    EXPECT_TRUE(list[1].is_default);
  }
}

TEST(DeviceQueries, DefaultOutputInfoAndFind) {
  FakeDeviceLayer layer;
  script(layer);
  // Reports the default's name and its raw rate, without the floor.
  EXPECT_EQ(default_output_info(layer), (DefaultOutputInfo{"Headphones", 44100}));
  EXPECT_EQ(find_output_device(layer, "Speakers"), (FoundOutputDevice{true, 48000}));
  // Lookup needs an exact byte match, the output direction and a readable configuration, and
  // returns the raw rate.
  EXPECT_EQ(find_output_device(layer, "Phone"), (FoundOutputDevice{true, 4000}));
  EXPECT_FALSE(find_output_device(layer, "Odd").found);  // wrong direction
  EXPECT_FALSE(find_output_device(layer, "Broken").found);
  EXPECT_FALSE(find_output_device(layer, "speakers").found);  // byte for byte
  EXPECT_FALSE(find_output_device(layer, "Missing").found);

  // A default whose configuration fails, one that reports the input direction, and no default at
  // all each give no info.
  layer.outputs[1].config = std::unexpected(std::string("gone"));
  EXPECT_FALSE(default_output_info(layer).has_value());
  layer.default_output = 2;  // "Odd" reports the input direction
  EXPECT_FALSE(default_output_info(layer).has_value());
  layer.default_output.reset();
  EXPECT_FALSE(default_output_info(layer).has_value());
}

TEST(Rates, ComparedAfterTheSameFloor) {
  struct Case {
    std::uint32_t reported, stream;
    bool differs;
  };
  // Both rates are raised to at least 8000 before they are compared. So 4000, 0 and 7999 all match
  // an 8000 Hz stream, while 8001 does not.
  const Case cases[] = {
      {48000, 48000, false}, {44100, 48000, true}, {4000, 8000, false}, {0, 8000, false},
      {7999, 8000, false},   {8000, 8000, false},  {8001, 8000, true},  {4000, 44100, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stream_rate_differs(c.reported, c.stream), c.differs)
        << c.reported << " vs " << c.stream;
  }
  // The floor only raises low rates; 96000 passes through.
  EXPECT_EQ(stream_rate_for(4000), 8000u);
  EXPECT_EQ(stream_rate_for(96000), 96000u);
}

TEST(OutputWatch, Decisions) {
  struct Case {
    const char* name;
    OutputWatchFacts facts;
    OutputWatchAction expected;
  };
  const DefaultOutputInfo speakers{"Speakers", 48000};
  const DefaultOutputInfo phone{"Phone", 4000};
  // block builds the facts for an open output block with the given follow mode, device name and
  // stream rate. with then applies one lambda's changes to a copy.
  auto block = [](bool follow, std::string name, std::uint32_t rate) {
    OutputWatchFacts f;
    f.has_output_block = true;
    f.follow_default_output = follow;
    f.device_name = std::move(name);
    f.device_rate = rate;
    return f;
  };
  auto with = [](OutputWatchFacts f, auto change) {
    change(f);
    return f;
  };
  // The rules, case by case: with no block, open the default only if one exists; a failed stream
  // reopens; when following, a default that changed name or rate reopens; when named, a changed
  // rate reopens and a missing device falls back to the default. Rates are compared after the
  // floor, so a 4000 Hz device against an 8000 Hz stream counts as unchanged.
  const Case cases[] = {
      {"no block, no default", OutputWatchFacts{}, OutputWatchAction::None},
      {"no block, a default", with(OutputWatchFacts{}, [&](auto& f) { f.default_info = speakers; }),
       OutputWatchAction::OpenDefault},
      {"failed stream",
       with(block(false, "Speakers", 48000),
            [](auto& f) {
              f.output_failed = true;
              f.chosen = {true, 48000};
            }),
       OutputWatchAction::Reopen},
      {"following, unchanged",
       with(block(true, "Speakers", 48000), [&](auto& f) { f.default_info = speakers; }),
       OutputWatchAction::None},
      {"following, default moved",
       with(block(true, "Headphones", 44100), [&](auto& f) { f.default_info = speakers; }),
       OutputWatchAction::Reopen},
      {"following, default changed rate",
       with(block(true, "Speakers", 44100), [&](auto& f) { f.default_info = speakers; }),
       OutputWatchAction::Reopen},
      {"following, slow default at the floor",
       with(block(true, "Phone", 8000), [&](auto& f) { f.default_info = phone; }),
       OutputWatchAction::None},
      {"following, no default", block(true, "Speakers", 48000), OutputWatchAction::None},
      {"named, present",
       with(block(false, "Speakers", 48000),
            [](auto& f) {
              f.chosen = {true, 48000};
            }),
       OutputWatchAction::None},
      {"named, slow device at the floor",
       with(block(false, "Phone", 8000),
            [](auto& f) {
              f.chosen = {true, 4000};
            }),
       OutputWatchAction::None},
      {"named, changed rate",
       with(block(false, "Speakers", 48000),
            [](auto& f) {
              f.chosen = {true, 96000};
            }),
       OutputWatchAction::Reopen},
      {"named, gone", block(false, "Speakers", 48000), OutputWatchAction::FollowDefault},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_output_watch(c.facts), c.expected) << c.name;
  }
}

TEST(OutputSwitchStatus, Texts) {
  const std::optional<std::string> none;
  const std::optional<std::string> err = "Audio stream error: cannot start";
  EXPECT_EQ(output_switch_status(none, none, "Speakers"),
            (OutputSwitchStatus{"Output → System Default (Speakers)", false}));
  // Following the default with no known name shows "Default" in the brackets.
  EXPECT_EQ(output_switch_status(none, none, none),
            (OutputSwitchStatus{"Output → System Default (Default)", false}));
  EXPECT_EQ(output_switch_status("Headphones", none, "Headphones"),
            (OutputSwitchStatus{"Output → Headphones", false}));
  // An error replaces the normal text, adds the device name in brackets when one was chosen, and
  // sets the error flag.
  EXPECT_EQ(output_switch_status(none, err, "Speakers"),
            (OutputSwitchStatus{"WASAPI: Audio stream error: cannot start", true}));
  EXPECT_EQ(output_switch_status("USB DAC", err, "Speakers"),
            (OutputSwitchStatus{"WASAPI (USB DAC): Audio stream error: cannot start", true}));
}

// Following the default, or having no name, saves the "@default" marker. Otherwise the name is
// saved as it is.
TEST(SavedOutputChoice, TextAndFile) {
  EXPECT_EQ(output_choice_text(true, "Speakers"), "@default");
  EXPECT_EQ(output_choice_text(false, std::nullopt), "@default");
  EXPECT_EQ(output_choice_text(false, "Speakers"), "Speakers");

  // The file holds the text alone, with no newline, and non-ASCII bytes are kept.
  save_output_choice(true, std::nullopt);
  EXPECT_EQ(read_raw(), "@default");
  save_output_choice(false, std::string("Loa ngoài"));
  EXPECT_EQ(read_raw(), "Loa ngoài");
}

// Reading trims surrounding whitespace and treats empty text or the marker as no choice. It
// returns a name only when an exact, case-sensitive lookup finds that output on the layer.
TEST(SavedOutputChoice, StartUpReading) {
  FakeDeviceLayer layer;
  script(layer);
  struct Case {
    std::optional<std::string> content;  // none: no file
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},     {"", std::nullopt},
      {" \t\r\n", std::nullopt},        {"@default", std::nullopt},
      {"  @default\n", std::nullopt},   {"Speakers", "Speakers"},
      {"\tSpeakers \r\n", "Speakers"},  {"Phone", "Phone"},
      {"Missing Device", std::nullopt}, {"speakers", std::nullopt},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Removes any earlier file, with the error code absorbing the missing-file case, so each case
    // starts from its own content.
    std::filesystem::remove(output_file(), ec);
    if (c.content) {
      write_raw(*c.content);
    }
    EXPECT_EQ(saved_output_device(layer), c.expected) << (c.content ? *c.content : "<none>");
  }
  // No settings folder at all: the system default.
  test::ScopedEnv no_appdata("APPDATA", std::nullopt);
  test::ScopedEnv no_profile("USERPROFILE", std::nullopt);
  test::ScopedEnv no_xdg("XDG_CONFIG_HOME", std::nullopt);
  test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(saved_output_device(layer), std::nullopt);
}

}  // namespace
}  // namespace vorlane::engine
