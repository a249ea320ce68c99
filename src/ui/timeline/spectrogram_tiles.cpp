/*
 * Turns a clip's visible frame range into a spectrogram texture. request_spectrogram_tile builds a
 * key from the range, the pixel size and the settings, and draws the uploaded texture when one
 * matches. Otherwise it starts a job and draws the asset's last texture or a placeholder. A job,
 * compute_spectrogram_tile, renders RGBA pixels from a downmix of the key's frames and pushes
 * exactly one SpectrogramTile onto the cache's queue, an empty one when it fails.
 * take_spectrogram_tiles drains that queue and hands each tile to upload, which clears the pending
 * key, checks the pixel length and stores the texture, evicting the oldest uploads past max_ready.
 */
#include "ui/timeline/spectrogram_tiles.hpp"

#include <algorithm>
#include <span>

#include <fmt/format.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "dsp/numeric.hpp"

namespace vorlane::ui::timeline {

namespace {

// Widths run from 32 to 768 in steps of 16, and heights from 32 to 256 in steps of 8. Every limit
// is a multiple of its step, so rounding up after clamping never leaves the range.
constexpr std::uint64_t kMinTileWidth = 32;
constexpr std::uint64_t kMaxTileWidth = 768;
constexpr std::uint64_t kTileWidthStep = 16;
constexpr std::uint64_t kMinTileHeight = 32;
constexpr std::uint64_t kMaxTileHeight = 256;
constexpr std::uint64_t kTileHeightStep = 8;

// Rounds to an integer (saturating), clamps into [lo, hi], then rounds up to the next multiple of
// step. For example a width of 100.4 gives 100, then (100 + 15) / 16 × 16 = 112, and a width of 20
// is raised to 32.
std::uint64_t quantise(float points, std::uint64_t lo, std::uint64_t hi, std::uint64_t step) {
  const std::uint64_t n = std::clamp(dsp::saturate_round<std::uint64_t>(points), lo, hi);
  return (n + step - 1) / step * step;
}

// The result depends on the order of calls, so the hash mixes the key's fields in a fixed order;
// equal keys then hash equally.
void mix(std::size_t& h, std::uint64_t v) noexcept {
  // 64-bit variant of the usual hash_combine step.
  h ^= static_cast<std::size_t>(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

// Byte count a tile of the key must have; 0 for a size no tile has.
std::size_t expected_bytes(const SpectrogramTileKey& key) noexcept {
  // A key built by spectrogram_tile_key always passes, since quantise keeps its sizes in range; 0
  // therefore only comes from a key made some other way.
  if (key.width == 0 || key.height == 0 || key.width > kMaxTileWidth ||
      key.height > kMaxTileHeight) {
    return 0;
  }
  // Four bytes per pixel: a 112 × 104 tile needs 112 × 104 × 4 = 46592 bytes. The checks above
  // keep the product at most 768 × 256 × 4 = 786432.
  return static_cast<std::size_t>(key.width * key.height * 4);
}

void draw_texture(toolkit::Painter& painter, const platform::TextureHandle& texture, ImVec2 min,
                  ImVec2 max) {
  // Draws the whole texture (UV 0..1) over min..max with an untinted white colour, so a texture of
  // another size, such as the asset's last tile, is stretched to fit.
  painter.image(texture->id, min, max, {0.0f, 0.0f}, {1.0f, 1.0f}, {255, 255, 255, 255});
}

}  // namespace

// ---- key ---------------------------------------------------------------------

std::size_t SpectrogramTileKeyHash::operator()(const SpectrogramTileKey& key) const noexcept {
  // Mixes every field that operator== compares, so keys equal by == hash equally. The dB fields go
  // through uint32_t, so a negative value is mixed as its two's-complement bits.
  std::size_t h = 0;
  mix(h, key.asset_id);
  mix(h, key.start_frame);
  mix(h, key.end_frame);
  mix(h, key.width);
  mix(h, key.height);
  mix(h, key.fft_size);
  mix(h, static_cast<std::uint32_t>(key.floor_db_x10));
  mix(h, static_cast<std::uint32_t>(key.ceiling_db_x10));
  mix(h, static_cast<std::uint64_t>(key.color_map));
  mix(h, key.log_frequency ? 1 : 0);
  return h;
}

std::uint64_t spectrogram_tile_width(float points) noexcept {
  return quantise(points, kMinTileWidth, kMaxTileWidth, kTileWidthStep);
}

std::uint64_t spectrogram_tile_height(float points) noexcept {
  return quantise(points, kMinTileHeight, kMaxTileHeight, kTileHeightStep);
}

SpectrogramTileKey spectrogram_tile_key(std::uint64_t asset_id, std::uint64_t start_frame,
                                        std::uint64_t end_frame, float width_points,
                                        float height_points,
                                        const SpectrogramSettings& settings) noexcept {
  SpectrogramTileKey key;
  key.asset_id = asset_id;
  key.start_frame = start_frame;
  key.end_frame = end_frame;
  key.width = spectrogram_tile_width(width_points);
  key.height = spectrogram_tile_height(height_points);
  key.fft_size = settings.fft_size;
  // The dB limits are kept as rounded tenths: −80.04 dB becomes −800.4 and then −800. Settings
  // that differ by less than a rounding step therefore share a key.
  key.floor_db_x10 = dsp::saturate_round<std::int32_t>(settings.floor_db * 10.0f);
  key.ceiling_db_x10 = dsp::saturate_round<std::int32_t>(settings.ceiling_db * 10.0f);
  key.color_map = settings.color_map;
  key.log_frequency = settings.log_frequency;
  return key;
}

std::string spectrogram_texture_name(const SpectrogramTileKey& key) {
  return fmt::format("spec_{}_{}", key.asset_id, key.start_frame);
}

// ---- job ---------------------------------------------------------------------

dsp::InterleavedDownmixSource spectrogram_tile_source(const model::Asset& asset,
                                                      const SpectrogramTileKey& key) noexcept {
  // Passes the asset's interleaved samples and channel count together with the key's range; the
  // downmix to mono happens while the source is read.
  return dsp::InterleavedDownmixSource(asset.samples(), asset.channels(), key.start_frame,
                                       key.end_frame);
}

dsp::SpectrogramPixels spectrogram_tile_pixels(const dsp::MonoSource& source,
                                               std::uint32_t sample_rate,
                                               const SpectrogramTileKey& key,
                                               const SpectrogramSettings& settings) noexcept {
  // The size is checked first, so the renderer never gets a width or height outside the tile
  // limits. An empty result is what upload treats as a failed job.
  if (expected_bytes(key) == 0) {
    return {};
  }
  try {
    // Every exception is turned into an empty picture. The function is noexcept, so an exception
    // escaping it would terminate the program.
    return dsp::render_spectrogram_image(source, sample_rate, static_cast<std::uint32_t>(key.width),
                                         static_cast<std::uint32_t>(key.height), settings);
  } catch (...) {
    // Whatever went wrong, the job still answers (with no picture).
    return {};
  }
}

void compute_spectrogram_tile(SpectrogramJob job) noexcept {
  // The tile starts empty under the job's key. When the job has no asset it stays empty and is
  // still sent, so the key is answered.
  SpectrogramTile tile{job.key, {}};
  if (job.asset) {
    const dsp::InterleavedDownmixSource source = spectrogram_tile_source(*job.asset, job.key);
    tile.pixels = spectrogram_tile_pixels(source, job.asset->sample_rate(), job.key, job.settings);
  }
  // A failed job answers with an empty tile so that its key leaves the
  // pending set; without an answer the key would block a job slot for good.
  if (auto queue = job.tile_tx.lock()) {
    // lock() gives null once the cache has released its queue, and the tile is then dropped.
    try {
      queue->push(std::move(tile));
    } catch (...) {
      // If pushing the full tile throws, an empty tile with the same key is tried so the pending
      // key can still clear. A second failure is swallowed.
      try {
        queue->push(SpectrogramTile{job.key, {}});
      } catch (...) {
      }
    }
  }
  // The repaint is requested after the push, so the frame it triggers can already find the tile on
  // the queue.
  if (job.repaint) {
    job.repaint->request_repaint();
  }
  job.asset.reset();
  job.repaint.reset();
}

// ---- cache ---------------------------------------------------------------------

struct SpectrogramCache::Jobs {
  // Every job started on the pool is deferred into this group. Waiting on the group is how the
  // cache knows that its jobs are done.
  tbb::task_group group;
};

// Creates the queue that jobs hold weakly, and the task group. services_ stays at its defaults
// until connect, so no job can start before then.
SpectrogramCache::SpectrogramCache()
    : tile_rx(std::make_shared<SpectrogramTileQueue>()), jobs_(std::make_unique<Jobs>()) {}

SpectrogramCache::~SpectrogramCache() {
  // Blocks until every job deferred into the group has run, so none still pushes or repaints after
  // the cache is gone. Jobs started through services_.spawn are not in this group.
  wait_for_jobs();
}

void SpectrogramCache::connect(SpectrogramServices services) {
  services_ = std::move(services);
}

void SpectrogramCache::wait_for_jobs() {
  jobs_->group.wait();
}

platform::TextureHandle SpectrogramCache::ready_texture(const SpectrogramTileKey& key) const {
  const auto it = ready_.find(key);
  return it == ready_.end() ? nullptr : it->second;
}

platform::TextureHandle SpectrogramCache::last_of_asset(std::uint64_t asset_id) const {
  const auto it = last_by_asset.find(asset_id);
  return it == last_by_asset.end() ? nullptr : it->second;
}

void SpectrogramCache::upload(SpectrogramTile tile) {
  const SpectrogramTileKey& key = tile.key;
  // The key leaves the pending set first, even when the tile is rejected below, so a later request
  // can start a new job. A tile is rejected for a wrong pixel length, a missing texture store, or
  // a null texture.
  pending_.erase(key);
  const std::size_t bytes = expected_bytes(key);
  if (bytes == 0 || tile.pixels.size() != bytes || services_.textures == nullptr) {
    return;
  }
  platform::TextureHandle texture = services_.textures->upload(
      spectrogram_texture_name(key), static_cast<int>(key.width), static_cast<int>(key.height),
      std::span<const std::uint8_t>(tile.pixels.data(), tile.pixels.size()));
  if (!texture) {
    return;
  }
  // Updated on every successful upload, including a key that is already in ready_, and not bounded
  // by max_ready.
  last_by_asset[key.asset_id] = texture;
  // Replacing the texture of an existing key keeps its place in ready_order, so ready_order and
  // ready_ keep holding the same keys.
  if (const auto it = ready_.find(key); it != ready_.end()) {
    it->second = std::move(texture);
    return;
  }
  // Eviction by upload order: a tile drawn in every frame goes as early as
  // one never drawn.
  while (ready_.size() >= max_ready && !ready_order.empty()) {
    ready_.erase(ready_order.front());
    ready_order.pop_front();
  }
  // Appended after eviction, so the front of ready_order is always the oldest upload. With
  // max_ready at 32, the 33rd distinct key evicts the first.
  ready_order.push_back(key);
  ready_.emplace(key, std::move(texture));
}

void request_spectrogram_tile(toolkit::Painter& painter, SpectrogramCache& cache,
                              const SpectrogramSettings& settings, const model::AssetHandle& asset,
                              std::uint64_t first, std::uint64_t last, float x0, float y0, float x1,
                              float y1, const toolkit::ThemePalette& palette) {
  const ImVec2 min{x0, y0};
  const ImVec2 max{x1, y1};
  // A missing asset or an empty or reversed range [first, last) shows the placeholder and starts
  // no job.
  if (!asset || last <= first) {
    painter.rect_filled(min, max, palette.sunken_bg, 0.0f);
    return;
  }
  const SpectrogramTileKey key =
      spectrogram_tile_key(asset->id(), first, last, std::max(x1 - x0, 1.0f), y1 - y0, settings);
  // An exact match is drawn and nothing else happens, so an uploaded tile never starts its job
  // again.
  if (const auto it = cache.ready_.find(key); it != cache.ready_.end()) {
    draw_texture(painter, it->second, min, max);
    return;
  }
  // Requests beyond the job limit are not remembered: a later frame asks
  // again.
  if (cache.services_.textures != nullptr && !cache.pending_.contains(key) &&
      cache.pending_.size() < kMaxPendingTiles) {
    cache.pending_.insert(key);
    // The shared queue is stored in the job's weak_ptr member. The job also gets copies of the
    // settings and key, the asset handle and the repaint sink.
    SpectrogramJob job{cache.tile_rx, settings, key, asset, cache.services_.repaint};
    try {
      if (cache.services_.spawn) {
        cache.services_.spawn(std::move(job));
      } else {
        // The job is held in a shared_ptr captured by the lambda; the task moves it into
        // compute_spectrogram_tile when it runs. defer counts the task in the cache's group, and
        // enqueue schedules it without waiting.
        auto held = std::make_shared<SpectrogramJob>(std::move(job));
        tbb::this_task_arena::enqueue(
            cache.jobs_->group.defer([held] { compute_spectrogram_tile(std::move(*held)); }));
      }
    } catch (...) {
      // No job was started: nothing will answer for the key.
      cache.pending_.erase(key);
    }
  }
  // While the exact tile is missing, the asset's most recent texture is stretched over the
  // rectangle. That texture may come from another range or other settings.
  if (const auto it = cache.last_by_asset.find(asset->id()); it != cache.last_by_asset.end()) {
    draw_texture(painter, it->second, min, max);
  } else {
    painter.rect_filled(min, max, palette.sunken_bg, 0.0f);
  }
}

void take_spectrogram_tiles(SpectrogramCache& cache) {
  SpectrogramTile tile;
  // The loop ends as soon as try_pop finds the queue empty. Tiles pushed later wait for the next
  // call.
  while (cache.tile_rx->try_pop(tile)) {
    cache.upload(std::move(tile));
  }
}

void clear_spectrogram_cache(SpectrogramCache& cache) {
  // pending_ is left untouched, so tiles from running jobs still clear their keys in upload and
  // are stored in the emptied maps.
  cache.ready_.clear();
  cache.ready_order.clear();
  cache.last_by_asset.clear();
}

}  // namespace vorlane::ui::timeline
