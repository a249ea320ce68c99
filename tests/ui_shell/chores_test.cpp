/*
 * Tests the per-frame chores that run_chores performs: the elapsed-time helpers, the statm parser
 * behind the memory readout, and the output-device watch that opens, follows or reopens the
 * stream. ChoreTest's step first moves the fake clock and then runs one frame's chores, so each
 * interval boundary can be hit to the millisecond. The fake device list in devices stands in for
 * the audio system; tests change its default output, a device's config or its build and start
 * errors between steps. Memory sampling and registry touches keep their own timers in app->chores
 * (memory_timer, chore_timer), and the expected toasts match the texts that watch_connected_toast
 * and watch_switched_toast build.
 */
#include <gtest/gtest.h>

#include "engine/output_stream.hpp"
#include "model/tracks.hpp"
#include "shell_fixture.hpp"
#include "ui/shell/frame/chores.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using namespace std::chrono_literals;

// The boundaries pin kDeviceWatchInterval at 1500 ms and kRegistryTouchInterval at 350 ms: one
// nanosecond short is still false. A "now" earlier than the start is never enough time, and
// elapsed_ms clamps it to 0 rather than going negative.
TEST(Elapsed, ThresholdsAndABackwardsClock) {
  const Instant t0 = Instant{} + 10s;
  EXPECT_FALSE(elapsed_at_least(t0, t0 + 1499ms, kDeviceWatchInterval));
  EXPECT_FALSE(elapsed_at_least(t0, t0 + 1499999999ns, kDeviceWatchInterval));
  EXPECT_TRUE(elapsed_at_least(t0, t0 + 1500ms, kDeviceWatchInterval));
  EXPECT_TRUE(elapsed_at_least(t0, t0 + 2s, kDeviceWatchInterval));
  EXPECT_FALSE(elapsed_at_least(t0, t0 - 5s, kDeviceWatchInterval));
  EXPECT_FALSE(elapsed_at_least(t0, t0 + 349ms, kRegistryTouchInterval));
  EXPECT_TRUE(elapsed_at_least(t0, t0 + 350ms, kRegistryTouchInterval));
  EXPECT_EQ(elapsed_ms(t0, t0 + 1500ms), 1500.0);
  EXPECT_EQ(elapsed_ms(t0, t0 - 1s), 0.0);
}

// The second field of the statm text is the resident page count, multiplied by the page size: 256
// × 4096 = 1048576. Fewer than two fields, a non-number, or a count at the top of the 64-bit range
// whose product cannot fit all give nullopt; the live reading is positive.
TEST(Statm, ResidentPagesTimesPageSize) {
  EXPECT_EQ(parse_statm_resident("1000 256 100 10 0 300 0\n", 4096), 256u * 4096u);
  EXPECT_EQ(parse_statm_resident("1000", 4096), std::nullopt);
  EXPECT_EQ(parse_statm_resident("", 4096), std::nullopt);
  EXPECT_EQ(parse_statm_resident("x 1", 4096), std::nullopt);
  EXPECT_EQ(parse_statm_resident("1 18446744073709551615", 4096), std::nullopt);
  EXPECT_GT(working_set_mib(), 0.0);
}

class ChoreTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
  }
  /// One frame's chores after moving the clock.
  void step(std::chrono::nanoseconds d) {
    clock.advance(d);
    run_chores(*app);
  }
  engine::FakeStream* output_stream() const {
    return devices->last_stream(engine::DeviceDirection::Output);
  }
  std::unique_ptr<App> app;
};

