// Spectrogram tiles: keys, the request / job / intake cycle over a fake
// texture store with the jobs run as plain calls, the pictures the job makes,
// and the job's sample reads over a very long range.

#include "ui/timeline/spectrogram_tiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include <tbb/task_arena.h>

#include "model/asset.hpp"
#include "support/test_signals.hpp"

namespace vorlane::ui::timeline {
namespace {

using toolkit::PaintKind;

constexpr std::uint32_t kRate = 48000;

model::AssetHandle make_asset(std::vector<float> left, std::vector<float> right) {
  auto a = model::write_sample_cache("spec", kRate, left, right);
  EXPECT_TRUE(a.has_value());
  return a ? *a : nullptr;
}

model::AssetHandle make_mono_like(std::vector<float> samples) {
  return make_asset(samples, samples);
}

std::vector<float> sine(std::size_t frames, double hz, float amplitude) {
  std::vector<float> v(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    v[i] = amplitude *
           static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) /
                                       static_cast<double>(kRate)));
  }
  return v;
}

dsp::Rgba pixel(const dsp::SpectrogramPixels& p, std::uint64_t width, std::uint64_t row,
                std::uint64_t col) {
  const std::size_t i = static_cast<std::size_t>((row * width + col) * 4);
  return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

// A cache over a fake store whose jobs are kept, to be run as plain calls.
struct TileRig {
  platform::FakeTextureStore store;
  std::shared_ptr<platform::FakeRepaintSink> repaint =
      std::make_shared<platform::FakeRepaintSink>();
  std::vector<SpectrogramJob> jobs;
  SpectrogramCache cache;
  SpectrogramSettings settings;
  toolkit::ThemePalette palette = toolkit::theme_palette(true);
  toolkit::RecordingPainter painter;

  TileRig() {
    cache.connect({&store, repaint, [this](SpectrogramJob j) { jobs.push_back(std::move(j)); }});
  }
  // Requests the range [first, last) in a 200 x 100 point rectangle.
  void request(const model::AssetHandle& asset, std::uint64_t first, std::uint64_t last) {
    painter.clear();
    request_spectrogram_tile(painter, cache, settings, asset, first, last, 10.0f, 20.0f, 210.0f,
                             120.0f, palette);
  }
  SpectrogramTileKey key(const model::AssetHandle& asset, std::uint64_t first,
                         std::uint64_t last) const {
    return spectrogram_tile_key(asset->id(), first, last, 200.0f, 100.0f, settings);
  }
  // Runs every kept job (optionally after breaking it), then the intake.
  void run_jobs(bool fail = false) {
    std::vector<SpectrogramJob> now;
    now.swap(jobs);
    for (SpectrogramJob& j : now) {
      if (fail) {
        j.asset.reset();
      }
      compute_spectrogram_tile(std::move(j));
    }
    take_spectrogram_tiles(cache);
  }
  bool drew_placeholder() const {
    for (const auto* c : painter.of_kind(PaintKind::RectFilled)) {
      if (c->color == palette.sunken_bg) {
        return true;
      }
    }
    return false;
  }
  ImTextureID drawn_texture() const {
    const auto images = painter.of_kind(PaintKind::Image);
    return images.empty() ? nullptr : images.back()->texture;
  }
};

// ---- keys --------------------------------------------------------------------

TEST(SpectrogramKey, SizesAreClampedAndRoundedUp) {
  struct Case {
    float points;
    std::uint64_t width;
    std::uint64_t height;
  };
  for (const Case& c :
       {Case{100.0f, 112, 104}, Case{20.0f, 32, 32}, Case{40.0f, 48, 40}, Case{770.0f, 768, 256},
        Case{768.0f, 768, 256}, Case{300.0f, 304, 256}, Case{0.0f, 32, 32}, Case{-5.0f, 32, 32},
        Case{NAN, 32, 32}, Case{1e30f, 768, 256}, Case{33.4f, 48, 40}}) {
    EXPECT_EQ(spectrogram_tile_width(c.points), c.width) << c.points;
    EXPECT_EQ(spectrogram_tile_height(c.points), c.height) << c.points;
  }
  const SpectrogramTileKey k = spectrogram_tile_key(1, 0, 10, 770.0f, 300.0f, {});
  EXPECT_EQ(k.width, 768u);
  EXPECT_EQ(k.height, 256u);
}

TEST(SpectrogramKey, LevelsAreKeptToTenthsOfADecibel) {
  SpectrogramSettings a;
  SpectrogramSettings b;
  b.floor_db = -90.04f;
  const SpectrogramTileKeyHash hash;
  EXPECT_EQ(spectrogram_tile_key(1, 0, 10, 100, 100, a),
            spectrogram_tile_key(1, 0, 10, 100, 100, b));
  EXPECT_EQ(hash(spectrogram_tile_key(1, 0, 10, 100, 100, a)),
            hash(spectrogram_tile_key(1, 0, 10, 100, 100, b)));
  EXPECT_EQ(spectrogram_tile_key(1, 0, 10, 100, 100, a).floor_db_x10, -900);

  // Every other change of the settings makes another key.
  std::vector<SpectrogramSettings> others(5, a);
  others[0].floor_db = -90.1f;
  others[1].ceiling_db = -5.2f;
  others[2].fft_size = 1000;  // as requested, not yet rounded
  others[3].color_map = ColorMap::Mono;
  others[4].log_frequency = false;
  for (const SpectrogramSettings& s : others) {
    EXPECT_NE(spectrogram_tile_key(1, 0, 10, 100, 100, a),
              spectrogram_tile_key(1, 0, 10, 100, 100, s));
  }
  SpectrogramSettings nan;
  nan.floor_db = NAN;
  EXPECT_EQ(spectrogram_tile_key(1, 0, 10, 100, 100, nan).floor_db_x10, 0);
  EXPECT_EQ(spectrogram_texture_name(spectrogram_tile_key(7, 4800, 9600, 100, 100, a)),
            "spec_7_4800");
}

// ---- request, job and intake ---------------------------------------------------

TEST(SpectrogramCache, FirstRequestShowsThePlaceholderAndStartsOneJob) {
  TileRig rig;
  const auto asset = make_mono_like(sine(4800, 1000.0, 0.5f));
  rig.request(asset, 0, 4800);
  EXPECT_TRUE(rig.drew_placeholder());
  ASSERT_EQ(rig.jobs.size(), 1u);
  EXPECT_EQ(rig.jobs[0].key, rig.key(asset, 0, 4800));
  EXPECT_EQ(rig.jobs[0].key.width, 208u);
  EXPECT_EQ(rig.jobs[0].key.height, 104u);
  // The next frame asks again and starts nothing while the key is pending.
  rig.request(asset, 0, 4800);
  EXPECT_EQ(rig.jobs.size(), 1u);
  EXPECT_EQ(rig.cache.pending_count(), 1u);

  rig.run_jobs();
  EXPECT_EQ(rig.repaint->count(), 1);
  EXPECT_EQ(rig.cache.pending_count(), 0u);
  const platform::TextureHandle tile = rig.cache.ready_texture(rig.key(asset, 0, 4800));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->name, "spec_" + std::to_string(asset->id()) + "_0");
  EXPECT_EQ(tile->width, 208);
  EXPECT_EQ(tile->height, 104);

  // Now the tile covers the whole rectangle, untinted, and no job starts.
  rig.request(asset, 0, 4800);
  const auto images = rig.painter.of_kind(PaintKind::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->texture, tile->id);
  EXPECT_EQ(images[0]->points[0].x, 10.0f);
  EXPECT_EQ(images[0]->points[1].y, 120.0f);
  EXPECT_FALSE(rig.drew_placeholder());
  EXPECT_TRUE(rig.jobs.empty());
}

