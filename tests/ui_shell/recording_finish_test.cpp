// Ending a recording and the plug-in catalogue scan.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/fake_device_layer.hpp"
#include "engine/recorder_writer.hpp"
#include "engine/recording_test_sinks.hpp"
#include "jobs_fixture.hpp"
#include "model/tracks.hpp"
#include "support/test_env.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/operations/menu_commands.hpp"

namespace vorlane::ui::shell::testing {
namespace {

engine::RecordingResult take_of(std::uint64_t track_id, std::uint64_t start, std::size_t frames) {
  return {track_id, start, silent_asset("Mic Recording", 48000, frames), std::nullopt};
}

TEST_F(JobsTest, AFinishedTakeBecomesAClipOnItsTrack) {
  model::Timeline& p = app->doc.project;
  const std::uint64_t id = model::add_default_track(p, "Mic 1");
  const std::size_t undo = p.undo_stack.size();
  const std::uint64_t revision = p.revision;
  place_finished_take(*app, take_of(id, 48000, 156000));
  const model::Track& t = *p.find_track(id);
  ASSERT_EQ(t.clips.size(), 1u);
  EXPECT_EQ(t.clips[0].length, 156000u);
  EXPECT_EQ(t.clips[0].timeline_start, 48000u);
  EXPECT_EQ(t.clips[0].name, "Mic Recording");
  EXPECT_EQ(p.undo_stack.size(), undo + 1);
  EXPECT_GT(p.revision, revision);
  EXPECT_EQ(app->jobs.status_text, "Recording finished (3.25s).");
  EXPECT_EQ(app->jobs.status_kind, kStatusInfo);

  // A take starting where a clip starts goes after it.
  const std::uint64_t older = t.clips[0].id;
  app->settings.language = toolkit::Language::Zh;
  place_finished_take(*app, take_of(id, 48000, 4800));
  ASSERT_EQ(t.clips.size(), 2u);
  EXPECT_EQ(t.clips[0].id, older);
  EXPECT_EQ(t.clips[1].length, 4800u);
  EXPECT_EQ(app->jobs.status_text, "录音完成 (0.10s)。");
}

TEST_F(JobsTest, ATakeWhoseTrackWasDeletedGoesOnANewTrack) {
  model::Timeline& p = app->doc.project;
  const std::uint64_t gone = model::add_default_track(p, "Mic 1");
  p.tracks.clear();
  const std::size_t undo = p.undo_stack.size();
  place_finished_take(*app, take_of(gone, 9600, 48000));
  ASSERT_EQ(p.tracks.size(), 1u) << "the take is not lost";
  ASSERT_EQ(p.tracks[0].clips.size(), 1u);
  EXPECT_EQ(p.tracks[0].clips[0].timeline_start, 9600u);
  EXPECT_EQ(p.tracks[0].clips[0].length, 48000u);
  EXPECT_EQ(p.undo_stack.size(), undo + 1) << "one undo step";
  EXPECT_TRUE(p.modified);
  EXPECT_EQ(app->jobs.status_text, "Recording finished (1.00s).");
  ASSERT_TRUE(model::undo(p));
  EXPECT_TRUE(p.tracks.empty());
}

TEST_F(JobsTest, FinishWithoutARecordingDoesNothing) {
  finish_recording(*app);
  EXPECT_TRUE(app->jobs.status_text.empty());
  EXPECT_TRUE(app->doc.project.undo_stack.empty());
}

TEST_F(JobsTest, ARealRecordingEndsOnTheArmedTrack) {
  const engine::RecordStartReport started = start_mic_recording();
  ASSERT_FALSE(started.is_error) << started.status;
  ASSERT_TRUE(started.added_track.has_value());
  engine::FakeStream* stream = devices->last_stream(engine::DeviceDirection::Input);
  ASSERT_NE(stream, nullptr);
  const std::vector<float> samples(4800, 0.25f);
  stream->pump_input(samples);
  finish_recording(*app);
  EXPECT_FALSE(app->audio.engine.recording.has_value());
  run_jobs_and_poll();
  const model::Track* t = app->doc.project.find_track(*started.added_track);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->clips.size(), 1u);
  EXPECT_EQ(t->clips[0].length, 4800u);
  EXPECT_EQ(app->jobs.status_text, "Recording finished (0.10s).");
}

TEST_F(JobsTest, ARecordingThatCannotWriteEndsAtOnceAndKeepsWhatReachedTheDisk) {
  // A full disk once left "Recording..." on screen while nothing was kept,
  // and the stop then deleted the whole take. The writer's passes run here
  // by hand, so each frame sees exactly what the writer has done.
  std::optional<engine::RecorderWriter> writer;
  engine::RecorderHooks hooks;
  hooks.open_sink = engine::test_sinks::full_disk(70000, ENOSPC);
  hooks.start_writer = [&](engine::RecorderWriter w) -> std::expected<std::thread, std::string> {
    writer.emplace(std::move(w));
    return std::thread();
  };
  const engine::RecordStartReport started = start_mic_recording(hooks);
  ASSERT_FALSE(started.is_error) << started.status;
  ASSERT_TRUE(started.added_track.has_value());
  set_status(*app, started.status, kStatusInfo);
  engine::FakeStream* stream = devices->last_stream(engine::DeviceDirection::Input);
  ASSERT_NE(stream, nullptr);
  const std::vector<float> samples(40000, 0.25f);
  stream->pump_input(samples);

  FrameContext frame;
  for (;;) {
    ASSERT_EQ(engine::recorder_writer_pass(*writer, false), engine::WriterPass::Wrote);
    const bool failed = app->audio.engine.recording->write_failed();
    frame_steps_before_panels(*app, frame);
    if (failed) {
      break;
    }
    ASSERT_TRUE(app->audio.engine.recording.has_value()) << "every write so far succeeded";
    EXPECT_EQ(app->jobs.status_text, "Recording from Microphone to disk (.sf32)...");
  }
  // The frame after the failed write: no longer recording, and once the
  // take is finished, says why.
  EXPECT_FALSE(app->audio.engine.recording.has_value());
  run_jobs_and_poll();
  EXPECT_EQ(app->jobs.status_text,
            "Recording stopped (0.36s kept): I/O error: No space left on device (os error 28)");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  // The take is the 70000 bytes that reached the disk: 17500 mono frames.
  const model::Track* t = app->doc.project.find_track(*started.added_track);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->clips.size(), 1u);
  EXPECT_EQ(t->clips[0].length, 17500u);
  EXPECT_EQ(t->clips[0].asset->samples()[17499], 0.25f);
}

