// Opening, rebuilding and switching the engine's output on the scripted
// device layer, with a stand-in mixer that records what it was started with
// and waits for the stop flag.

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/settings.hpp"
#include "engine/fake_device_layer.hpp"
#include "engine/output_callback.hpp"
#include "engine/output_stream.hpp"
#include "engine/output_switch.hpp"
#include "support/test_env.hpp"

namespace vorlane::engine {
namespace {

// Shared between the test thread and every mixer thread the engine starts. Each field is read or
// written under m. cv is notified after each start so wait_started can block on the count.
struct MixerLog {
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  int ended = 0;
  // One entry per mixer start, in start order, taken from MixerThreadArgs. So starts[0] is the
  // first open and starts[1] the first rebuild.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> starts;  // rate, target

  // Returns false if fewer than n starts arrive within 20 seconds. Callers ASSERT on it, so a
  // mixer that never starts fails the test instead of hanging it.
  bool wait_started(int n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return started >= n; });
  }
};

// The returned mixer records its start and then blocks on the shared wake condition until stop is
// set. Only after that does it count its end. So ended counts mixers the engine has stopped and
// let return, which the switch test reads as the old mixer being joined.
MixerThreadMain waiting_mixer(std::shared_ptr<MixerLog> log) {
  return [log](MixerThreadArgs args) {
    {
      std::lock_guard lock(log->m);
      ++log->started;
      log->starts.emplace_back(args.device_rate, args.target);
      log->cv.notify_all();
    }
    {
      // The predicate re-checks stop on every wake, so a spurious wakeup or a wake meant for
      // something else does not end the thread early.
      std::unique_lock lock(args.shared->wake_lock);
      args.shared->wake.wait(lock, [&] { return args.shared->stop.load(); });
    }
    std::lock_guard lock(log->m);
    ++log->ended;
  };
}

// Three outputs in add order: Speakers at 48000 stereo (index 0, the default), Headphones at 44100
// stereo (index 1), and Phone at 4000 mono (index 2). Scripts address them as outputs[0..2] in
// that order.
struct Rig {
  std::shared_ptr<FakeDeviceLayer> layer = std::make_shared<FakeDeviceLayer>();
  std::shared_ptr<MixerLog> log = std::make_shared<MixerLog>();
  AudioEngine engine;
  model::Timeline project;

  Rig() {
    layer->add_output("Speakers", 48000, 2);
    layer->add_output("Headphones", 44100, 2);
    layer->add_output("Phone", 4000, 1);
    layer->default_output = 0;
    engine.devices = layer;
    // Must be set before any open_output, because every successful build starts a mixer from
    // mixer_main.
    engine.mixer_main = waiting_mixer(log);
  }
  // The most recently created output stream. It can be null, so tests assert before dereferencing
  // it.
  FakeStream* stream() const { return layer->last_stream(DeviceDirection::Output); }
  // Dereferences engine.output, so it is only valid once an open has created a block.
  EngineShared& shared() { return *engine.output->shared; }
};

// Reads back the persisted output choice: "@default" when following the default, otherwise a
// device name.
std::optional<std::string> saved_file() {
  return test::setting_text("audio_output.txt");
}

// A first open with no name picks the default device, Speakers. It copies the project's revision
// into the block as published_revision. It starts the mixer with the device rate and a target of
// 4080 frames for a 48000 Hz device.
TEST(OpenOutput, FirstOpenStartsTheEngine) {
  Rig rig;
  rig.project.revision = 7;
  open_output(rig.engine, std::nullopt, rig.project);
  ASSERT_TRUE(rig.engine.output.has_value());
  EXPECT_EQ(rig.engine.last_error, std::nullopt);
  EXPECT_EQ(rig.engine.output_device_name, "Speakers");
  const OutputBlock& block = *rig.engine.output;
  EXPECT_EQ(block.device_name, "Speakers");
  EXPECT_EQ(block.device_rate, 48000u);
  EXPECT_EQ(block.channels, 2);
  EXPECT_EQ(block.published_revision, 7u);
  EXPECT_EQ(block.registry, rig.engine.registry);
  ASSERT_NE(block.snapshot_lock, nullptr);
  EXPECT_NE(block.snapshot_lock->current(), nullptr);
  // The mixer runs on its own thread, so the test waits for its first start before reading starts.
  ASSERT_TRUE(rig.log->wait_started(1));
  EXPECT_EQ(rig.log->starts[0], (std::pair<std::uint32_t, std::uint64_t>{48000, 4080}));
  ASSERT_NE(rig.stream(), nullptr);
  EXPECT_TRUE(rig.stream()->started());
}