TEST(SpectrogramCache, EmptyOrInvertedRangeDrawsThePlaceholderOnly) {
  TileRig rig;
  const auto asset = make_mono_like(sine(480, 1000.0, 0.5f));
  rig.request(asset, 100, 100);
  EXPECT_TRUE(rig.drew_placeholder());
  rig.request(asset, 200, 100);
  EXPECT_TRUE(rig.drew_placeholder());
  rig.request(nullptr, 0, 100);
  EXPECT_TRUE(rig.drew_placeholder());
  EXPECT_TRUE(rig.jobs.empty());
}

TEST(SpectrogramCache, ANinthPendingKeyStartsNoJobUntilATileArrives) {
  TileRig rig;
  const auto asset = make_mono_like(sine(4800, 1000.0, 0.5f));
  for (std::uint64_t i = 0; i < 9; ++i) {
    rig.request(asset, i, 4800);
  }
  EXPECT_EQ(rig.jobs.size(), 8u);
  EXPECT_EQ(rig.cache.pending_count(), 8u);
  EXPECT_FALSE(rig.cache.is_pending(rig.key(asset, 8, 4800)));

  // One tile comes back: the ninth key starts on its next request.
  compute_spectrogram_tile(std::move(rig.jobs.front()));
  rig.jobs.erase(rig.jobs.begin());
  take_spectrogram_tiles(rig.cache);
  rig.request(asset, 8, 4800);
  EXPECT_EQ(rig.jobs.size(), 8u);
  EXPECT_TRUE(rig.cache.is_pending(rig.key(asset, 8, 4800)));
}

