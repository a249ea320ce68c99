// The shell's copy of a running recording's live peak bins, which the
// timeline draws the growing waveform from.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "engine/active_recording.hpp"
#include "engine/recorder_writer.hpp"
#include "ui/shell/app/app.hpp"

namespace vorlane::ui::shell::testing {
namespace {

class NullSink final : public model::ByteSink {
 public:
  core::CoreResult<void> write_all(std::span<const std::byte>) override { return {}; }
};

void write_block(engine::ActiveRecording& rec, float value, std::size_t frames) {
  const std::vector<float> block(rec.shared->sink->channels() * frames, value);
  std::unique_lock lock(rec.shared->sink_lock);
  ASSERT_TRUE(model::write_recording_block(*rec.shared->sink, block).has_value());
  rec.shared->recorded_frames.store(rec.shared->sink->frames_written(), std::memory_order_release);
}

TEST(LiveBinsCopy, FollowsTheFirstChannelAndStartsAfreshForANewRecording) {
  LiveBinsCopy copy;
  copy_live_bins(nullptr, copy);
  EXPECT_FALSE(copy.live);
  engine::ActiveRecording rec;
  rec.track_id = 7;
  copy_live_bins(&rec, copy);
  EXPECT_FALSE(copy.live) << "no shared block";
  rec.shared = std::make_shared<engine::RecordingShared>();
  copy_live_bins(&rec, copy);
  EXPECT_FALSE(copy.live) << "no sink";
  rec.shared->sink = std::make_unique<model::RecordingSink>(2, std::make_unique<NullSink>());
  copy_live_bins(&rec, copy);
  EXPECT_TRUE(copy.live) << "an empty peak record is drawn flat";
  EXPECT_TRUE(copy.bins.empty());

  write_block(rec, 0.5f, 640);
  copy_live_bins(&rec, copy);
  const std::vector<std::vector<model::PeakBin>> live = rec.live_bins();
  EXPECT_EQ(copy.bins, live[0]);
  EXPECT_EQ(copy.frames_per_bin, rec.shared->sink->frames_per_bin());
  write_block(rec, 0.25f, 640);
  copy_live_bins(&rec, copy);
  EXPECT_EQ(copy.bins, rec.live_bins()[0]) << "grown by the new bins";

  // The view points into the copy.
  engine::AudioEngine e;
  e.recording.emplace(std::move(rec));
  const toolkit::EngineView v = engine_view_of(e, copy);
  ASSERT_TRUE(v.recording);
  EXPECT_TRUE(v.recording->live);
  EXPECT_EQ(v.recording->live_bins.data(), copy.bins.data());
  EXPECT_EQ(v.recording->live_bins.size(), copy.bins.size());
  EXPECT_FALSE(engine_view_of(e).recording->live) << "the plain view carries no bins";

  // Another recording: the copy starts again.
  engine::ActiveRecording next;
  next.track_id = 8;
  next.shared = std::make_shared<engine::RecordingShared>();
  next.shared->sink = std::make_unique<model::RecordingSink>(1, std::make_unique<NullSink>());
  copy_live_bins(&next, copy);
  EXPECT_TRUE(copy.bins.empty());
  e.recording.reset();
  EXPECT_FALSE(engine_view_of(e, copy).recording);
  EXPECT_FALSE(copy.live);
}

// The writer thread appends blocks while the UI thread copies the bins; run
// under ThreadSanitizer this checks the locking of the live bins.
TEST(LiveBinsCopy, WriterAppendsBinsWhileTheCopyReadsThem) {
  engine::ActiveRecording rec;
  rec.shared = std::make_shared<engine::RecordingShared>();
  rec.shared->sink = std::make_unique<model::RecordingSink>(2, std::make_unique<NullSink>());
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      write_block(rec, 0.5f, 512);
    }
    done.store(true, std::memory_order_release);
  });
  LiveBinsCopy copy;
  int passes = 0;
  while (!done.load(std::memory_order_acquire) || passes == 0) {
    copy_live_bins(&rec, copy);
    ASSERT_TRUE(copy.live);
    for (const model::PeakBin& b : copy.bins) {
      EXPECT_EQ(b, (model::PeakBin{0.5f, 0.5f, 0.5f}));
    }
    ++passes;
  }
  writer.join();
  copy_live_bins(&rec, copy);
  EXPECT_EQ(copy.bins, rec.live_bins()[0]);
}

// A disk that takes its time: once held, its next write waits until the
// test lets it go.
class HeldSink final : public model::ByteSink {
 public:
  core::CoreResult<void> write_all(std::span<const std::byte>) override {
    if (hold.exchange(false)) {
      entered.release();
      released.acquire();
    }
    return {};
  }
  /// How long the test waits for either thread.
  static constexpr std::chrono::seconds kBound{10};
  std::atomic<bool> hold{false};
  std::binary_semaphore entered{0};
  std::binary_semaphore released{0};
};

TEST(LiveBinsCopy, TheCopyDoesNotWaitForADiskWrite) {
  // A write to a slow disk (a USB stick, a network folder) froze every frame
  // of the window until it was done: meters, record head, the Stop button.
  auto held = std::make_unique<HeldSink>();
  HeldSink& disk = *held;
  engine::ActiveRecording rec;
  rec.shared = std::make_shared<engine::RecordingShared>();
  // 64 frames per bin; the sink writes to the disk every 64 mono samples.
  rec.shared->sink = std::make_unique<model::RecordingSink>(1, std::move(held), 64, 64 * 4);
  auto [producer, consumer] = engine::ring_new<float>(4096);
  engine::RecorderWriter writer = engine::make_recorder_writer(
      std::move(consumer), engine::ring_new<engine::DroppedRun>(1).second, rec.shared, 1, 48000,
      48000);
  const std::vector<float> block(192, 0.5f);

  ASSERT_EQ(ring_push_slice(producer, std::span<const float>(block)), block.size());
  ASSERT_EQ(engine::recorder_writer_pass(writer, false), engine::WriterPass::Wrote);
  LiveBinsCopy copy;
  copy_live_bins(&rec, copy);
  ASSERT_EQ(copy.bins.size(), 3u);

  disk.hold = true;
  ASSERT_EQ(ring_push_slice(producer, std::span<const float>(block)), block.size());
  std::thread writer_thread([&] { engine::recorder_writer_pass(writer, false); });
  // The writer is inside the disk write, its block's lock held.
  EXPECT_TRUE(disk.entered.try_acquire_for(HeldSink::kBound)) << "the writer never wrote";
  // Copied on a thread of its own, so that a copy that waits for the write
  // fails here instead of holding the suite: the disk is let go either way.
  std::binary_semaphore copy_done{0};
  std::thread ui_thread([&] {
    copy_live_bins(&rec, copy);
    copy_done.release();
  });
  const bool copied_during_the_write = copy_done.try_acquire_for(HeldSink::kBound);
  EXPECT_TRUE(copied_during_the_write) << "the copy waited for the disk write";
  disk.released.release();
  ui_thread.join();
  writer_thread.join();
  if (copied_during_the_write) {
    EXPECT_TRUE(copy.live);
    EXPECT_EQ(copy.bins.size(), 3u) << "the bins finished before the write";
  }
  copy_live_bins(&rec, copy);
  EXPECT_EQ(copy.bins.size(), 6u);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
