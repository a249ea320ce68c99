// The learned-noise plot: which bin each of the 64 points reads, where a
// level sits, and what is painted for short and broken profiles.

#include <gtest/gtest.h>

#include <cmath>

#include "ui/fx/noise_profile_plot.hpp"
#include "ui/toolkit/painter.hpp"

namespace vorlane::ui::fx {
namespace {

using toolkit::PaintKind;

// A 300 x 40 plot: inner area x 16..304, y 25..55 (baseline 55).
const ImRect kPlot(ImVec2(10.0f, 20.0f), ImVec2(310.0f, 60.0f));
const toolkit::ThemePalette kLight = toolkit::theme_palette(false);

dsp::NoiseProfile profile(std::uint64_t fft_size, std::vector<float> bins) {
  return dsp::NoiseProfile{
      .fft_size = fft_size, .sample_rate = 48000, .bin_floor = std::move(bins)};
}

TEST(NoiseProfilePlot, ThreeBinsOrFewerDrawOnlyTheFrame) {
  for (std::size_t n : {0u, 1u, 3u}) {
    toolkit::RecordingPainter p;
    paint_noise_profile_plot(p, kLight, profile(2048, std::vector<float>(n, 1.0f)), kPlot);
    ASSERT_EQ(p.calls().size(), 2u) << n;
    EXPECT_EQ(p.calls()[0].kind, PaintKind::RectFilled);
    EXPECT_EQ(p.calls()[0].color, kLight.bg);
    EXPECT_EQ(p.calls()[0].rounding, 5.0f);
    EXPECT_EQ(p.calls()[1].kind, PaintKind::Rect);
    EXPECT_EQ(p.calls()[1].color, kLight.border);
  }
}

TEST(NoiseProfilePlot, FourBinsSpreadOverTheSixtyFourPointsLogarithmically) {
  for (std::size_t i = 0; i < kNoisePlotPoints; ++i) {
    const std::size_t want = i <= 31 ? 0 : i <= 49 ? 1 : i <= 62 ? 2 : 3;
    EXPECT_EQ(noise_plot_bin(i, 4), want) << i;
  }
  // The four values show up in those steps.
  const auto points = noise_plot_points(profile(2048, {0.512f, 0.0512f, 5.12f, 0.0f}), kPlot);
  ASSERT_TRUE(points);
  EXPECT_FLOAT_EQ((*points)[0].y, 40.0f);   // 0.512: -60 dB, half height
  EXPECT_FLOAT_EQ((*points)[40].y, 47.5f);  // 0.0512: -80 dB
  EXPECT_FLOAT_EQ((*points)[55].y, 32.5f);  // 5.12: -40 dB
  EXPECT_FLOAT_EQ((*points)[63].y, 55.0f);  // silence on the baseline
  EXPECT_FLOAT_EQ((*points)[0].x, 16.0f);
  EXPECT_FLOAT_EQ((*points)[63].x, 304.0f);
}

TEST(NoiseProfilePlot, LevelsBetweenBaselineAndTop) {
  struct Case {
    float bin;
    float want_y;
  };
  const Case cases[] = {
      {0.512f, 40.0f},                    // m = 0.001: 20·log10 + 100 = 40, half of 80
      {-0.512f, 40.0f},                   // magnitudes
      {1e-6f, 55.0f},                     // at or below 1e-6 after scaling: the baseline
      {0.0f, 55.0f},    {512.0f, 25.0f},  // m = 1: 100 dB, clamped to the top
  };
  for (const Case& c : cases) {
    const auto points = noise_plot_points(profile(2048, std::vector<float>(8, c.bin)), kPlot);
    ASSERT_TRUE(points);
    for (const ImVec2& pt : *points) {
      EXPECT_FLOAT_EQ(pt.y, c.want_y) << c.bin;
    }
  }
}

TEST(NoiseProfilePlot, AnFftSizeOfZeroGivesFinitePointsOnTheBaseline) {
  toolkit::RecordingPainter p;
  paint_noise_profile_plot(p, kLight, profile(0, {0.0f, 0.5f, 1.0f, 2.0f, 0.0f}), kPlot);
  const auto lines = p.of_kind(PaintKind::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]->points.size(), kNoisePlotPoints);
  for (const ImVec2& pt : lines[0]->points) {
    EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
    EXPECT_EQ(pt.y, 55.0f);
  }
}

TEST(NoiseProfilePlot, FillUnderTheLineThenTheLine) {
  toolkit::RecordingPainter p;
  paint_noise_profile_plot(p, kLight, profile(2048, std::vector<float>(1025, 0.512f)), kPlot);
  const auto fills = p.of_kind(PaintKind::PolygonFilled);
  ASSERT_EQ(fills.size(), 63u);
  EXPECT_EQ(fills[0]->color, toolkit::with_alpha(kLight.text_dim, 28));
  EXPECT_EQ(fills[0]->points[2].y, 55.0f);  // down to the baseline
  const auto lines = p.of_kind(PaintKind::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->color, kLight.text_dim);
  EXPECT_EQ(lines[0]->thickness, 1.3f);
  EXPECT_FALSE(lines[0]->closed);
  EXPECT_EQ(p.calls().back().kind, PaintKind::Polyline);
}

}  // namespace
}  // namespace vorlane::ui::fx