TEST(SpectrogramCache, The33rdUploadEvictsTheFirstAndClearReleasesEverything) {
  TileRig rig;
  const auto asset = make_mono_like(sine(4800, 1000.0, 0.5f));
  for (std::uint64_t i = 0; i < 33; ++i) {
    rig.request(asset, i, 4800);
    // The first tile is drawn in every frame; eviction ignores that.
    rig.request(asset, 0, 4800);
    rig.run_jobs();
  }
  EXPECT_EQ(rig.store.uploads(), 33);
  EXPECT_EQ(rig.cache.ready_count(), 32u);
  EXPECT_FALSE(rig.cache.ready_texture(rig.key(asset, 0, 4800)));
  EXPECT_TRUE(rig.cache.ready_texture(rig.key(asset, 1, 4800)));
  // The asset's last tile is the newest, which `ready` holds too.
  EXPECT_EQ(rig.cache.last_of_asset(asset->id()),
            rig.cache.ready_texture(rig.key(asset, 32, 4800)));
  EXPECT_EQ(rig.store.live(), 32u);

  // The evicted tile is asked for again; meanwhile the last tile stands in.
  rig.request(asset, 0, 4800);
  EXPECT_EQ(rig.jobs.size(), 1u);
  EXPECT_EQ(rig.drawn_texture(), rig.cache.last_of_asset(asset->id())->id);

  clear_spectrogram_cache(rig.cache);
  EXPECT_EQ(rig.cache.ready_count(), 0u);
  EXPECT_FALSE(rig.cache.last_of_asset(asset->id()));
  EXPECT_EQ(rig.store.live(), 0u);
  // The job running over the clear still lands and becomes the last tile.
  EXPECT_EQ(rig.cache.pending_count(), 1u);
  rig.run_jobs();
  EXPECT_EQ(rig.cache.ready_count(), 1u);
  EXPECT_TRUE(rig.cache.last_of_asset(asset->id()));
  EXPECT_EQ(rig.store.live(), 1u);
}

TEST(SpectrogramCache, DroppingTheCacheReleasesEveryTexture) {
  platform::FakeTextureStore store;
  const auto asset = make_mono_like(sine(4800, 1000.0, 0.5f));
  {
    std::vector<SpectrogramJob> jobs;
    SpectrogramCache cache;
    cache.connect({&store, nullptr, [&](SpectrogramJob j) { jobs.push_back(std::move(j)); }});
    toolkit::RecordingPainter painter;
    const toolkit::ThemePalette palette = toolkit::theme_palette(false);
    for (std::uint64_t i = 0; i < 3; ++i) {
      request_spectrogram_tile(painter, cache, {}, asset, i, 4800, 0, 0, 100, 50, palette);
    }
    for (SpectrogramJob& j : jobs) {
      compute_spectrogram_tile(std::move(j));
    }
    take_spectrogram_tiles(cache);
    EXPECT_EQ(store.live(), 3u);
  }
  EXPECT_EQ(store.live(), 0u);
}

