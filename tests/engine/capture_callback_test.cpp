// The capture callback as a plain function over its state: what reaches the
// capture ring, whole frames only, and the input peak.

#include "engine/capture_callback.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/realtime_guard.hpp"

namespace vorlane::engine {
namespace {

struct Harness {
  CaptureCallbackState state;
  RingConsumer<float> consumer;
  RingConsumer<DroppedRun> runs;

  Harness(RecordingChannels choice, std::uint16_t device_channels, std::uint64_t capacity,
          std::uint64_t run_capacity = kDroppedRunCapacity) {
    auto [p, c] = ring_new<float>(capacity);
    state.producer = std::move(p);
    consumer = std::move(c);
    auto [rp, rc] = ring_new<DroppedRun>(run_capacity);
    state.runs = std::move(rp);
    runs = std::move(rc);
    state.choice = choice;
    state.pick = pick_recording_channels(choice, device_channels);
    state.shared = std::make_shared<RecordingShared>();
  }
  std::vector<float> drain() {
    std::vector<float> out;
    while (auto s = ring_pop(consumer)) {
      out.push_back(*s);
    }
    return out;
  }
  float peak() const { return state.shared->input_peak.load(); }
  // The runs told so far, as (position, frames) pairs.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> told_runs() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    while (auto r = ring_pop(runs)) {
      out.emplace_back(r->position, r->frames);
    }
    return out;
  }
  std::uint64_t dropped() const { return state.shared->dropped_frames.load(); }
};

// Four-channel frames whose sample values name frame and channel: 10 f + c.
std::vector<float> four_channel_frames(std::size_t frames) {
  std::vector<float> v;
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t c = 0; c < 4; ++c) {
      v.push_back(static_cast<float>(10 * f + c));
    }
  }
  return v;
}

TEST(CaptureCallback, PushesTheChosenChannelsOfEveryFrameInOrder) {
  using RC = RecordingChannels;
  struct Case {
    RC choice;
    std::vector<float> want;  // from two four-channel frames 0..3 and 10..13
  };
  const std::vector<Case> cases = {
      {RC::automatic(), {0, 1, 10, 11}}, {RC::mono(3), {3, 13}},        {RC::mono(9), {3, 13}},
      {RC::pair(1), {1, 2, 11, 12}},     {RC::pair(3), {3, 3, 13, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.choice.kind) << " " << c.choice.channel);
    Harness h(c.choice, 4, 64);
    const auto buf = four_channel_frames(2);
    capture_data_callback(h.state, buf);
    EXPECT_EQ(h.drain(), c.want);
    EXPECT_EQ(h.peak(), c.want.back());
  }
}

TEST(CaptureCallback, ReadsOnlyWholeFramesOfTheBuffer) {
  // A choice kept from a bigger device: the callback reads channel 1 of a
  // two-channel buffer and never past its end (the sanitizer watches).
  Harness h(RecordingChannels::mono(5), 2, 64);
  const std::vector<float> buf = {0.1f, 0.2f, 0.3f, 0.4f, 0.9f};  // 2 frames + a partial one
  capture_data_callback(h.state, std::span<const float>(buf));
  EXPECT_EQ(h.drain(), (std::vector<float>{0.2f, 0.4f}));
  EXPECT_FLOAT_EQ(h.peak(), 0.4f);  // the partial frame's 0.9 is not looked at

  // A buffer without a whole frame pushes nothing and replaces the peak by 0.
  capture_data_callback(h.state, std::span<const float>(buf.data(), 1));
  EXPECT_TRUE(h.drain().empty());
  EXPECT_EQ(h.peak(), 0.0f);
}

TEST(CaptureCallback, PeakIsTheLargestMagnitudeOfTheLatestCallNaNIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Harness h(RecordingChannels::automatic(), 2, 64);
  capture_data_callback(h.state, std::vector<float>{0.25f, -0.75f, 0.5f, 0.1f});
  EXPECT_EQ(h.peak(), 0.75f);
  capture_data_callback(h.state, std::vector<float>{nan, 0.125f, -0.0625f, nan});
  EXPECT_EQ(h.peak(), 0.125f);  // replaced, not held; NaN leaves it alone
  const auto got = h.drain();
  ASSERT_EQ(got.size(), 8u);
  EXPECT_TRUE(std::isnan(got[4]));  // NaN samples are still recorded
}