// memory_mb is set to -1 so the first sample can be seen: nothing lands at 1499 ms, a sample lands
// at 1500 ms and starts the update check with false. Further samples at 3000 and 4500 ms leave the
// count at one.
TEST_F(ChoreTest, MemorySampleStartsTheUpdateCheckOnce) {
  app = make_app();
  app->chores.memory_mb = -1.0;
  step(1499ms);
  EXPECT_EQ(app->chores.memory_mb, -1.0);
  EXPECT_TRUE(update_checks.empty());
  step(1ms);
  EXPECT_GT(app->chores.memory_mb, 0.0);
  EXPECT_EQ(update_checks, std::vector<bool>{false});
  EXPECT_TRUE(app->update.update_check_started);
  step(1500ms);
  step(1500ms);
  EXPECT_EQ(update_checks.size(), 1u);
  // A clock that goes backwards counts as no time passed.
  const Instant before = app->chores.memory_timer;
  // Ten seconds backwards leaves memory_timer where it was rather than resetting it to the earlier
  // time.
  step(-10s);
  EXPECT_EQ(app->chores.memory_timer, before);
}

// With no AU plugin slot anywhere, the touch is skipped and chore_timer keeps its start even after
// 1 s. After a slot is added to the master chain, the next step touches at once, since more than
// 350 ms have already passed; then 349 ms keeps the timer and 350 ms moves it to now.
TEST_F(ChoreTest, RegistryTouchOnlyWhileSlotsExist) {
  app = make_app();
  const Instant start = app->chores.chore_timer;
  step(1s);
  EXPECT_EQ(app->chores.chore_timer, start);  // no slots: skipped, timer kept
  dsp::AuPluginSlot slot;
  slot.id = 77;
  app->doc.project.master_fx.au_plugins.push_back(slot);
  step(1ms);
  EXPECT_EQ(app->chores.chore_timer, clock.now);
  const Instant touched = clock.now;
  step(349ms);
  EXPECT_EQ(app->chores.chore_timer, touched);
  step(1ms);
  EXPECT_EQ(app->chores.chore_timer, clock.now);
}

TEST_F(ChoreTest, NoDefaultDeviceThenPlugIn) {
  app = make_app();
  ASSERT_FALSE(output_stream_open(app->audio.engine));
  const std::string status = app->jobs.status_text;
  step(1500ms);
  EXPECT_EQ(app->jobs.status_text, status);  // nothing to open: nothing said
  EXPECT_TRUE(app->audio.output_devices.empty());

  add_default_output("Speakers", 48000);
  // The watch counts from the previous watch at 1500 ms, not from the plug-in, so the stream opens
  // at 3000 ms total and not at 2999.
  step(1499ms);
  EXPECT_FALSE(output_stream_open(app->audio.engine));
  step(1ms);
  ASSERT_TRUE(output_stream_open(app->audio.engine));
  EXPECT_EQ(app->jobs.status_text, "Đã kết nối CoreAudio · Speakers · 48.0 kHz");
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  ASSERT_EQ(app->audio.output_devices.size(), 1u);  // lists refreshed
  // A new project already runs at 48000 (the case with a track below keeps that rate), so adopting
  // the device's 48000 changes nothing and leaves modified false.
  EXPECT_EQ(app->doc.project.sample_rate, 48000u);
  EXPECT_FALSE(app->doc.project.modified);
}

TEST_F(ChoreTest, AnEmptyProjectAdoptsTheNewRateOneWithTracksKeepsIt) {
  for (const bool with_track : {false, true}) {
    SCOPED_TRACE(with_track);
    // Each pass calls SetUp again to get a fresh fake device list and clock, and drops its App at
    // the end before the next pass.
    SetUp();
    app = make_app();
    if (with_track) {
      model::add_default_track(app->doc.project, "Audio 1");
    }
    const std::uint64_t rev = app->doc.project.revision;
    const bool modified = app->doc.project.modified;
    add_default_output("Speakers", 44100);
    step(1500ms);
    ASSERT_TRUE(output_stream_open(app->audio.engine));
    EXPECT_EQ(app->jobs.status_text, "Đã kết nối CoreAudio · Speakers · 44.1 kHz");
    if (with_track) {
      EXPECT_EQ(app->doc.project.sample_rate, 48000u);
      EXPECT_EQ(app->doc.project.revision, rev);
      EXPECT_EQ(app->doc.project.modified, modified);
    } else {
      // The empty project takes the device's 44100, which counts as one edit: revision goes up by
      // one, modified is set, and the output is handed that same revision.
      EXPECT_EQ(app->doc.project.sample_rate, 44100u);
      EXPECT_EQ(app->doc.project.revision, rev + 1);
      EXPECT_TRUE(app->doc.project.modified);
      EXPECT_EQ(app->audio.engine.output->published_revision, rev + 1);
    }
    app.reset();
  }
}