TEST(SpectrogramCache, WrongSizeTilesAreDroppedAndLeavePending) {
  TileRig rig;
  const auto asset = make_mono_like(sine(4800, 1000.0, 0.5f));
  // Eight jobs fail (empty answers): their keys leave the pending set, nothing
  // is uploaded and nothing of the cache changes.
  for (std::uint64_t i = 0; i < 8; ++i) {
    rig.request(asset, i, 4800);
  }
  rig.run_jobs(/*fail=*/true);
  EXPECT_EQ(rig.repaint->count(), 8);
  EXPECT_EQ(rig.cache.pending_count(), 0u);
  EXPECT_EQ(rig.cache.ready_count(), 0u);
  EXPECT_FALSE(rig.cache.last_of_asset(asset->id()));
  EXPECT_EQ(rig.store.uploads(), 0);

  // A good job after them still makes a tile.
  rig.request(asset, 100, 4800);
  ASSERT_EQ(rig.jobs.size(), 1u);
  rig.run_jobs();
  EXPECT_TRUE(rig.cache.ready_texture(rig.key(asset, 100, 4800)));

  // A tile whose pixel count does not match its key is dropped too, and
  // its key leaves the pending set.
  rig.request(asset, 200, 4800);
  ASSERT_EQ(rig.jobs.size(), 1u);
  const SpectrogramTileKey key = rig.key(asset, 200, 4800);
  EXPECT_TRUE(rig.cache.is_pending(key));
  rig.jobs[0].tile_tx.lock()->push(SpectrogramTile{key, dsp::SpectrogramPixels(100, 255)});
  rig.jobs.clear();
  const int uploads = rig.store.uploads();
  take_spectrogram_tiles(rig.cache);
  EXPECT_FALSE(rig.cache.is_pending(key));
  EXPECT_FALSE(rig.cache.ready_texture(key));
  EXPECT_EQ(rig.store.uploads(), uploads);
}

TEST(SpectrogramCache, ChangedSettingsShowTheAssetsLastTileMeanwhile) {
  TileRig rig;
  const auto asset = make_mono_like(sine(4800, 1000.0, 0.5f));
  rig.request(asset, 0, 4800);
  rig.run_jobs();
  const platform::TextureHandle first = rig.cache.last_of_asset(asset->id());
  ASSERT_TRUE(first);
  rig.settings.color_map = ColorMap::Inferno;
  rig.request(asset, 0, 4800);
  EXPECT_EQ(rig.jobs.size(), 1u);
  EXPECT_EQ(rig.drawn_texture(), first->id);
  EXPECT_FALSE(rig.drew_placeholder());
  rig.run_jobs();
  EXPECT_NE(rig.cache.last_of_asset(asset->id()), first);
  EXPECT_EQ(rig.cache.ready_count(), 2u);
}

TEST(SpectrogramCache, WithoutATextureStoreNoJobStarts) {
  std::vector<SpectrogramJob> jobs;
  SpectrogramCache cache;
  cache.connect({nullptr, nullptr, [&](SpectrogramJob j) { jobs.push_back(std::move(j)); }});
  const auto asset = make_mono_like(sine(480, 1000.0, 0.5f));
  toolkit::RecordingPainter painter;
  request_spectrogram_tile(painter, cache, {}, asset, 0, 480, 0, 0, 100, 50,
                           toolkit::theme_palette(true));
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(cache.pending_count(), 0u);
}

TEST(SpectrogramJob, ATileSentAfterTheCacheIsGoneIsDropped) {
  auto repaint = std::make_shared<platform::FakeRepaintSink>();
  std::vector<SpectrogramJob> jobs;
  const auto asset = make_mono_like(sine(4800, 1000.0, 0.5f));
  platform::FakeTextureStore store;
  {
    SpectrogramCache cache;
    cache.connect({&store, repaint, [&](SpectrogramJob j) { jobs.push_back(std::move(j)); }});
    toolkit::RecordingPainter painter;
    request_spectrogram_tile(painter, cache, {}, asset, 0, 4800, 0, 0, 100, 50,
                             toolkit::theme_palette(true));
  }
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].tile_tx.expired());
  compute_spectrogram_tile(std::move(jobs[0]));
  EXPECT_EQ(repaint->count(), 1);
  EXPECT_EQ(store.uploads(), 0);
}

// ---- the pictures --------------------------------------------------------------