// In either failure no block, device name, stream or mixer remains. last_error carries the
// prefixed error text.
TEST(OpenOutput, FailuresOfAFirstOpenKeepNoBlock) {
  struct Case {
    const char* label;
    void (*script)(FakeDeviceLayer&);
    const char* error;
  };
  const Case cases[] = {
      {"no default device", [](FakeDeviceLayer& l) { l.default_output.reset(); },
       "No CoreAudio output device available"},
      {"stream refused", [](FakeDeviceLayer& l) { l.outputs[0].build_error = "refused"; },
       "Audio stream error: refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Rig rig;
    c.script(*rig.layer);
    open_output(rig.engine, std::nullopt, rig.project);
    EXPECT_FALSE(rig.engine.output.has_value());
    EXPECT_EQ(rig.engine.last_error, c.error);
    EXPECT_EQ(rig.engine.output_device_name, std::nullopt);
    EXPECT_TRUE(rig.layer->streams().empty());
    EXPECT_EQ(rig.log->started, 0);
  }
  // An engine whose devices were never set reports the same error as a layer with no default
  // output.
  AudioEngine no_layer;
  open_output(no_layer, std::nullopt, model::Timeline{});
  EXPECT_EQ(no_layer.last_error, "No CoreAudio output device available");
}

TEST(OpenOutput, SwitchingWhilePlayingKeepsThePlayhead) {
  Rig rig;
  open_output(rig.engine, std::nullopt, rig.project);
  rig.engine.play();
  // Written directly because no callback consumes frames in this rig. After a switch while
  // playing, this playhead must come back as the new seek_position.
  rig.shared().playhead.store(96000);  // as the callback would have published
  // Read so the test can show that a switch while playing bumps the generation by exactly one.
  const std::uint64_t generation = rig.shared().generation.load();
  open_output(rig.engine, std::string("Headphones"), rig.project);
  EXPECT_EQ(rig.engine.output_device_name, "Headphones");
  EXPECT_EQ(rig.engine.output->device_rate, 44100u);
  EXPECT_TRUE(rig.shared().playing.load());
  EXPECT_EQ(rig.shared().seek_position.load(), 96000u);
  EXPECT_EQ(rig.shared().generation.load(), generation + 1);
  // Only one live stream after the switch means the Speakers stream was destroyed, not left beside
  // the Headphones one.
  EXPECT_EQ(rig.layer->streams().size(), 1u) << "the old stream is gone";
  EXPECT_EQ(rig.stream()->device_name(), "Headphones");
  // The second start belongs to the rebuilt mixer. ended is checked under the same lock, so it
  // reflects the old mixer having returned.
  ASSERT_TRUE(rig.log->wait_started(2));
  {
    std::lock_guard lock(rig.log->m);
    EXPECT_EQ(rig.log->ended, 1) << "the old mixer was joined";
    EXPECT_EQ(rig.log->starts[1], (std::pair<std::uint32_t, std::uint64_t>{44100, 3748}));
  }

  // While stopped, a switch leaves playback stopped.
  rig.engine.pause();
  // After pause, a switch keeps playing false and leaves the generation unchanged, so no seek is
  // posted.
  const std::uint64_t g2 = rig.shared().generation.load();
  open_output(rig.engine, std::string("Speakers"), rig.project);
  EXPECT_FALSE(rig.shared().playing.load());
  EXPECT_EQ(rig.shared().generation.load(), g2);
}

// A start failure on the new device keeps the old block with its name and rate. It drops the
// stream and the mixer thread, stops playback and leaves no stream in the layer.
TEST(OpenOutput, AFailedRebuildLeavesABlockWithoutStream) {
  Rig rig;
  open_output(rig.engine, std::nullopt, rig.project);
  rig.engine.play();
  rig.layer->outputs[1].start_error = "device busy";
  open_output(rig.engine, std::string("Headphones"), rig.project);
  ASSERT_TRUE(rig.engine.output.has_value());
  EXPECT_EQ(rig.engine.last_error, "Audio stream error: device busy");
  EXPECT_EQ(rig.engine.output_device_name, "Speakers");
  EXPECT_EQ(rig.engine.output->device_name, "Speakers");
  EXPECT_EQ(rig.engine.output->device_rate, 48000u);
  EXPECT_EQ(rig.engine.output->stream, nullptr);
  EXPECT_FALSE(rig.engine.output->mixer_thread.joinable());
  EXPECT_FALSE(rig.shared().playing.load());
  EXPECT_TRUE(rig.layer->streams().empty());
  // Transport still writes the shared block.
  rig.engine.play();
  EXPECT_TRUE(rig.shared().playing.load());
  // The next successful build clears the error.
  open_output(rig.engine, std::nullopt, rig.project);
  EXPECT_EQ(rig.engine.last_error, std::nullopt);
  EXPECT_NE(rig.engine.output->stream, nullptr);
}

// output_failed is false with no block. An error raised on the stream sets it, and the next
// successful build clears it. The errored stream itself stays until that rebuild.
TEST(OpenOutput, OutputFailedIsRaisedByAnErrorAndClearedByTheNextBuild) {
  Rig rig;
  EXPECT_FALSE(output_failed(rig.engine));
  open_output(rig.engine, std::nullopt, rig.project);
  EXPECT_FALSE(output_failed(rig.engine));
  rig.stream()->raise_error("unplugged");
  EXPECT_TRUE(output_failed(rig.engine));
  EXPECT_NE(rig.engine.output->stream, nullptr) << "the stream stays until a rebuild";
  open_output(rig.engine, std::nullopt, rig.project);
  EXPECT_FALSE(output_failed(rig.engine));
}

// The error is raised as the device thread would raise it. Nothing is logged until update_project
// runs on the calling thread, and two updates yield a single line, so each error is logged once.
TEST(OpenOutput, AStreamErrorIsLoggedByTheNextProjectUpdateOnTheUiThread) {
  Rig rig;
  open_output(rig.engine, std::nullopt, rig.project);
  // The pattern "%v" keeps only the message text, so the comparison ignores logger name and level.
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  sink->set_pattern("%v");
  playback_logger()->sinks().push_back(sink);
  rig.stream()->raise_error("unplugged");  // as the device's audio thread does
  EXPECT_TRUE(sink->last_formatted().empty());
  rig.engine.update_project(rig.project);
  rig.engine.update_project(rig.project);
  const auto lines = sink->last_formatted();
  // The sink is removed before the assertions so a failing ASSERT does not leave it attached to
  // the shared logger.
  playback_logger()->sinks().pop_back();
  ASSERT_EQ(lines.size(), 1u);
  // Trailing CR/LF is trimmed because the formatted line may end with an end-of-line.
  EXPECT_EQ(lines[0].substr(0, lines[0].find_last_not_of("\r\n") + 1),
            "CoreAudio output stream error: unplugged");
}

TEST(OpenOutput, TestToneRequests) {
  Rig rig;
  request_test_tone(rig.engine);  // no block: nothing happens
  EXPECT_FALSE(rig.engine.output.has_value());
  open_output(rig.engine, std::nullopt, rig.project);
  // The buffer starts at 1.0, so a zero afterwards proves the callback wrote silence. Index 2 *
  // 300 is the left sample of frame 300 in interleaved stereo.
  std::vector<float> buf(2 * 512, 1.0f);
  rig.stream()->pump_output(buf);
  EXPECT_EQ(buf[2 * 300], 0.0f);
  // Each request is counted in test_tone_requests, and the next pump sounds even though playback
  // is stopped.
  request_test_tone(rig.engine);
  EXPECT_EQ(rig.shared().test_tone_requests.load(), 1u);
  rig.stream()->pump_output(buf);
  EXPECT_NE(buf[2 * 300], 0.0f);
  // Asked before a rebuild: the new stream does not answer it.
  request_test_tone(rig.engine);
  open_output(rig.engine, std::nullopt, rig.project);
  rig.stream()->pump_output(buf);
  EXPECT_EQ(buf[2 * 300], 0.0f);
}

// Phone reports 4000 Hz. The open raises it to 8000 and keeps one channel, both in the block and
// in the stream configuration.
TEST(OpenOutput, ASlowDeviceRunsAtTheFloorRate) {
  Rig rig;
  open_output(rig.engine, std::string("Phone"), rig.project);
  EXPECT_EQ(rig.engine.output->device_rate, 8000u);
  EXPECT_EQ(rig.engine.output->channels, 1);
  EXPECT_EQ(rig.stream()->config().sample_rate, 8000u);
}

// nullopt turns following on and saves "@default". A name turns following off and saves that name.
TEST(SetOutputDevice, SuccessWritesTheChoice) {
  Rig rig;
  set_output_device(rig.engine, std::nullopt, rig.project);
  EXPECT_TRUE(rig.engine.follow_default_output);
  EXPECT_EQ(saved_file(), "@default");
  set_output_device(rig.engine, std::string("Headphones"), rig.project);
  EXPECT_FALSE(rig.engine.follow_default_output);
  EXPECT_EQ(rig.engine.output_device_name, "Headphones");
  EXPECT_EQ(saved_file(), "Headphones");
  // A name that is not present opens the default and stores its name.
  set_output_device(rig.engine, std::string("Gone"), rig.project);
  EXPECT_EQ(rig.engine.last_error, std::nullopt);
  EXPECT_EQ(rig.engine.output_device_name, "Speakers");
  EXPECT_EQ(saved_file(), "Speakers");
}

// On a failed switch, set_output_device reopens the previous choice and keeps last_error from the
// failed attempt. It does not write the settings file.
TEST(SetOutputDevice, FailureRestoresThePreviousDeviceAndKeepsTheError) {
  Rig rig;
  set_output_device(rig.engine, std::string("Headphones"), rig.project);
  ASSERT_EQ(saved_file(), "Headphones");
  rig.layer->outputs[2].build_error = "Failed to initialize audio client: refused";
  set_output_device(rig.engine, std::string("Phone"), rig.project);
  EXPECT_EQ(rig.engine.last_error,
            "Audio stream error: Failed to initialize audio client: refused");
  EXPECT_FALSE(rig.engine.follow_default_output);
  EXPECT_EQ(rig.engine.output_device_name, "Headphones");
  ASSERT_NE(rig.stream(), nullptr);
  EXPECT_EQ(rig.stream()->device_name(), "Headphones") << "the previous device plays again";
  EXPECT_EQ(saved_file(), "Headphones") << "the file is not touched";
  // The failure text is built from the requested name and the error, with the backend label in
  // front.
  EXPECT_EQ(output_switch_status(std::string("Phone"), rig.engine.last_error,
                                 rig.engine.output_device_name)
                .text,
            "WASAPI (Phone): Audio stream error: Failed to initialize audio client: refused");

  // Following the default before: the default comes back.
  Rig other;
  // When the previous choice was the default, a failed switch reopens the default.
  // follow_default_output and the saved "@default" both stay.
  set_output_device(other.engine, std::nullopt, other.project);
  other.layer->outputs[1].start_error = "busy";
  set_output_device(other.engine, std::string("Headphones"), other.project);
  EXPECT_TRUE(other.engine.follow_default_output);
  EXPECT_EQ(other.engine.last_error, "Audio stream error: busy");
  EXPECT_EQ(other.stream()->device_name(), "Speakers");
  EXPECT_EQ(saved_file(), "@default");
}

// With no tracks, the project's sample rate follows the opened device; the revision is bumped, the
// project marked modified, and the new revision published. Once there is a track, neither rate nor
// revision changes.
TEST(SelectOutputDevice, AnEmptyProjectTakesTheDeviceRate) {
  Rig rig;
  open_output(rig.engine, std::nullopt, rig.project);
  const std::uint64_t revision = rig.project.revision;
  OutputSwitchStatus status = select_output_device(rig.engine, rig.project, "Headphones");
  // The status holds display text and an error flag. The default choice is shown with the name of
  // the device it resolved to.
  EXPECT_EQ(status, (OutputSwitchStatus{"Output → Headphones", false}));
  EXPECT_EQ(rig.project.sample_rate, 44100u);
  EXPECT_EQ(rig.project.revision, revision + 1);
  EXPECT_TRUE(rig.project.modified);
  EXPECT_EQ(rig.engine.output->published_revision, rig.project.revision);

  status = select_output_device(rig.engine, rig.project, std::nullopt);
  EXPECT_EQ(status, (OutputSwitchStatus{"Output → System Default (Speakers)", false}));
  EXPECT_EQ(rig.project.sample_rate, 48000u);

  // With a track the rate stays; the mixer converts.
  rig.project.tracks.emplace_back();
  const std::uint64_t r2 = rig.project.revision;
  select_output_device(rig.engine, rig.project, "Headphones");
  EXPECT_EQ(rig.project.sample_rate, 48000u);
  EXPECT_EQ(rig.project.revision, r2);

  // A failure reports the requested name and the error.
  rig.layer->outputs[2].start_error = "busy";
  // outputs[2] is Phone. The failure returns the error flag set, with the text naming the
  // requested device.
  status = select_output_device(rig.engine, rig.project, "Phone");
  EXPECT_EQ(status, (OutputSwitchStatus{"WASAPI (Phone): Audio stream error: busy", true}));
}

// Whitespace around a saved name is ignored. A missing file, "@default" or an unknown name all
// open Speakers with following on. The default input, index 1 ("Line"), becomes the input device.
TEST(StartOutputFromSettings, OpensTheSavedChoiceAndTakesTheDefaultInput) {
  struct Case {
    std::optional<std::string> file;
    const char* opened;
    bool follow;
  };
  const Case cases[] = {
      {std::nullopt, "Speakers", true},
      {"@default", "Speakers", true},
      {" Headphones\n", "Headphones", false},
      {"Unplugged DAC", "Speakers", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.value_or("<none>"));
    std::error_code ec;
    // Errors go to ec because the file is often absent, for example before the first case.
    std::filesystem::remove(*core::app_data_dir() / "audio_output.txt", ec);
    if (c.file) {
      ASSERT_TRUE(core::write_setting("audio_output.txt", *c.file));
    }
    Rig rig;
    rig.layer->add_input("Mic", 44100, 1);
    rig.layer->add_input("Line", 48000, 2);
    rig.layer->default_input = 1;
    start_output_from_settings(rig.engine, rig.project);
    EXPECT_EQ(rig.engine.output_device_name, c.opened);
    EXPECT_EQ(rig.engine.follow_default_output, c.follow);
    EXPECT_EQ(rig.engine.input_device_name, "Line");
  }
  // With no default input, input_device_name stays empty even though an input exists. A failed
  // output open also leaves it empty, even with a default input set.
  Rig no_default_input;
  no_default_input.layer->add_input("Mic", 44100, 1);
  start_output_from_settings(no_default_input.engine, no_default_input.project);
  EXPECT_EQ(no_default_input.engine.input_device_name, std::nullopt);
  Rig failed;
  failed.layer->add_input("Mic", 44100, 1);
  failed.layer->default_input = 0;
  failed.layer->outputs[0].build_error = "refused";
  start_output_from_settings(failed.engine, failed.project);
  EXPECT_EQ(failed.engine.input_device_name, std::nullopt);
}

// A given name is stored as is, and nullopt clears it.
TEST(SetInputDevice, RemembersTheChoice) {
  Rig rig;
  set_input_device(rig.engine, std::string("Mic"));
  EXPECT_EQ(rig.engine.input_device_name, "Mic");
  set_input_device(rig.engine, std::nullopt);
  EXPECT_EQ(rig.engine.input_device_name, std::nullopt);
}

}  // namespace
}  // namespace vorlane::engine
