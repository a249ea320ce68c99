/*
 * Tests the timeline waveform pipeline end to end. A sample cache is turned into per-column peaks,
 * read either from raw samples or from the coarsest pyramid level that fits. Those columns are
 * kept in a small cache keyed by view, with stamps for recency, and are then laid out as quads of
 * range and RMS bars. The helpers build assets whose two channels are identical, so channel 0
 * alone decides the results.
 */
#include "ui/timeline/waveform.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <vector>

namespace vorlane::ui::timeline {
namespace {

model::AssetHandle make_asset(std::vector<float> left) {
  auto a = model::write_sample_cache("w", 48000, left, left);
  // EXPECT rather than ASSERT lets the helper return; callers then stop on the null handle with
  // their own ASSERT_TRUE.
  EXPECT_TRUE(a.has_value());
  return a ? *a : nullptr;
}

// Alternates half periods of +1 and -1, so period 100 gives frames 0–49 at 1 and 50–99 at -1. The
// period must be at least 2 because period / 2 is a divisor.
std::vector<float> square_wave(std::size_t frames, std::size_t period) {
  std::vector<float> v(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    v[i] = (i / (period / 2)) % 2 == 0 ? 1.0f : -1.0f;
  }
  return v;
}

TEST(Waveform, ColumnCountIsTheRoundedWidthWithinOneTo2000) {
  // Widths are rounded, then clamped to 1..2000: 1999.6 rounds to 2000, and zero, negative, tiny
  // and NaN widths all give one column.
  for (const auto& [w, n] : {std::pair{1500.0f, 1500u},
                             {5000.0f, 2000u},
                             {0.3f, 1u},
                             {0.0f, 1u},
                             {-4.0f, 1u},
                             {NAN, 1u},
                             {1999.6f, 2000u}}) {
    EXPECT_EQ(waveform_column_count(w), n) << w;
  }
}

TEST(Waveform, LevelChoiceByFramesPerColumn) {
  const auto asset = make_asset(std::vector<float>(100000, 0.5f));
  ASSERT_TRUE(asset);
  const model::PeakPyramid& p = asset->peaks();
  // For 100000 frames the bins grow fourfold per level: 64, 256, 1024, 4096 and 16384 frames.
  ASSERT_EQ(p.levels.size(), 5u);
  // Below 64 frames per column no level fits and columns come from samples. Otherwise the coarsest
  // bin no larger than a column is used, so 255.9 still picks 64.
  EXPECT_EQ(waveform_level(p, 63.9), std::nullopt);
  const auto block = [&](double h) { return p.levels[*waveform_level(p, h)].frames_per_bin; };
  EXPECT_EQ(block(64.0), 64u);
  EXPECT_EQ(block(255.9), 64u);
  EXPECT_EQ(block(300.0), 256u);
  EXPECT_EQ(block(20000.0), 16384u);
  EXPECT_EQ(waveform_level(model::PeakPyramid{}, 20000.0), std::nullopt);
}

TEST(Waveform, ColumnsFromSamplesAndFromThePyramidAgree) {
  // First channel: a ramp of 0..1 over 8192 frames; the second channel is
  // ignored.
  std::vector<float> ramp(8192);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] = static_cast<float>(i) / 8192.0f;
  }
  const auto asset = make_asset(ramp);
  ASSERT_TRUE(asset);
  std::vector<PeakColumn> samples;
  std::vector<PeakColumn> pyramid;
  // At 32 frames per column, column 1 spans frames 32..63, so its min and max are the ramp at
  // those frames.
  build_peak_columns(*asset, 0, 8192, 256, samples);  // 32 frames per column
  // At 128 frames per column, level 0 applies, and column 1 merges 64-frame bins 2 and 3, which
  // span frames 128..255.
  build_peak_columns(*asset, 0, 8192, 64, pyramid);   // 128 frames per column
  ASSERT_EQ(samples.size(), 256u);
  ASSERT_EQ(pyramid.size(), 64u);
  EXPECT_FLOAT_EQ(samples[1].min, 32.0f / 8192.0f);
  EXPECT_FLOAT_EQ(samples[1].max, 63.0f / 8192.0f);
  EXPECT_FLOAT_EQ(pyramid[1].min, 128.0f / 8192.0f);
  EXPECT_FLOAT_EQ(pyramid[1].max, 255.0f / 8192.0f);
  // Two 64-frame bins merged: rms is the root of the mean square.
  const auto& bins = asset->peaks().levels[0].channels[0];
  EXPECT_FLOAT_EQ(pyramid[1].rms,
                  std::sqrt((bins[2].rms * bins[2].rms + bins[3].rms * bins[3].rms) / 2.0f));
}