// Brightest row of a column of a Mono-map picture (its red rises with level).
std::uint64_t brightest_row(const dsp::SpectrogramPixels& p, const SpectrogramTileKey& key,
                            std::uint64_t col) {
  std::uint64_t best = 0;
  int level = -1;
  for (std::uint64_t r = 0; r < key.height; ++r) {
    const int v = pixel(p, key.width, r, col)[0];
    if (v > level) {
      level = v;
      best = r;
    }
  }
  return best;
}

dsp::SpectrogramPixels job_pixels(const model::AssetHandle& asset, const SpectrogramTileKey& key,
                                  const SpectrogramSettings& settings) {
  auto queue = std::make_shared<SpectrogramTileQueue>();
  compute_spectrogram_tile({queue, settings, key, asset, nullptr});
  SpectrogramTile tile;
  EXPECT_TRUE(queue->try_pop(tile));
  EXPECT_EQ(tile.key, key);
  EXPECT_TRUE(queue->empty());
  return std::move(tile.pixels);
}

TEST(SpectrogramJob, ASineLandsOnItsRow) {
  const auto asset = make_mono_like(sine(48000, 6000.0, 0.5f));
  SpectrogramSettings s;
  s.color_map = ColorMap::Mono;
  s.fft_size = 2048;
  struct Case {
    bool log;
    double row;  // (1 - t) x (H - 1) for the sine's t on the axis
  };
  const double h1 = 255.0;
  const double t_log = std::log(6000.0 / 30.0) / std::log(24000.0 / 30.0);
  for (const Case& c : {Case{false, (1.0 - 0.25) * h1}, Case{true, (1.0 - t_log) * h1}}) {
    s.log_frequency = c.log;
    const SpectrogramTileKey key = spectrogram_tile_key(asset->id(), 0, 48000, 64, 256, s);
    const dsp::SpectrogramPixels p = job_pixels(asset, key, s);
    ASSERT_EQ(p.size(), key.width * key.height * 4);
    EXPECT_EQ(pixel(p, key.width, 0, 0)[3], 255);
    for (std::uint64_t col : {8u, 32u, 56u}) {
      EXPECT_NEAR(static_cast<double>(brightest_row(p, key, col)), c.row, 1.0)
          << "log " << c.log << " column " << col;
    }
  }
}

TEST(SpectrogramJob, LinearRowsRunFromNyquistAtTheTopToZeroAtTheBottom) {
  // DC lands on the bottom row, the Nyquist tone (+a, -a, ...) on the top row.
  std::vector<float> dc(9600, 0.5f);
  std::vector<float> nyquist(9600);
  for (std::size_t i = 0; i < nyquist.size(); ++i) {
    nyquist[i] = i % 2 == 0 ? 0.5f : -0.5f;
  }
  SpectrogramSettings s;
  s.color_map = ColorMap::Mono;
  s.log_frequency = false;
  s.fft_size = 4096;
  for (const auto& [samples, row] : {std::pair{dc, 255u}, std::pair{nyquist, 0u}}) {
    const auto asset = make_mono_like(samples);
    const SpectrogramTileKey key = spectrogram_tile_key(asset->id(), 0, 9600, 32, 256, s);
    EXPECT_EQ(brightest_row(job_pixels(asset, key, s), key, 16), row);
  }
}

TEST(SpectrogramJob, LogRowsRunFromNyquistDownTo30Hz) {
  // FFT 4096 at 48 kHz: the top row reads the Nyquist bin, the bottom row
  // the bins around 30 Hz (30 / 24000 x 2048 = 2.56); linear ends at bin 0.
  const std::size_t n = dsp::spectrogram_fft_length(4096);
  ASSERT_EQ(n, 4096u);
  const auto log_rows = dsp::spectrogram_row_bins(kRate, 256, n / 2 + 1, true);
  EXPECT_EQ(log_rows.front().lower, 2048u);
  EXPECT_EQ(log_rows.back().lower, 2u);
  EXPECT_NEAR(log_rows.back().fraction, 0.56f, 1e-3f);
  const auto lin_rows = dsp::spectrogram_row_bins(kRate, 256, n / 2 + 1, false);
  EXPECT_EQ(lin_rows.back().lower, 0u);
  EXPECT_EQ(lin_rows.back().fraction, 0.0f);
}

