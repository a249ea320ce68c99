/*
 * Tests open_output_device against a FakeDeviceLayer: which device it picks for a requested name,
 * and the rate, channel count, mixer target and ring capacity it derives from the reported
 * configuration. It also checks the text of each failure, and how the started stream reads the
 * output ring, answers test-tone requests and reports errors into EngineShared. Each case builds
 * its own layer and shared block, so no state carries between cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/fake_device_layer.hpp"
#include "engine/output_stream.hpp"

namespace vorlane::engine {
namespace {

// Speakers (48000 Hz, the default) is added first and Headphones (44100 Hz) second, so outputs[0]
// and outputs[1] name them in that order.
struct Layer {
  FakeDeviceLayer fake;
  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>();
  Layer() {
    fake.add_output("Speakers", 48000, 2);
    fake.add_output("Headphones", 44100, 2);
    fake.default_output = 0;
  }
};

// Name matching is exact and case-sensitive. An absent or differently cased name, or a failed
// enumeration, falls back to the default instead of failing.
TEST(OpenOutputDevice, ChoosesTheNamedDeviceOrFallsBackToTheDefault) {
  struct Case {
    const char* label;
    std::optional<std::string> name;
    bool enumeration_fails;
    const char* opened;
    std::uint32_t rate;
  };
  const Case cases[] = {
      {"default", std::nullopt, false, "Speakers", 48000},
      {"named", "Headphones", false, "Headphones", 44100},
      {"named, not present", "Gone", false, "Speakers", 48000},
      {"named, case differs", "headphones", false, "Speakers", 48000},
      {"enumeration fails", "Headphones", true, "Speakers", 48000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Layer l;
    if (c.enumeration_fails) {
      l.fake.enumerate_error = "no list";
    }
    auto opened = open_output_device(l.fake, l.shared, c.name);
    ASSERT_TRUE(opened.has_value()) << engine_error_text(opened.error());
    EXPECT_EQ(opened->device_name, c.opened);
    EXPECT_EQ(opened->device_rate, c.rate);
    FakeStream* s = l.fake.last_stream(DeviceDirection::Output);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->device_name(), c.opened);
    EXPECT_TRUE(s->started());
    EXPECT_EQ(s->config().sample_rate, c.rate);
  }
}

// Reported rates below the floor, including 0, open at 8000, and 0 channels open as mono. Target
// and ring capacity are pinned per rate; capacity stays 16384 frames up to 48000 Hz and doubles at
// each larger rate listed.
TEST(OpenOutputDevice, StreamConfigurationAndRingSizing) {
  struct Case {
    std::uint32_t reported_rate;
    std::uint16_t reported_channels;
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint64_t target;
    std::uint64_t capacity;
  };
  const Case cases[] = {
      {4000, 1, 8000, 1, 2048, 16384},       {0, 0, 8000, 1, 2048, 16384},
      {44100, 2, 44100, 2, 3748, 16384},     {48000, 6, 48000, 6, 4080, 16384},
      {96000, 2, 96000, 2, 8160, 32768},     {192000, 8, 192000, 8, 16320, 65536},
      {384000, 2, 384000, 2, 24576, 131072},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported_rate);
    FakeDeviceLayer fake;
    fake.add_output("Dev", c.reported_rate, c.reported_channels);
    fake.default_output = 0;
    auto shared = std::make_shared<EngineShared>();
    auto opened = open_output_device(fake, shared, std::nullopt);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->device_rate, c.rate);
    EXPECT_EQ(opened->channels, c.channels);
    EXPECT_EQ(opened->target, c.target);
    EXPECT_EQ(opened->producer.capacity(), c.capacity);
    const FakeStream* s = fake.last_stream(DeviceDirection::Output);
    EXPECT_EQ(s->config().sample_rate, c.rate);
    EXPECT_EQ(s->config().channels, c.channels);
  }
}

// Every failure returns an error with a prefixed text and leaves no stream. A named device that is
// missing when there is no default reports the same text as no default at all.
TEST(OpenOutputDevice, FailuresCarryTheirTexts) {
  struct Case {
    const char* label;
    void (*script)(FakeDeviceLayer&);
    std::optional<std::string> name;
    const char* text;
  };
  const Case cases[] = {
      {"no default", [](FakeDeviceLayer& f) { f.default_output.reset(); }, std::nullopt,
       "No CoreAudio output device available"},
      {"named missing, no default", [](FakeDeviceLayer& f) { f.default_output.reset(); }, "Gone",
       "No CoreAudio output device available"},
      {"default is not an output",
       [](FakeDeviceLayer& f) { f.outputs[0].handle.direction = DeviceDirection::Input; },
       std::nullopt, "Audio stream error: Device does not support output"},
      {"configuration query fails",
       [](FakeDeviceLayer& f) { f.outputs[1].config = std::unexpected(std::string("no mix")); },
       "Headphones", "Audio stream error: no mix"},
      {"build fails",
       [](FakeDeviceLayer& f) {
         f.outputs[0].build_error = "Failed to initialize audio client: format refused";
       },
       std::nullopt, "Audio stream error: Failed to initialize audio client: format refused"},
      {"start fails", [](FakeDeviceLayer& f) { f.outputs[0].start_error = "cannot start"; },
       std::nullopt, "Audio stream error: cannot start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Layer l;
    c.script(l.fake);
    auto opened = open_output_device(l.fake, l.shared, c.name);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(engine_error_text(opened.error()), c.text);
    EXPECT_TRUE(l.fake.streams().empty()) << "a failed open leaves no stream behind";
  }
}

// Two requests counted before the open do not sound: the first pump is all zeros even though the
// buffer was filled with 1.0.
TEST(OpenOutputDevice, TheStreamPlaysTheRingAndAnOldToneRequestStaysSilent) {
  Layer l;
  l.shared->test_tone_requests.store(2);  // asked before the stream existed
  auto opened = open_output_device(l.fake, l.shared, std::nullopt);
  ASSERT_TRUE(opened.has_value());
  FakeStream* s = l.fake.last_stream(DeviceDirection::Output);
  std::vector<float> buf(2 * 256, 1.0f);
  s->pump_output(buf);
  for (float v : buf) {
    ASSERT_EQ(v, 0.0f);
  }
  // With playing set, 256 frames fill the 256-frame stereo buffer. buf[0] is the first frame's
  // left sample and buf[511] the last frame's right sample. The playhead becomes the position of
  // the last frame played, 255.
  l.shared->playing.store(true);
  for (std::uint64_t i = 0; i < 256; ++i) {
    ASSERT_TRUE(ring_push(opened->producer, RingFrame{i, 1, 0.5f, 0.25f}));
  }
  s->pump_output(buf);
  EXPECT_EQ(buf[0], 0.5f);
  EXPECT_EQ(buf[511], 0.25f);
  EXPECT_EQ(l.shared->playhead.load(), 255u);

  // A request now sounds.
  l.shared->playing.store(false);
  // A request counted after the open does sound, even while stopped.
  l.shared->test_tone_requests.fetch_add(1);
  s->pump_output(buf);
  EXPECT_NE(buf[2 * 100], 0.0f);

  // Errors reach the shared block.
  s->raise_error("unplugged");
  EXPECT_TRUE(l.shared->output_failed.load());
}

}  // namespace
}  // namespace vorlane::engine
