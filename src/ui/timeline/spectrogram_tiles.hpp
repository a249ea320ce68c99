#pragma once
// Spectrogram tiles of the clips in spectrogram and split view: the picture
// of the visible asset frame range of a clip, computed by a job on the worker
// pool, sent back over the cache's own channel and kept as a texture.
//
// Design notes:
// - The cache belongs to the App and is touched on the UI thread only:
//   requests while the lanes draw, the intake at the start of a frame, clears.
// - A job shares two things with the cache: a weak reference to the tile
//   queue (a tile sent after the cache is gone is dropped at once) and a
//   handle of the immutable asset. It copies the key and the settings, so a
//   later change of the settings only makes new keys.
// - Every job answers with exactly one tile, an empty one when it failed, so
//   its key always leaves the pending set and later requests start again.
// - A job reads only the samples under its columns' FFT windows: a tile over
//   a two-hour range reads width × FFT-length samples, never the whole range.
// - Jobs are enqueued tasks of the cache's task group on the oneTBB pool; the
//   cache waits for them when it goes, so no job outlives the App.
// - A cache with no texture store attached starts no job (headless panels).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <tbb/concurrent_queue.h>

#include "dsp/spectrogram.hpp"
#include "model/asset.hpp"
#include "ui/platform/repaint.hpp"
#include "ui/platform/texture_store.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

/// The timeline's spectrogram look is the signal-processing record itself:
/// one record for the whole timeline, edited by the effects panel, not saved
/// with the project.
using ColorMap = dsp::ColorMap;
using SpectrogramSettings = dsp::SpectrogramSettings;

/// Jobs started and not yet answered, at most.
inline constexpr std::size_t kMaxPendingTiles = 8;
/// Uploaded tiles kept by key, at most (plus the last tile of each asset).
inline constexpr std::size_t kMaxReadyTiles = 32;

/// Identifies a tile exactly: two requests share a tile only when every
/// field is equal.
struct SpectrogramTileKey {
  std::uint64_t asset_id = 0;
  std::uint64_t start_frame = 0;  ///< first asset frame of the visible span
  std::uint64_t end_frame = 0;    ///< asset frame one past the visible span
  std::uint64_t width = 0;        ///< pixels, 32..768, a multiple of 16
  std::uint64_t height = 0;       ///< pixels, 32..256, a multiple of 8
  std::uint64_t fft_size = 0;     ///< as requested, not yet rounded
  std::int32_t floor_db_x10 = 0;
  std::int32_t ceiling_db_x10 = 0;
  ColorMap color_map = ColorMap::Magma;
  bool log_frequency = true;
  bool operator==(const SpectrogramTileKey&) const = default;
};

struct SpectrogramTileKeyHash {
  std::size_t operator()(const SpectrogramTileKey& key) const noexcept;
};

/// Tile width in pixels for a width in points: rounded, 32..768, then up to
/// a multiple of 16 (100 -> 112).
std::uint64_t spectrogram_tile_width(float points) noexcept;
/// Tile height in pixels for a height in points: rounded, 32..256, then up
/// to a multiple of 8 (100 -> 104).
std::uint64_t spectrogram_tile_height(float points) noexcept;

/// The key of a request (the frame range as given, end exclusive).
SpectrogramTileKey spectrogram_tile_key(std::uint64_t asset_id, std::uint64_t start_frame,
                                        std::uint64_t end_frame, float width_points,
                                        float height_points,
                                        const SpectrogramSettings& settings) noexcept;

/// The texture name of a tile: "spec_<asset id>_<start frame>".
std::string spectrogram_texture_name(const SpectrogramTileKey& key);

/// The one message of the tile channel: width × height × 4 bytes of RGBA,
/// rows top (Nyquist) first; any other length marks a failed job.
struct SpectrogramTile {
  SpectrogramTileKey key;
  dsp::SpectrogramPixels pixels;
};

using SpectrogramTileQueue = tbb::concurrent_queue<SpectrogramTile>;

/// What a tile job holds: copies of the key and settings, the asset, the
/// sending end of the tile channel and the way to ask for a repaint.
struct SpectrogramJob {
  std::weak_ptr<SpectrogramTileQueue> tile_tx;
  SpectrogramSettings settings;
  SpectrogramTileKey key;
  model::AssetHandle asset;
  std::shared_ptr<platform::RepaintSink> repaint;  ///< may be null
};

