#pragma once
// Assets: immutable decoded audio in a read-only memory-mapped sample cache
// file that the asset owns, with its peak pyramid.
//
// Design notes:
// - `AssetHandle` is a shared_ptr to a const Asset: clips, undo snapshots, job
//   copies of the project and the engine's playback snapshot all hold one.
//   The asset is destroyed on whichever thread drops the last handle (the UI
//   thread, a job thread or the mixer); destruction deletes the cache file,
//   closes its descriptor and then unmaps the samples.
// - Samples are never copied into buffers of their own: readers go through
//   the mapping, so a project may hold more audio than fits in memory.
// - Asset ids come from a process-wide counter of their own, starting at 1;
//   only a successful open takes an id. Loading a project gives its assets
//   fresh ids.
// - `open_sample_cache` and `write_sample_cache` may allocate and do I/O; call
//   them on the UI thread, a job thread or the recorder's writer thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/error.hpp"
#include "model/peak_pyramid.hpp"
#include "model/sample_cache.hpp"

namespace vorlane::model {
using core::CoreResult;

class Asset {
  struct Key {};

 public:
  /// Internal: assets are made only by `open_sample_cache`.
  Asset(Key, std::string name, std::optional<std::filesystem::path> source_path,
        std::uint32_t sample_rate, std::uint16_t channels, std::uint64_t total_frames,
        CacheFile cache, const void* map_base, std::size_t map_len, PeakPyramid peaks,
        std::uint64_t id);
  ~Asset() = default;
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  std::uint64_t id() const noexcept { return id_; }
  const std::string& name() const noexcept { return name_; }
  /// In Hz, at least 8000.
  std::uint32_t sample_rate() const noexcept { return sample_rate_; }
  /// At least 1.
  std::uint16_t channels() const noexcept { return channels_; }
  std::uint64_t total_frames() const noexcept { return total_frames_; }
  /// The imported media file or project file the audio came from, if any.
  const std::optional<std::filesystem::path>& source_path() const noexcept { return source_path_; }
  const PeakPyramid& peaks() const noexcept { return peaks_; }
  /// Interleaved samples, `channels` x `total_frames` values; empty when the
  /// asset has no frames. Valid while a handle is held.
  std::span<const float> samples() const noexcept { return samples_; }
  /// The owned cache file (its path and descriptor); deleted with the asset.
  const CacheFile& cache_file() const noexcept { return cache_file_; }
  /// The owned cache file's descriptor, for readers that copy the samples out
  /// through the file rather than the mapping (much cheaper than faulting in
  /// every page); -1 when none. Never closed or moved by the reader.
  int cache_fd() const noexcept { return cache_file_.fd(); }
  /// Asks the system to read `frames` frames from `first_frame` (clamped to
  /// the asset) into memory in the background, so that a later read of the
  /// mapping finds them there. A hint: returns at once, never fails. A
  /// system call: not for real-time threads.
  void read_ahead(std::uint64_t first_frame, std::uint64_t frames) const noexcept;

 private:
  friend CoreResult<std::shared_ptr<const Asset>> open_sample_cache(
      std::string, std::optional<std::filesystem::path>, std::uint32_t, std::uint16_t,
      std::uint64_t, CacheFile, std::optional<PeakPyramid>);
  // Read-only mapping of the cache file; unmapped on destruction.
  struct Mapping {
    const void* base = nullptr;
    std::size_t len = 0;
    Mapping(const void* b, std::size_t l) noexcept : base(b), len(l) {}
    ~Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
  };
  // Declared first so it is released last, after the file is deleted.
  Mapping mapping_;
  std::string name_;
  PeakPyramid peaks_;
  std::optional<std::filesystem::path> source_path_;
  CacheFile cache_file_;
  std::uint64_t id_;
  std::uint64_t total_frames_;
  std::uint32_t sample_rate_;
  std::uint16_t channels_;
  std::span<const float> samples_;
};

using AssetHandle = std::shared_ptr<const Asset>;

/// Bytes of `total_frames` frames of `channels` f32 samples (`channels` 0
/// counts as 1), or InvalidEdit "Audio size overflow" when the sample count
/// overflows 64 bits or reaches 2^62 (so the byte count always fits). Every
/// size that comes from a file's or a caller's numbers goes through here
/// before anything is created or reserved for it.
CoreResult<std::uint64_t> sample_bytes(std::uint16_t channels, std::uint64_t total_frames);

/// Makes an asset of a cache file that holds `total_frames` frames of
/// `channels` interleaved f32 samples. Takes ownership of everything: on any
/// failure the cache file is closed and deleted and no asset id is used.
/// `channels` 0 counts as 1; `sample_rate` is floored at 8000. The caller must
/// have written and flushed the samples and closed its other handles.
/// Errors: InvalidEdit "Audio size overflow"; Io (size unreadable, mapping
/// failed, "memory map length overflows isize"); Decode "PCM cache truncated:
/// expected {} bytes, got {}".
CoreResult<AssetHandle> open_sample_cache(std::string name,
                                          std::optional<std::filesystem::path> source_path,
                                          std::uint32_t sample_rate, std::uint16_t channels,
                                          std::uint64_t total_frames, CacheFile cache);
/// The same with the pyramid already built from exactly these samples (by a
/// `PeakPyramidBuilder` fed the blocks as they were written), so the samples
/// are not read again. Without `peaks` it is built from the mapping.
CoreResult<AssetHandle> open_sample_cache(std::string name,
                                          std::optional<std::filesystem::path> source_path,
                                          std::uint32_t sample_rate, std::uint16_t channels,
                                          std::uint64_t total_frames, CacheFile cache,
                                          std::optional<PeakPyramid> peaks);

/// Makes a two-channel asset of two planar buffers (the longer one's extra
/// samples are dropped), written through a 256 KiB buffer in 2048-frame
/// blocks. No source path.
CoreResult<AssetHandle> write_sample_cache(std::string name, std::uint32_t sample_rate,
                                           std::span<const float> left,
                                           std::span<const float> right);
/// As above with the writing handle opened by `open_sink` (a test seam).
CoreResult<AssetHandle> write_sample_cache(std::string name, std::uint32_t sample_rate,
                                           std::span<const float> left,
                                           std::span<const float> right,
                                           const SinkOpener& open_sink);

/// The id the next asset will take (does not take it).
std::uint64_t peek_next_asset_id() noexcept;

}  // namespace vorlane::model