TEST(SpectrogramJob, ColumnsBeyondTheAssetShowTheFirstColour) {
  // 4800 loud frames, range 1000 frames longer: with a 256-frame window the
  // columns whose centres are past 4800 + 128 see only silence.
  const std::vector<float> noise = test::lcg_noise(4800, 12345, 1.0f);
  const auto asset = make_mono_like(noise);
  SpectrogramSettings s;
  s.fft_size = 256;
  const SpectrogramTileKey key = spectrogram_tile_key(asset->id(), 0, 5800, 32, 64, s);
  const dsp::SpectrogramPixels p = job_pixels(asset, key, s);
  const dsp::Rgba first{8, 8, 16, 255};
  for (std::uint64_t col = 0; col < key.width; ++col) {
    const double centre = (static_cast<double>(col) + 0.5) / 32.0 * 5800.0;
    bool all_first = true;
    for (std::uint64_t r = 0; r < key.height; ++r) {
      all_first = all_first && pixel(p, key.width, r, col) == first;
    }
    if (std::trunc(centre) - 128.0 >= 4800.0) {
      EXPECT_TRUE(all_first) << col;
    } else if (centre < 4800.0) {
      EXPECT_FALSE(all_first) << col;
    }
  }
}

TEST(SpectrogramJob, TileIsTheSameAsFromTheWholeDownMixedRange) {
  // Stereo with different channels, a range that starts inside and runs past
  // the end: the picture equals the one made from every mono sample of the
  // range, zero-padded, as a plain buffer.
  const std::vector<float> left = sine(20000, 440.0, 0.8f);
  const std::vector<float> right = sine(20000, 3000.0, 0.3f);
  const auto asset = make_asset(left, right);
  const std::uint64_t start = 5000;
  const std::uint64_t end = 26000;
  std::vector<float> mono(end - start, 0.0f);
  for (std::uint64_t f = start; f < std::min<std::uint64_t>(end, 20000); ++f) {
    mono[f - start] = (left[f] + right[f]) * 0.5f;
  }
  for (const bool log : {true, false}) {
    SpectrogramSettings s;
    s.log_frequency = log;
    s.color_map = ColorMap::Classic;
    const SpectrogramTileKey key = spectrogram_tile_key(asset->id(), start, end, 300, 120, s);
    const dsp::SpectrogramPixels whole =
        dsp::render_spectrogram_image(mono, kRate, static_cast<std::uint32_t>(key.width),
                                      static_cast<std::uint32_t>(key.height), s);
    const dsp::SpectrogramPixels tile = job_pixels(asset, key, s);
    ASSERT_EQ(tile.size(), whole.size());
    EXPECT_TRUE(std::equal(tile.begin(), tile.end(), whole.begin())) << "log " << log;
  }
}

// Counts what the job reads through the source.
class CountingSource final : public dsp::MonoSource {
 public:
  explicit CountingSource(const dsp::MonoSource& inner) : inner_(inner) {}
  std::uint64_t length() const noexcept override { return inner_.length(); }
  void read(std::uint64_t first, std::span<float> out) const noexcept override {
    total_.fetch_add(out.size(), std::memory_order_relaxed);
    std::size_t seen = largest_.load(std::memory_order_relaxed);
    while (out.size() > seen && !largest_.compare_exchange_weak(seen, out.size())) {
    }
    inner_.read(first, out);
  }
  std::size_t total() const { return total_.load(); }
  std::size_t largest() const { return largest_.load(); }

 private:
  const dsp::MonoSource& inner_;
  mutable std::atomic<std::size_t> total_{0};
  mutable std::atomic<std::size_t> largest_{0};
};