// A recording on a disk whose writes wait at `gate` until the test opens it.
class HeldDiskTest : public JobsTest {
 protected:
  /// Starts the recording and pumps 1.8 s into it: half a second reaches the
  /// sink's first write, which waits at the gate; 1.3 s more overfill the
  /// one-second ring. Whether all of that happened.
  bool record_behind_a_held_write() {
    engine::RecorderHooks hooks;
    hooks.open_sink = engine::test_sinks::gated(gate);
    started = start_mic_recording(hooks);
    engine::FakeStream* stream = devices->last_stream(engine::DeviceDirection::Input);
    if (started.is_error || !started.added_track || stream == nullptr) {
      ADD_FAILURE() << "the recording did not start: " << started.status;
      return false;
    }
    const std::vector<float> tenth(4800, 0.25f);
    for (int i = 0; i < 5; ++i) {
      stream->pump_input(tenth);
    }
    if (!gate->wait_for_a_held_write()) {
      ADD_FAILURE() << "the writer never wrote";
      return false;
    }
    for (int i = 0; i < 13; ++i) {
      stream->pump_input(tenth);
    }
    return true;
  }

  std::shared_ptr<engine::test_sinks::WriteGate> gate =
      std::make_shared<engine::test_sinks::WriteGate>(std::chrono::seconds(5));
  engine::RecordStartReport started;
};