// While the default stays the same, a watch builds no stream. Once the fake default points at
// Headphones, the next watch reopens there and says so with the switched toast.
TEST_F(ChoreTest, FollowingTheDefaultSwitchesWhenItChanges) {
  add_default_output("Speakers", 48000);
  const std::size_t headphones = devices->add_output("Headphones", 48000);
  app = make_app();
  ASSERT_EQ(app->audio.engine.output_device_name, "Speakers");
  const std::size_t built = devices->streams_built();
  step(1500ms);
  EXPECT_EQ(devices->streams_built(), built);  // nothing changed: no reopen

  devices->default_output = headphones;
  step(1500ms);
  EXPECT_EQ(app->audio.engine.output_device_name, "Headphones");
  EXPECT_EQ(app->jobs.status_text, "CoreAudio tự chuyển → Headphones · 48.0 kHz");
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  EXPECT_EQ(output_stream()->device_name(), "Headphones");
}

// audio_output.txt names the chosen device, so it opens with follow_default_output false. pop_back
// removes USB DAC because it was added last; the watch then falls back to the default and starts
// following it.
TEST_F(ChoreTest, ChosenDeviceGoneFallsBackToTheDefaultAndFollowsIt) {
  write_setting_file("audio_output.txt", "USB DAC");
  add_default_output("Speakers", 48000);
  devices->add_output("USB DAC", 96000);
  app = make_app();
  ASSERT_EQ(app->audio.engine.output_device_name, "USB DAC");
  ASSERT_FALSE(app->audio.engine.follow_default_output);

  devices->outputs.pop_back();  // unplugged
  step(1500ms);
  EXPECT_TRUE(app->audio.engine.follow_default_output);
  EXPECT_EQ(app->audio.engine.output_device_name, "Speakers");
  EXPECT_EQ(app->jobs.status_text, "CoreAudio tự chuyển → Speakers · 48.0 kHz");
  // The project has no tracks: it follows the device's rate.
  EXPECT_EQ(app->doc.project.sample_rate, 48000u);
}

// A chosen device whose rate changes from 96000 to 44100 is reopened on the same device, and the
// App still does not follow the default.
TEST_F(ChoreTest, ChosenDeviceChangedRateIsReopened) {
  write_setting_file("audio_output.txt", "USB DAC");
  add_default_output("Speakers", 48000);
  const std::size_t usb = devices->add_output("USB DAC", 96000);
  app = make_app();
  devices->outputs[usb].config = engine::DeviceConfig{2, 44100};
  step(1500ms);
  EXPECT_FALSE(app->audio.engine.follow_default_output);
  EXPECT_EQ(app->audio.engine.output_device_name, "USB DAC");
  EXPECT_EQ(app->jobs.status_text, "CoreAudio tự chuyển → USB DAC · 44.1 kHz");
}

// A stream error is not acted on at once: the rebuild waits for the next watch at 1500 ms and
// builds exactly one new stream.
TEST_F(ChoreTest, AStreamErrorIsRebuiltOnTheNextWatch) {
  add_default_output("Speakers", 48000);
  app = make_app();
  const std::size_t built = devices->streams_built();
  output_stream()->raise_error("device lost");
  ASSERT_TRUE(engine::output_failed(app->audio.engine));
  step(1499ms);
  EXPECT_EQ(devices->streams_built(), built);
  step(1ms);
  EXPECT_EQ(devices->streams_built(), built + 1);
  EXPECT_FALSE(engine::output_failed(app->audio.engine));
  EXPECT_EQ(app->jobs.status_text, "CoreAudio tự chuyển → Speakers · 48.0 kHz");
}