TEST(CaptureCallback, ANearlyFullRingTakesOnlyWholeFrames) {
  // Capacity 5 for stereo frames: two frames fit, the third finds one free
  // slot and is dropped whole instead of being split.
  Harness h(RecordingChannels::automatic(), 2, 5);
  capture_data_callback(h.state, std::vector<float>{1, 2, 3, 4, 5, 6});
  EXPECT_EQ(h.state.dropped_frames, 1u);
  EXPECT_EQ(ring_queued(h.consumer), 4u);
  // One slot free: the next frame is dropped too, not split.
  capture_data_callback(h.state, std::vector<float>{7, 8});
  EXPECT_EQ(h.state.dropped_frames, 2u);
  EXPECT_EQ(ring_queued(h.consumer), 4u);
  // The writer takes one sample: one frame fits again, the next one not.
  ASSERT_EQ(ring_pop(h.consumer), 1.0f);
  capture_data_callback(h.state, std::vector<float>{9, 10, 11, 12});
  EXPECT_EQ(h.state.dropped_frames, 3u);
  EXPECT_EQ(h.drain(), (std::vector<float>{2, 3, 4, 9, 10}));
  // The peak counts every recorded sample, pushed or not.
  EXPECT_EQ(h.peak(), 12.0f);
  // The writer learns where the dropped frames belong: two frames after the
  // second pushed one, told before the frame that followed them. The third
  // drop goes on at the end and is only counted.
  using Run = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(h.told_runs(), (std::vector<Run>{{2, 2}}));
  EXPECT_EQ(h.dropped(), 3u);
  capture_data_callback(h.state, std::vector<float>{13, 14, 15, 16});
  EXPECT_EQ(h.told_runs(), (std::vector<Run>{{3, 1}}));
  EXPECT_EQ(h.drain(), (std::vector<float>{13, 14, 15, 16}));
  EXPECT_EQ(h.dropped(), 3u);
}

TEST(CaptureCallback, WithNoRoomToTellARunItKeepsDroppingUntilThereIs) {
  // Room for one run record: a second run cannot be told, so the frames
  // after it are dropped too (and counted into it) until the writer has
  // read the first; no frame is ever pushed behind a run left untold.
  Harness h(RecordingChannels::automatic(), 1, 2, 1);
  using Run = std::pair<std::uint64_t, std::uint64_t>;
  capture_data_callback(h.state, std::vector<float>{1, 2, 3});  // 3 dropped
  ASSERT_EQ(ring_pop(h.consumer), 1.0f);
  capture_data_callback(h.state, std::vector<float>{4, 5});  // run (2, 1) told, 4 pushed, 5 dropped
  ASSERT_EQ(ring_pop(h.consumer), 2.0f);
  capture_data_callback(h.state, std::vector<float>{6, 7});  // no room to tell: both dropped
  EXPECT_EQ(h.drain(), (std::vector<float>{4}));
  EXPECT_EQ(h.dropped(), 4u);
  EXPECT_EQ(h.told_runs(), (std::vector<Run>{{2, 1}}));
  capture_data_callback(h.state, std::vector<float>{8});
  EXPECT_EQ(h.told_runs(), (std::vector<Run>{{3, 3}}));
  EXPECT_EQ(h.drain(), (std::vector<float>{8}));
  EXPECT_EQ(h.dropped(), 4u);
}

TEST(CaptureCallback, ErrorsArePostedForTheUiThreadWhichLogsThemOnTheRecorderTarget) {
  RecordingShared shared;
  capture_error_callback(shared, "first");
  log_posted_capture_error(shared);  // makes the logger
  auto logger = spdlog::get(std::string(kRecorderLogTarget));
  ASSERT_NE(logger, nullptr);
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4);
  sink->set_pattern("%n|%l|%v");
  logger->sinks().push_back(sink);
  {
    // The device's audio thread: no allocation, no log (the guard fails the
    // test on either).
    const core::RealtimeGuard guard("device audio thread");
    capture_error_callback(shared, "device unplugged");
  }
  EXPECT_TRUE(sink->last_formatted().empty());
  log_posted_capture_error(shared);  // the UI thread
  log_posted_capture_error(shared);  // taken: once only
  const auto lines = sink->last_formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find_last_not_of("\r\n") + 1),
            "vorlane_engine::recorder|error|CoreAudio input stream error: device unplugged");
  logger->sinks().pop_back();
}

}  // namespace
}  // namespace vorlane::engine