TEST(Waveform, RangesPastTheEndGiveZeroColumnsWithoutReadingOutside) {
  const auto asset = make_asset(std::vector<float>(1000, 0.5f));
  ASSERT_TRUE(asset);
  std::vector<PeakColumn> cols;
  // Sample path: half the range lies past the last frame.
  build_peak_columns(*asset, 500, 1500, 100, cols);
  ASSERT_EQ(cols.size(), 100u);
  EXPECT_EQ(cols[0], (PeakColumn{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(cols[99], PeakColumn{});
  // Pyramid path far beyond the end, and a huge end frame.
  build_peak_columns(*asset, 0, UINT64_MAX, 3, cols);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0], (PeakColumn{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(cols[2], PeakColumn{});
  build_peak_columns(*asset, 900, 1100, 1, cols);
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0], (PeakColumn{0.5f, 0.5f, 0.5f}));
  // An empty range clears the vector, including columns left by the previous call.
  build_peak_columns(*asset, 10, 10, 5, cols);
  EXPECT_TRUE(cols.empty());
}

TEST(Waveform, CacheHitsKeepTheirEntryAndThe65thViewEvictsTheOldest) {
  const auto asset = make_asset(std::vector<float>(4096, 0.25f));
  ASSERT_TRUE(asset);
  WaveformColumnCache cache;
  std::uint64_t clock = 0;
  // View 0 is used on every "frame", so it is never the oldest.
  for (std::uint64_t view = 1; view <= 64; ++view) {
    track_peaks(cache, clock, *asset, 0, 4096, 10);
    track_peaks(cache, clock, *asset, view, 4096, 10);
  }
  EXPECT_EQ(clock, 128u);
  EXPECT_EQ(cache.size(), 64u);
  const WaveformKey first{asset->id(), 0, 4096, 10};
  const WaveformKey oldest{asset->id(), 1, 4096, 10};
  EXPECT_TRUE(cache.contains(first));
  EXPECT_FALSE(cache.contains(oldest));  // evicted by the 65th distinct view
  EXPECT_TRUE(cache.contains(WaveformKey{asset->id(), 2, 4096, 10}));
  // The 127th call was view 0's last use.
  EXPECT_EQ(cache.at(first).stamp, 127u);
  // This call is a hit, so the size stays at 64.
  const auto& cols = track_peaks(cache, clock, *asset, 0, 4096, 10);
  EXPECT_EQ(cols.size(), 10u);
  EXPECT_EQ(cache.size(), 64u);
}

std::uint32_t rgba(int r, int g, int b, int a) {
  return IM_COL32(r, g, b, a);
}

TEST(WaveformMesh, QuadLayoutAndColours) {
  Mesh m;
  // Arguments are x0, y0, x1, y1 and colour. Vertices run (x0,y0), (x1,y0), (x1,y1), (x0,y1), so
  // vertex 5 is (7,6). Indices form two triangles offset by the quad's first vertex.
  push_mesh_quad(m, 1, 2, 3, 4, 7);
  push_mesh_quad(m, 5, 6, 7, 8, 9);
  ASSERT_EQ(m.vertices.size(), 8u);
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(m.vertices[5].x, 7.0f);
  EXPECT_EQ(m.vertices[5].y, 6.0f);
  EXPECT_EQ(m.vertices[5].col, 9u);

  // Dark theme, track colour (250, 100, 0): range bars are that colour at
  // alpha 145 (premultiplied (142, 57, 0, 145), handed over straight), RMS
  // bars (255, 145, 45).
  const WaveformColours dark = waveform_colours(250, 100, 0, true);
  EXPECT_EQ(dark.range, rgba(250, 100, 0, 145));
  EXPECT_EQ(dark.rms, rgba(255, 145, 45, 255));
  const WaveformColours light = waveform_colours(250, 100, 0, false);
  EXPECT_EQ(light.range, rgba(250, 100, 0, 135));
  EXPECT_EQ(light.rms, rgba(195, 78, 0, 255));
}

TEST(WaveformMesh, SilenceDrawsFlatRangeBarsAndFullScaleFills92Percent) {
  Mesh m;
  const std::vector<PeakColumn> silent(4, PeakColumn{});
  // Four columns across 40 pixels make 10-pixel bars. With zero RMS only range bars are emitted,
  // one pixel tall at the vertical centre.
  build_waveform_mesh(m, true, 0, 0, 40, 100, silent, 10, 20, 30);
  ASSERT_EQ(m.vertices.size(), 16u);  // range bars only, no RMS bars
  EXPECT_FLOAT_EQ(m.vertices[0].y, 50.0f);
  EXPECT_FLOAT_EQ(m.vertices[2].y, 51.0f);
  EXPECT_FLOAT_EQ(m.vertices[0].x, 0.0f);
  EXPECT_FLOAT_EQ(m.vertices[1].x, 10.0f);

  const std::vector<PeakColumn> full(4, PeakColumn{-1.0f, 1.0f, 1.0f});
  // Full scale spans 92% of the 100-pixel height, 4..96. The RMS colour adds 45 per channel to the
  // track colour (10,20,30), as in the dark palette above.
  build_waveform_mesh(m, true, 0, 0, 40, 100, full, 10, 20, 30);
  ASSERT_EQ(m.vertices.size(), 32u);
  EXPECT_FLOAT_EQ(m.vertices[0].y, 4.0f);   // range top
  EXPECT_FLOAT_EQ(m.vertices[2].y, 96.0f);  // range bottom
  EXPECT_FLOAT_EQ(m.vertices[16].y, 4.0f);  // RMS over the same height
  EXPECT_FLOAT_EQ(m.vertices[18].y, 96.0f);
  EXPECT_EQ(m.vertices[16].col, rgba(55, 65, 75, 255));

  // Too small an area leaves the mesh empty, even though it held the previous build.
  build_waveform_mesh(m, true, 0, 0, 40, 2, full, 10, 20, 30);  // 2 high
  EXPECT_TRUE(m.empty());
  build_waveform_mesh(m, true, 0, 0, 1, 100, full, 10, 20, 30);  // 1 wide
  EXPECT_TRUE(m.empty());
}

TEST(WaveformMesh, SquareWaveColumnsFromAnAsset) {
  const auto asset = make_asset(square_wave(48000, 100));
  ASSERT_TRUE(asset);
  std::vector<PeakColumn> cols;
  // Each 480-frame column spans several half periods, so it holds both +1 and -1, and the RMS of
  // ±1 is 1.
  build_peak_columns(*asset, 0, 48000, 100, cols);
  ASSERT_EQ(cols.size(), 100u);
  for (const PeakColumn& c : cols) {
    EXPECT_EQ(c.min, -1.0f);
    EXPECT_EQ(c.max, 1.0f);
    EXPECT_FLOAT_EQ(c.rms, 1.0f);
  }
}

}  // namespace
}  // namespace vorlane::ui::timeline