/// Mono samples of the key's frame range of `asset`, down-mixed as they are
/// read; frames past the asset's end read as silence.
dsp::InterleavedDownmixSource spectrogram_tile_source(const model::Asset& asset,
                                                      const SpectrogramTileKey& key) noexcept;

/// The picture of a tile from its samples (reads only the columns' windows).
/// Empty when the key's size is 0 or the picture could not be made.
dsp::SpectrogramPixels spectrogram_tile_pixels(const dsp::MonoSource& source,
                                               std::uint32_t sample_rate,
                                               const SpectrogramTileKey& key,
                                               const SpectrogramSettings& settings) noexcept;

/// The job body: computes the tile, sends it (an empty one on any failure),
/// asks for a repaint and drops its handles. Any thread.
void compute_spectrogram_tile(SpectrogramJob job) noexcept;

/// What the cache needs from the window; the defaults start no job.
struct SpectrogramServices {
  platform::TextureStore* textures = nullptr;  ///< null: no tile is computed
  std::shared_ptr<platform::RepaintSink> repaint;
  /// Starts a job; empty: an enqueued task of the cache's own group on the
  /// pool. Tests keep the jobs and run them as plain calls.
  std::function<void(SpectrogramJob)> spawn;
};

/// The App's tiles: uploaded textures by key, the last tile of each asset,
/// the keys whose jobs run, and the channel the jobs answer on.
class SpectrogramCache {
 public:
  SpectrogramCache();
  /// Waits for the jobs still running.
  ~SpectrogramCache();
  SpectrogramCache(const SpectrogramCache&) = delete;
  SpectrogramCache& operator=(const SpectrogramCache&) = delete;

  /// Attaches the window's texture store, repaint sink and job starter.
  void connect(SpectrogramServices services);
  /// Waits until every job started on the pool has answered.
  void wait_for_jobs();

  std::size_t pending_count() const noexcept { return pending_.size(); }
  std::size_t ready_count() const noexcept { return ready_.size(); }
  bool is_pending(const SpectrogramTileKey& key) const { return pending_.contains(key); }
  /// The uploaded texture of a key; null when none.
  platform::TextureHandle ready_texture(const SpectrogramTileKey& key) const;
  /// The most recently uploaded texture of an asset; null when none.
  platform::TextureHandle last_of_asset(std::uint64_t asset_id) const;

 private:
  friend void request_spectrogram_tile(toolkit::Painter&, SpectrogramCache&,
                                       const SpectrogramSettings&, const model::AssetHandle&,
                                       std::uint64_t, std::uint64_t, float, float, float, float,
                                       const toolkit::ThemePalette&);
  friend void take_spectrogram_tiles(SpectrogramCache&);
  friend void clear_spectrogram_cache(SpectrogramCache&);
  void upload(SpectrogramTile tile);

  /// Uploaded tiles kept by key, at most.
  std::size_t max_ready = kMaxReadyTiles;
  std::shared_ptr<SpectrogramTileQueue> tile_rx;
  std::deque<SpectrogramTileKey> ready_order;  // keys of `ready_`, oldest upload first
  std::unordered_map<SpectrogramTileKey, platform::TextureHandle, SpectrogramTileKeyHash> ready_;
  std::unordered_map<std::uint64_t, platform::TextureHandle> last_by_asset;
  std::unordered_set<SpectrogramTileKey, SpectrogramTileKeyHash> pending_;
  SpectrogramServices services_;
  struct Jobs;  // the oneTBB task group of the jobs on the pool
  std::unique_ptr<Jobs> jobs_;
};

/// The spectrogram picture of an asset frame range [first, last) in the
/// rectangle x0..x1, y0..y1: the exact tile when it is uploaded, else the
/// asset's last tile stretched, else the placeholder; starts the tile's job
/// when it is neither uploaded nor pending and fewer than 8 jobs run.
void request_spectrogram_tile(toolkit::Painter& painter, SpectrogramCache& cache,
                              const SpectrogramSettings& settings, const model::AssetHandle& asset,
                              std::uint64_t first, std::uint64_t last, float x0, float y0, float x1,
                              float y1, const toolkit::ThemePalette& palette);

/// Tile intake, once per frame before the job messages: uploads every tile
/// waiting on the channel, in arrival order.
void take_spectrogram_tiles(SpectrogramCache& cache);

/// Forgets every uploaded tile (their textures go with their last handle);
/// keys of running jobs stay pending and their tiles are taken in later.
void clear_spectrogram_cache(SpectrogramCache& cache);

}  // namespace vorlane::ui::timeline
