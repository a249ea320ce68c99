#include "ui/timeline/recording_region.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/active_recording.hpp"

namespace vorlane::ui::timeline {
namespace {

TEST(RecordingRegion, ColumnCountWithinOneTo1500) {
  for (const auto& [w, n] : {std::pair{0.4f, 1u}, {0.0f, 1u}, {300.0f, 300u}, {9000.0f, 1500u}}) {
    EXPECT_EQ(recording_column_count(w), n) << w;
  }
}

TEST(RecordingRegion, BinsAggregatePerColumn) {
  const std::vector<model::PeakBin> bins = {
      {-0.1f, 0.2f, 0.1f}, {-0.5f, 0.1f, 0.3f}, {-0.2f, 0.9f, 0.5f}, {-0.3f, 0.4f, 0.2f}};
  std::vector<PeakColumn> out;
  // Two columns over 256 frames of 64-frame bins: two bins each.
  aggregate_recording_bins(bins, 64.0, 0, 256, 2, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].min, -0.5f);
  EXPECT_EQ(out[0].max, 0.2f);
  EXPECT_FLOAT_EQ(out[0].rms, std::sqrt((0.01f + 0.09f) / 2.0f));
  EXPECT_EQ(out[1].min, -0.3f);
  EXPECT_EQ(out[1].max, 0.9f);
  // More columns than bins: each column still takes at least one bin.
  aggregate_recording_bins(bins, 64.0, 0, 256, 8, out);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[1], (PeakColumn{-0.1f, 0.2f, 0.1f}));
  EXPECT_EQ(out[2], (PeakColumn{-0.5f, 0.1f, 0.3f}));
  // Columns past the last bin are zero; so is everything with no bins.
  aggregate_recording_bins(bins, 64.0, 200, 400, 4, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], (PeakColumn{-0.3f, 0.4f, 0.2f}));
  EXPECT_EQ(out[3], PeakColumn{});
  aggregate_recording_bins({}, 64.0, 0, 256, 3, out);
  EXPECT_EQ(out, std::vector<PeakColumn>(3));
  // A zero bin size does not divide by zero.
  aggregate_recording_bins(bins, 0.0, 0, 4, 4, out);
  EXPECT_EQ(out.size(), 4u);
}

class NullSink final : public model::ByteSink {
 public:
  core::CoreResult<void> write_all(std::span<const std::byte>) override { return {}; }
};

TEST(RecordingRegion, NoSinkNoColumnsAndAnEmptySinkGivesZeroColumns) {
  engine::ActiveRecording rec;
  std::vector<PeakColumn> out;
  EXPECT_FALSE(live_recording_columns(rec, 0, 256, 4, out));
  rec.shared = std::make_shared<engine::RecordingShared>();
  EXPECT_FALSE(live_recording_columns(rec, 0, 256, 4, out));
  EXPECT_TRUE(out.empty());
  rec.shared->sink = std::make_unique<model::RecordingSink>(1, std::make_unique<NullSink>());
  EXPECT_TRUE(live_recording_columns(rec, 0, 256, 4, out));
  EXPECT_EQ(out, std::vector<PeakColumn>(4));
}

// The writer thread appends blocks while the UI thread builds columns; run
// under ThreadSanitizer this checks the locking of the live bins.
TEST(RecordingRegion, WriterAppendsBinsWhileTheViewReadsThem) {
  engine::ActiveRecording rec;
  rec.shared = std::make_shared<engine::RecordingShared>();
  rec.shared->sink = std::make_unique<model::RecordingSink>(2, std::make_unique<NullSink>());
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<float> block(2 * 512, 0.5f);
    for (int i = 0; i < 200; ++i) {
      std::unique_lock lock(rec.shared->sink_lock);
      if (!model::write_recording_block(*rec.shared->sink, block).has_value()) {
        ADD_FAILURE() << "write failed";
        break;
      }
      rec.shared->recorded_frames.store(rec.shared->sink->frames_written(),
                                        std::memory_order_release);
    }
    done.store(true, std::memory_order_release);
  });
  std::vector<PeakColumn> out;
  int passes = 0;
  while (!done.load(std::memory_order_acquire) || passes == 0) {
    const std::uint64_t n = rec.recorded_frames();
    ASSERT_TRUE(live_recording_columns(rec, 0, std::max<std::uint64_t>(n, 1), 100, out));
    ASSERT_EQ(out.size(), 100u);
    for (const PeakColumn& c : out) {
      // Columns are either recorded (0.5) or not yet covered by a bin.
      EXPECT_TRUE(c == PeakColumn{} || c == (PeakColumn{0.5f, 0.5f, 0.5f}));
    }
    ++passes;
  }
  writer.join();
  ASSERT_TRUE(live_recording_columns(rec, 0, 200 * 512, 100, out));
  EXPECT_EQ(out.back(), (PeakColumn{0.5f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace vorlane::ui::timeline