TEST_F(HeldDiskTest, StopReturnsWhileTheDiskStillWritesAndTheTakeComesWhenItIsDone) {
  // On a disk slower than the stream, Stop froze the window for seconds: it
  // waited for the writer to drain a full ring through the disk. And the
  // frames the full ring dropped were lost without a word. Now Stop returns
  // at once, the take is finished by a job, and the toast says what the
  // disk cost.
  ASSERT_TRUE(record_behind_a_held_write());
  const std::shared_ptr<engine::RecordingShared> shared = app->audio.engine.recording->shared;
  const std::uint64_t dropped = shared->dropped_frames.load();
  ASSERT_GT(dropped, 0u);
  const std::size_t undo = app->doc.project.undo_stack.size();

  finish_recording(*app);
  EXPECT_EQ(gate->done(), 0) << "the stop waited for the disk";
  EXPECT_FALSE(app->audio.engine.recording.has_value());
  EXPECT_EQ(app->jobs.status_text, "Finishing the recording...");
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
  FrameContext frame;
  frame_steps_before_panels(*app, frame);
  EXPECT_EQ(app->jobs.status_text, "Finishing the recording...");

  gate->open();
  run_jobs_and_poll();
  EXPECT_FALSE(gate->gave_way());
  EXPECT_TRUE(app_ready_to_end(*app));
  const model::Track* t = app->doc.project.find_track(*started.added_track);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->clips.size(), 1u);
  EXPECT_EQ(t->clips[0].length, 18u * 4800u) << "as long as the recording";
  EXPECT_EQ(app->doc.project.undo_stack.size(), undo + 1) << "one undoable edit";
  EXPECT_EQ(app->jobs.status_text,
            fmt::format("Recording finished (1.80s), but {:.2f}s of audio was lost because the "
                        "disk could not keep up; silence stands in its place.",
                        static_cast<double>(dropped) / 48000.0));
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
}

TEST_F(JobsTest, TheToastTellsEveryLossAndKeepsASecondTakesStatus) {
  struct Case {
    std::string what;
    std::uint64_t dropped_frames;
    std::optional<core::CoreError> write_error;
    bool second_take_records;
    std::string status;
    std::uint8_t kind;
  };
  const std::string lost_tail =
      "of audio was lost because the disk could not keep up; silence stands in its place.";
  const std::vector<Case> cases = {
      {"a loss too short for two decimals", 48, std::nullopt, false,
       "Recording finished (1.00s), but 0.01s " + lost_tail, kStatusError},
      {"a failed write after drops", 24000, core::CoreError::io("disk full"), false,
       "Recording stopped (1.00s kept): I/O error: disk full; before that, 0.50s " + lost_tail,
       kStatusError},
      {"a second take already records", 0, std::nullopt, true,
       "Recording finished (1.00s). · Recording from Microphone to disk (.sf32)...", kStatusInfo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.second_take_records) {
      app->audio.engine.recording.emplace();
    }
    const std::uint64_t id = model::add_default_track(app->doc.project, "Mic 1");
    engine::RecordingResult take = take_of(id, 0, 48000);
    take.dropped_frames = c.dropped_frames;
    take.input_rate = 48000;
    take.write_error = c.write_error;
    place_finished_take(*app, std::move(take));
    EXPECT_EQ(app->jobs.status_text, c.status);
    EXPECT_EQ(app->jobs.status_kind, c.kind);
    app->audio.engine.recording.reset();
  }
}