// A build error leaves no stream and sets last_error, and the status text stays as it was. Once
// the error is cleared, the next watch finds no stream and opens one with the connected toast, not
// the switched one.
TEST_F(ChoreTest, AReopenThatFailsSaysNothing) {
  add_default_output("Speakers", 48000);
  const std::size_t other = devices->add_output("Other", 48000);
  app = make_app();
  const std::string status = app->jobs.status_text;
  devices->outputs[other].build_error = "busy";
  devices->default_output = other;
  step(1500ms);
  EXPECT_FALSE(output_stream_open(app->audio.engine));
  EXPECT_EQ(app->jobs.status_text, status);
  EXPECT_TRUE(app->audio.engine.last_error);
  // With the default fixed, the watch sees no stream and opens one again.
  devices->outputs[other].build_error.reset();
  step(1500ms);
  EXPECT_TRUE(output_stream_open(app->audio.engine));
  EXPECT_EQ(app->jobs.status_text, "Đã kết nối CoreAudio · Other · 48.0 kHz");
}

// The card reports 4000 Hz but the stream opens at 8000. Four watches over 6 s build no new
// stream, and a real move to 16000 still reopens it, with or without a chosen name.
TEST_F(ChoreTest, ADeviceBelowTheRateFloorStaysOpen) {
  // Followed as the default, or chosen by name: compared after the floor,
  // it is not reopened on every look; a real change of its rate still is.
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen);
    SetUp();
    if (chosen) {
      write_setting_file("audio_output.txt", "Old Card");
    }
    add_default_output("Old Card", 4000);
    app = make_app();
    ASSERT_TRUE(output_stream_open(app->audio.engine));
    ASSERT_EQ(app->audio.engine.follow_default_output, !chosen);
    EXPECT_EQ(app->audio.engine.output->device_rate, 8000u);
    const std::size_t built = devices->streams_built();
    const std::string status = app->jobs.status_text;
    for (int i = 0; i < 4; ++i) {
      step(1500ms);
    }
    EXPECT_EQ(devices->streams_built(), built);
    EXPECT_EQ(app->jobs.status_text, status);
    devices->outputs[0].config = engine::DeviceConfig{1, 16000};
    step(1500ms);
    EXPECT_EQ(app->audio.engine.output->device_rate, 16000u);
    EXPECT_EQ(app->jobs.status_text, "CoreAudio tự chuyển → Old Card · 16.0 kHz");
    app.reset();
  }
}

// The chosen Headphones errors, and its restart fails with start_error, so the watch falls back to
// the default Speakers, follows it, and clears last_error.
TEST_F(ChoreTest, AChosenDeviceThatFailsToReopenFallsBackToTheDefault) {
  write_setting_file("audio_output.txt", "Headphones");
  add_default_output("Speakers", 48000);
  const std::size_t headphones = devices->add_output("Headphones", 48000);
  app = make_app();
  ASSERT_EQ(app->audio.engine.output_device_name, "Headphones");
  output_stream()->raise_error("lost");
  devices->outputs[headphones].start_error = "still lost";
  step(1500ms);
  EXPECT_TRUE(app->audio.engine.follow_default_output);
  EXPECT_EQ(app->audio.engine.last_error, std::nullopt);
  EXPECT_EQ(app->audio.engine.output_device_name, "Speakers");
  EXPECT_EQ(app->jobs.status_text, "CoreAudio tự chuyển → Speakers · 48.0 kHz");
}

// The rate is shown in kHz with one decimal: 48000 gives 48.0 and 44100 gives 44.1.
TEST(WatchToasts, OneDecimalKilohertz) {
  EXPECT_EQ(watch_connected_toast("A", 48000), "Đã kết nối CoreAudio · A · 48.0 kHz");
  EXPECT_EQ(watch_switched_toast("B", 44100), "CoreAudio tự chuyển → B · 44.1 kHz");
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
