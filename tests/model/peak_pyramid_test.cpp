#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "model/peak_pyramid.hpp"

namespace vorlane::model {
using core::CoreError;
using core::CoreResult;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(PeakPyramid, EmptyAndPartialFrameHaveNoLevels) {
  EXPECT_TRUE(build_peak_pyramid({}, 2).empty());
  const std::vector<float> one{0.5f};
  EXPECT_TRUE(build_peak_pyramid(one, 2).empty());
}

TEST(PeakPyramid, OneSilentFrameGivesFiveLevels) {
  const std::vector<float> s{0.0f, 0.0f};
  const PeakPyramid p = build_peak_pyramid(s, 2);
  ASSERT_EQ(p.levels.size(), 5u);
  const std::uint64_t fpb[] = {64, 256, 1024, 4096, 16384};
  for (std::size_t l = 0; l < 5; ++l) {
    EXPECT_EQ(p.levels[l].frames_per_bin, fpb[l]);
    ASSERT_EQ(p.levels[l].channels.size(), 2u);
    for (const auto& ch : p.levels[l].channels) {
      ASSERT_EQ(ch.size(), 1u);
      EXPECT_EQ(ch[0], (PeakBin{0, 0, 0}));
    }
  }
}

TEST(PeakPyramid, SixtyFiveFramesAndCoarserRms) {
  std::vector<float> s(65, 0.5f);
  s[64] = -1.0f;
  const PeakPyramid p = build_peak_pyramid(s, 1);
  ASSERT_EQ(p.levels[0].channels[0].size(), 2u);
  EXPECT_EQ(p.levels[0].channels[0][0], (PeakBin{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(p.levels[0].channels[0][1], (PeakBin{-1.0f, -1.0f, 1.0f}));
  ASSERT_EQ(p.levels[1].channels[0].size(), 1u);
  const PeakBin b = p.levels[1].channels[0][0];
  EXPECT_EQ(b.min, -1.0f);
  EXPECT_EQ(b.max, 0.5f);
  EXPECT_FLOAT_EQ(b.rms, std::sqrt((0.25f + 1.0f) / 2.0f));
}

TEST(PeakPyramid, NonFiniteRules) {
  std::vector<float> s(128, 0.25f);
  for (int i = 0; i < 64; ++i) {
    s[i] = NAN;
  }
  s[100] = kInf;
  const PeakPyramid p = build_peak_pyramid(s, 1);
  const PeakBin nan_bin = p.levels[0].channels[0][0];
  EXPECT_EQ(nan_bin.min, 0.0f);
  EXPECT_EQ(nan_bin.max, 0.0f);
  EXPECT_TRUE(std::isnan(nan_bin.rms));
  const PeakBin inf_bin = p.levels[0].channels[0][1];
  EXPECT_EQ(inf_bin.min, 0.25f);
  EXPECT_EQ(inf_bin.max, 0.0f);  // +inf stored as 0
  EXPECT_EQ(inf_bin.rms, kInf);
  // Coarser levels build on the stored values (0 for the non-finite ones).
  EXPECT_EQ(p.levels[1].channels[0][0].min, 0.0f);
  EXPECT_EQ(p.levels[1].channels[0][0].max, 0.0f);
  EXPECT_TRUE(std::isnan(p.levels[1].channels[0][0].rms));
}

TEST(PeakPyramid, BinCountsAndThreadIndependence) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (std::uint16_t ch : {1, 2, 3}) {
    const std::size_t frames = 16384 * 3 + 1000;
    std::vector<float> s(frames * ch);
    for (float& x : s) {
      x = d(rng);
    }
    PeakPyramid one;
    {
      tbb::global_control gc(tbb::global_control::max_allowed_parallelism, 1);
      one = build_peak_pyramid(s, ch);
    }
    const PeakPyramid many = build_peak_pyramid(s, ch);
    EXPECT_EQ(one, many);
    std::size_t n = (frames + 63) / 64;
    for (const PeakLevel& l : many.levels) {
      ASSERT_EQ(l.channels.size(), ch);
      EXPECT_EQ(l.channels[ch - 1].size(), n);
      n = (n + 3) / 4;
    }
    // Channel c of frame f is read from its own lane.
    EXPECT_EQ(many.levels[0].channels[ch - 1][0].max, [&] {
      float m = -kInf;
      for (std::size_t f = 0; f < 64; ++f) {
        m = std::max(m, s[f * ch + ch - 1]);
      }
      return m;
    }());
  }
}

class NullSink final : public ByteSink {
 public:
  explicit NullSink(std::size_t* count = nullptr) : count_(count) {}
  std::size_t* count_;
  bool fail = false;
  CoreResult<void> write_all(std::span<const std::byte> b) override {
    if (fail) {
      return std::unexpected(CoreError::io("disk full"));
    }
    if (count_ != nullptr) {
      *count_ += b.size();
    }
    return {};
  }
};

TEST(RecordingSink, PartialFramesAreDropped) {
  std::size_t bytes = 0;
  RecordingSink sink(2, std::make_unique<NullSink>(&bytes));
  const std::vector<float> five{1, 2, 3, 4, 5};
  ASSERT_TRUE(write_recording_block(sink, five).has_value());
  EXPECT_EQ(sink.frames_written(), 2u);
  ASSERT_TRUE(write_recording_block(sink, std::span(five).first(1)).has_value());
  EXPECT_EQ(sink.frames_written(), 2u);
  ASSERT_TRUE(sink.finish().has_value());
  EXPECT_EQ(bytes, 16u);
}

TEST(RecordingSink, BinCompletesAfterSixtyFourFramesInAnyBlocking) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> s(2 * 1000);
  for (float& x : s) {
    x = d(rng);
  }
  const PeakPyramid batch = build_peak_pyramid(s, 2);
  for (std::size_t block : {1u, 7u, 64u, 500u}) {
    RecordingSink sink(2, std::make_unique<NullSink>());
    std::size_t f = 0;
    while (f < 64) {
      const std::size_t n = std::min(block, 64 - f);
      ASSERT_TRUE(write_recording_block(sink, std::span(s).subspan(2 * f, 2 * n)).has_value());
      f += n;
    }
    const auto bins = sink.live_bins();
    ASSERT_EQ(bins[0].size(), 1u) << block;
    ASSERT_EQ(bins[1].size(), 1u);
    EXPECT_EQ(sink.pending_frames(), 0u);
    const auto r = sink.running(1);
    EXPECT_EQ(r.min, kInf);
    EXPECT_EQ(r.max, -kInf);
    EXPECT_EQ(r.sum_sq, 0.0f);
    // The rest streamed: every complete bin equals the batch build.
    ASSERT_TRUE(write_recording_block(sink, std::span(s).subspan(128)).has_value());
    const auto all = sink.live_bins();
    ASSERT_EQ(all[0].size(), 1000u / 64);
    for (std::size_t c = 0; c < 2; ++c) {
      for (std::size_t i = 0; i < all[c].size(); ++i) {
        EXPECT_EQ(all[c][i], batch.levels[0].channels[c][i]);
      }
    }
  }
}

TEST(RecordingSink, WriteFailureChangesNothing) {
  auto owned = std::make_unique<NullSink>();
  owned->fail = true;
  RecordingSink sink(1, std::move(owned));
  std::vector<float> big(70000, 0.5f);  // more than the write buffer holds
  auto r = write_recording_block(sink, big);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(sink.frames_written(), 0u);
  EXPECT_TRUE(sink.live_bins()[0].empty());
  EXPECT_EQ(sink.pending_frames(), 0u);
}

}  // namespace
}  // namespace vorlane::model
