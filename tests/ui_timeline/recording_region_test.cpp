#include "ui/timeline/recording_region.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

}  // namespace
}  // namespace vorlane::ui::timeline