TEST(SpectrogramJob, ATwoHourRangeReadsOnlyTheColumnsWindows) {
  // Two hours at 48 kHz would be 1.4 GB of mono floats if the job gathered
  // the range first; it reads at most one window (N floats) at a time and
  // width x N floats in all.
  const auto asset = make_mono_like(sine(48000, 1000.0, 0.5f));
  const std::uint64_t two_hours = 2ull * 3600 * kRate;
  SpectrogramSettings s;
  s.fft_size = 4096;
  const SpectrogramTileKey key = spectrogram_tile_key(asset->id(), 0, two_hours, 768, 256, s);
  const dsp::InterleavedDownmixSource source = spectrogram_tile_source(*asset, key);
  ASSERT_EQ(source.length(), two_hours);
  const CountingSource counting(source);
  const dsp::SpectrogramPixels counted = spectrogram_tile_pixels(counting, kRate, key, s);
  EXPECT_LE(counting.largest(), 4096u);
  EXPECT_LE(counting.total(), 768u * 4096u);
  EXPECT_GT(counting.total(), 0u);

  const dsp::SpectrogramPixels sent = job_pixels(asset, key, s);
  ASSERT_EQ(sent.size(), 768u * 256u * 4u);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), counted.begin()));
}

// ---- on the pool ------------------------------------------------------------------

TEST(SpectrogramPool, JobsOnThePoolAnswerWhileTheUiThreadTakesTilesIn) {
  // The real job path: enqueued tasks compute tiles while this thread runs
  // the intake (checked for races under ThreadSanitizer by scripts/tsan.sh).
  const auto asset = make_mono_like(sine(48000, 2000.0, 0.5f));
  platform::FakeTextureStore store;
  auto repaint = std::make_shared<platform::FakeRepaintSink>();
  SpectrogramCache cache;
  cache.connect({&store, repaint, {}});
  toolkit::RecordingPainter painter;
  const toolkit::ThemePalette palette = toolkit::theme_palette(true);
  for (std::uint64_t i = 0; i < 8; ++i) {
    request_spectrogram_tile(painter, cache, {}, asset, i * 1000, 48000, 0, 0, 400, 120, palette);
    take_spectrogram_tiles(cache);
  }
  for (int i = 0; i < 1000 && cache.pending_count() > 0; ++i) {
    take_spectrogram_tiles(cache);
  }
  cache.wait_for_jobs();
  take_spectrogram_tiles(cache);
  EXPECT_EQ(cache.pending_count(), 0u);
  EXPECT_EQ(cache.ready_count(), 8u);
  EXPECT_EQ(repaint->count(), 8);
  EXPECT_EQ(store.live(), 8u);
}

TEST(SpectrogramThreads, JobsOnTheirOwnThreadsAnswerWhileTheUiThreadTakesTilesIn) {
  // The same hand-over with every job on a thread of its own inside a
  // one-slot arena, no oneTBB worker involved. ThreadSanitizer sees every
  // access of the job and of the intake here as on the pool: scripts/tsan.sh
  // links an instrumented oneTBB and suppresses nothing.
  const auto asset = make_mono_like(sine(48000, 2000.0, 0.5f));
  platform::FakeTextureStore store;
  auto repaint = std::make_shared<platform::FakeRepaintSink>();
  std::vector<std::thread> threads;
  {
    SpectrogramCache cache;
    cache.connect({&store, repaint, [&threads](SpectrogramJob job) {
                     threads.emplace_back([job = std::move(job)]() mutable {
                       tbb::task_arena one(1);
                       one.execute([&] { compute_spectrogram_tile(std::move(job)); });
                     });
                   }});
    toolkit::RecordingPainter painter;
    const toolkit::ThemePalette palette = toolkit::theme_palette(true);
    for (std::uint64_t i = 0; i < 8; ++i) {
      request_spectrogram_tile(painter, cache, {}, asset, i * 1000, 48000, 0, 0, 300, 80, palette);
      take_spectrogram_tiles(cache);
    }
    for (int i = 0; i < 1000 && cache.pending_count() > 0; ++i) {
      take_spectrogram_tiles(cache);
      clear_spectrogram_cache(cache);  // clears race with arriving tiles
    }
    for (std::thread& t : threads) {
      t.join();
    }
    take_spectrogram_tiles(cache);
    EXPECT_EQ(cache.pending_count(), 0u);
    EXPECT_EQ(repaint->count(), 8);
    EXPECT_TRUE(cache.last_of_asset(asset->id()));
  }
  EXPECT_EQ(store.live(), 0u);
}

}  // namespace
}  // namespace vorlane::ui::timeline