TEST_F(JobsTest, AFinishThatThrowsEndsWithAnErrorInsteadOfHoldingTheQuit) {
  // A throw once escaped the finish job: the quit waited for it for ever.
  // One that is no exception still escapes the finish's own catch; the job
  // then ends as a failed background job.
  class ThrowingSink final : public model::ByteSink {
   public:
    explicit ThrowingSink(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
    core::CoreResult<void> write_all(std::span<const std::byte>) override {
      thrower_();
      return {};
    }

   private:
    std::function<void()> thrower_;
  };
  struct Case {
    const char* what;
    std::function<void()> thrower;
    const char* status;
  };
  const std::vector<Case> cases{
      {"an exception", [] { throw std::runtime_error("device gone"); },
       "Recording stop error: device gone"},
      {"an int", [] { throw 42; },
       "Recording stop error: a background job failed: it threw something that is not an "
       "exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::RecorderHooks hooks;
    hooks.open_sink =
        [&c](const model::CacheFile&) -> core::CoreResult<std::unique_ptr<model::ByteSink>> {
      return std::make_unique<ThrowingSink>(c.thrower);
    };
    const engine::RecordStartReport started = start_mic_recording(hooks);
    ASSERT_FALSE(started.is_error) << started.status;
    // Less than the sink's buffer: its one write is the final flush.
    devices->last_stream(engine::DeviceDirection::Input)
        ->pump_input(std::vector<float>(4800, 0.25f));
    finish_recording(*app);
    run_jobs_and_poll();
    EXPECT_EQ(app->jobs.status_text, c.status);
    EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
    EXPECT_TRUE(app_ready_to_end(*app));
    EXPECT_EQ(test::count_sf32(), 0u) << "the take's file is gone";
  }
}

TEST_F(JobsTest, ATakeStillFinishingWhenTheProjectIsReplacedGoesWithTheOldOne) {
  const engine::RecordStartReport started = start_mic_recording();
  ASSERT_FALSE(started.is_error) << started.status;
  devices->last_stream(engine::DeviceDirection::Input)->pump_input(std::vector<float>(4800, 0.25f));
  finish_recording(*app);
  new_project(*app);
  run_jobs_and_poll();
  EXPECT_TRUE(app->doc.project.tracks.empty()) << "the new project gets no take";
  EXPECT_EQ(test::count_sf32(), 0u) << "the take's file is gone";
  EXPECT_EQ(app->jobs.status_text, "Created new project.");
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
}

TEST_F(HeldDiskTest, ATakeGivenUpStopsWritingAtOnce) {
  // A project replaced while a slow disk still had the ring to take: the
  // writer wrote all of it (and the silence of every dropped frame) before
  // the file it went to was deleted.
  ASSERT_TRUE(record_behind_a_held_write());
  new_project(*app);
  gate->open();
  run_jobs_and_poll();
  EXPECT_FALSE(gate->gave_way());
  EXPECT_EQ(gate->done(), 1) << "only the write under way when the take was given up";
  EXPECT_EQ(test::count_sf32(), 0u) << "the take's file is gone";
  EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
}

TEST_F(HeldDiskTest, ATakeThrownAwayByAQuitOrAReplacedProjectStopsWritingAtOnce) {
  // Only a take still recording when New or Open came was given up: a quit
  // waited for the ring to drain through the disk (the window stayed on
  // screen, undrawn, for seconds), and so did New or Open while the take
  // was being finished.
  const auto open_project = [](App& a) {
    ProjectLoaded loaded;
    loaded.result = std::make_unique<model::Timeline>(model::new_project());
    apply_app_message(a, std::move(loaded));
  };
  struct Case {
    std::string what;
    bool stopped_first;  // the take is in its finish when the action comes
    std::function<void(App&)> action;
  };
  const std::vector<Case> cases = {
      {"a quit while recording", false, [](App& a) { EXPECT_FALSE(app_ready_to_end(a)); }},
      {"a quit while finishing", true, [](App& a) { EXPECT_FALSE(app_ready_to_end(a)); }},
      {"a new project while finishing", true, [](App& a) { new_project(a); }},
      {"a project opened while finishing", true, open_project},
      {"a project opened while recording", false, open_project},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gate = std::make_shared<engine::test_sinks::WriteGate>(std::chrono::seconds(5));
    ASSERT_TRUE(record_behind_a_held_write());
    if (c.stopped_first) {
      finish_recording(*app);
    }
    c.action(*app);
    gate->open();
    run_jobs_and_poll();
    EXPECT_FALSE(gate->gave_way());
    EXPECT_EQ(gate->done(), 1) << "only the write under way when the take was thrown away";
    EXPECT_EQ(test::count_sf32(), 0u) << "the take's file is gone";
    EXPECT_TRUE(app_ready_to_end(*app));
  }
}

TEST_F(JobsTest, TwoBrowserOpeningsRunOneScan) {
  open_au_browser(*app, true, 7);
  open_au_browser(*app, false, 0);
  ASSERT_TRUE(std::holds_alternative<AudioUnitBrowserModal>(app->overlay.modal));
  EXPECT_FALSE(std::get<AudioUnitBrowserModal>(app->overlay.modal).target.on_track);
  EXPECT_EQ(jobs.queued.size(), 1u);
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
  EXPECT_TRUE(app->audio.au_scan_in_flight);
  EXPECT_EQ(app->jobs.status_text, "Scanning installed macOS Audio Units...");
  run_jobs_and_poll();
  EXPECT_FALSE(app->audio.au_scan_in_flight);
  ASSERT_TRUE(app->audio.plugin_list.has_value());
  EXPECT_THAT(app->jobs.status_text,
              ::testing::MatchesRegex(
                  "Found 0 Audio Units \\(0 3rd-party \\+ 0 Apple Studio\\) in [0-9]+ms"));
  // Later openings see the catalogue; a rescan still runs.
  open_au_browser(*app, true, 7);
  EXPECT_TRUE(jobs.queued.empty());
  spawn_au_scan(*app);
  EXPECT_EQ(jobs.queued.size(), 1u);
  EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
