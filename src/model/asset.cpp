/*
 * Builds immutable, memory-mapped audio assets from sample cache files and writes planar stereo
 * into such caches. `write_sample_cache` creates a cache file and opens a sink through the given
 * opener. It interleaves the two channels into blocks, sending each block to a `CacheWriter` and
 * to a `PeakPyramidBuilder`, then hands the finished file and pyramid to `open_sample_cache`. That
 * function sizes the data with `sample_bytes`, maps the whole file read-only and wraps mapping,
 * file and peaks in a shared const `Asset`. Ids come from one process-wide atomic counter, drawn
 * only once the mapping and peaks are ready.
 */
#include "model/asset.hpp"

#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "dsp/numeric.hpp"

namespace vorlane::model {
using core::CoreError;

namespace {

// Process-wide id source; `fetch_add` returns the current value, so the first asset gets 1.
std::atomic<std::uint64_t> g_next_asset_id{1};

// Below 2^62 samples, the byte count (samples times 4) is below 2^64 and cannot wrap.
constexpr std::uint64_t kMaxSamples = std::uint64_t{1} << 62;

}  // namespace

CoreResult<std::uint64_t> sample_bytes(std::uint16_t channels, std::uint64_t total_frames) {
  std::uint64_t samples = 0;
  // Zero channels are counted as one, matching `open_sample_cache`.
  if (__builtin_mul_overflow(total_frames, std::uint64_t{std::max<std::uint16_t>(channels, 1)},
                             &samples) ||
      samples >= kMaxSamples) {
    return std::unexpected(CoreError::invalid_edit("Audio size overflow"));
  }
  return samples * 4;
}

std::uint64_t peek_next_asset_id() noexcept {
  return g_next_asset_id.load(std::memory_order_seq_cst);
}

// Empty assets carry a null base and are never mapped, so only real mappings are unmapped.
Asset::Mapping::~Mapping() {
  if (base != nullptr) {
    ::munmap(const_cast<void*>(base), len);
  }
}

Asset::Asset(Key, std::string name, std::optional<std::filesystem::path> source_path,
             std::uint32_t sample_rate, std::uint16_t channels, std::uint64_t total_frames,
             CacheFile cache, const void* map_base, std::size_t map_len, PeakPyramid peaks,
             std::uint64_t id)
    : mapping_(map_base, map_len),
      name_(std::move(name)),
      peaks_(std::move(peaks)),
      source_path_(std::move(source_path)),
      cache_file_(std::move(cache)),
      id_(id),
      total_frames_(total_frames),
      sample_rate_(sample_rate),
      channels_(channels) {
  // The span covers exactly the frames' samples; the mapping itself may be longer, since the file
  // is only required to be at least that long.
  if (map_base != nullptr) {
    samples_ = std::span<const float>(static_cast<const float*>(map_base),
                                      static_cast<std::size_t>(total_frames) * channels);
  }
}

void Asset::read_ahead(std::uint64_t first_frame, std::uint64_t frames) const noexcept {
  // No mapping, a start past the end, or zero frames make the hint a no-op.
  if (samples_.empty() || first_frame >= total_frames_ || frames == 0) {
    return;
  }
  // The request is clamped to the asset: total 1000 frames, first 900, frames 500 gives end_frame
  // 1000.
  const std::uint64_t end_frame = first_frame + std::min(frames, total_frames_ - first_frame);
  const std::uint64_t frame_bytes = std::uint64_t{channels_} * sizeof(float);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  const std::uint64_t page = page_size > 0 ? static_cast<std::uint64_t>(page_size) : 4096;
  // The mapping starts on a page, so page offsets in the file are page
  // offsets in memory.
  const std::uint64_t begin = first_frame * frame_bytes / page * page;
  // Capped by the mapped length, so the advice never reaches past the mapping.
  const std::uint64_t end = std::min<std::uint64_t>(end_frame * frame_bytes, mapping_.len);
  auto* base = static_cast<char*>(const_cast<void*>(mapping_.base));
  (void)::madvise(base + begin, static_cast<std::size_t>(end - begin), MADV_WILLNEED);
}

CoreResult<AssetHandle> open_sample_cache(std::string name,
                                          std::optional<std::filesystem::path> source_path,
                                          std::uint32_t sample_rate, std::uint16_t channels,
                                          std::uint64_t total_frames, CacheFile cache) {
  return open_sample_cache(std::move(name), std::move(source_path), sample_rate, channels,
                           total_frames, std::move(cache), std::nullopt);
}

CoreResult<AssetHandle> open_sample_cache(std::string name,
                                          std::optional<std::filesystem::path> source_path,
                                          std::uint32_t sample_rate, std::uint16_t channels,
                                          std::uint64_t total_frames, CacheFile cache,
                                          std::optional<PeakPyramid> built) {
  // Every early return drops `cache`, which closes and deletes the file.
  if (channels == 0) {
    // Normalised before sizing, so the byte count and the `Asset` agree on at least one channel.
    channels = 1;
  }
  const auto bytes = sample_bytes(channels, total_frames);
  if (!bytes) {
    return std::unexpected(bytes.error());
  }
  const std::uint64_t byte_count = *bytes;
  const std::uint64_t sample_count = byte_count / 4;
  sample_rate = dsp::floor_rate(sample_rate);

  try {
    // A zero-length asset needs no mapping and takes no peaks; its cache is stored without being
    // checked or read.
    if (byte_count == 0) {
      const std::uint64_t id = g_next_asset_id.fetch_add(1, std::memory_order_seq_cst);
      return std::make_shared<const Asset>(Asset::Key{}, std::move(name), std::move(source_path),
                                           sample_rate, channels, 0, std::move(cache), nullptr, 0,
                                           PeakPyramid{}, id);
    }
    if (!cache.valid()) {
      return std::unexpected(CoreError::io("cache file is not open"));
    }
    struct stat st {};
    // The on-disk size, not `byte_count`, is what gets mapped.
    if (::fstat(cache.fd(), &st) != 0) {
      return std::unexpected(CoreError::io_errno(errno));
    }
    const auto file_len = static_cast<std::uint64_t>(st.st_size);
    // Negative sizes or sizes beyond the signed 64-bit range are refused before they can be cast
    // to a mapping length.
    if (st.st_size < 0 ||
        file_len > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(CoreError::io("memory map length overflows isize"));
    }
    // A file shorter than the samples is refused before mapping; this also
    // covers an empty file, which cannot be mapped at all.
    if (file_len < byte_count) {
      return std::unexpected(CoreError::decode(
          fmt::format("PCM cache truncated: expected {} bytes, got {}", byte_count, file_len)));
    }
    void* base =
        ::mmap(nullptr, static_cast<std::size_t>(file_len), PROT_READ, MAP_SHARED, cache.fd(), 0);
    if (base == MAP_FAILED) {
      return std::unexpected(CoreError::io_errno(errno));
    }
    if (reinterpret_cast<std::uintptr_t>(base) % alignof(float) != 0) {
      // Page-aligned mappings always are; anything else is a broken system.
      std::fputs("mmap base address must be f32-aligned\n", stderr);
      std::abort();
    }
    PeakPyramid peaks;
    // If building the pyramid throws, the fresh mapping is released before the exception reaches
    // the outer handlers, where it becomes an error result.
    try {
      peaks =
          built ? std::move(*built)
                : build_peak_pyramid(std::span<const float>(static_cast<const float*>(base),
                                                            static_cast<std::size_t>(sample_count)),
                                     channels);
    } catch (...) {
      ::munmap(base, static_cast<std::size_t>(file_len));
      throw;
    }
    // Drawn only after the mapping and peaks exist, so earlier failures leave the counter
    // untouched.
    const std::uint64_t id = g_next_asset_id.fetch_add(1, std::memory_order_seq_cst);
    try {
      // If allocating the asset throws, the mapping it would have owned is unmapped here.
      return std::make_shared<const Asset>(Asset::Key{}, std::move(name), std::move(source_path),
                                           sample_rate, channels, total_frames, std::move(cache),
                                           base, static_cast<std::size_t>(file_len),
                                           std::move(peaks), id);
    } catch (...) {
      ::munmap(base, static_cast<std::size_t>(file_len));
      throw;
    }
  } catch (const std::bad_alloc&) {
    // Allocation failures and any other standard exception become Io errors; `cache` is dropped
    // with them.
    return std::unexpected(CoreError::io("out of memory while opening the sample cache"));
  } catch (const std::exception& e) {
    return std::unexpected(CoreError::io(e.what()));
  }
}

CoreResult<AssetHandle> write_sample_cache(std::string name, std::uint32_t sample_rate,
                                           std::span<const float> left,
                                           std::span<const float> right) {
  return write_sample_cache(std::move(name), sample_rate, left, right, open_cache_sink);
}

CoreResult<AssetHandle> write_sample_cache(std::string name, std::uint32_t sample_rate,
                                           std::span<const float> left,
                                           std::span<const float> right,
                                           const SinkOpener& open_sink) {
  // Each call makes its own new cache file; every early return below drops it.
  auto file = create_cache_file();
  if (!file) {
    return std::unexpected(file.error());
  }
  {
    auto sink = open_sink(*file);
    if (!sink) {
      return std::unexpected(sink.error());  // `file` deletes the cache file
    }
    CacheWriter writer(std::move(*sink));
    // Fed the same interleaved blocks that are written, so the finished pyramid matches the file
    // and the samples need not be read back.
    PeakPyramidBuilder peaks(2);
    // Only the frames both channels have are written; a longer channel's tail is ignored.
    const std::size_t frames = std::min(left.size(), right.size());
    std::vector<float> block(kCacheBlockFrames * 2);
    for (std::size_t f0 = 0; f0 < frames; f0 += kCacheBlockFrames) {
      // With 2048-frame blocks, 5000 frames are written as 2048, 2048 and 904.
      const std::size_t n = std::min(kCacheBlockFrames, frames - f0);
      for (std::size_t i = 0; i < n; ++i) {
        block[2 * i] = left[f0 + i];
        block[2 * i + 1] = right[f0 + i];
      }
      const std::span<const float> interleaved(block.data(), 2 * n);
      // A failed append ends the write; the partly written file is deleted with `file`.
      if (auto r = writer.append(interleaved); !r) {
        return std::unexpected(r.error());
      }
      peaks.add(interleaved);
    }
    // Must succeed before the file is opened, since `open_sample_cache` maps the file as it then
    // stands.
    if (auto r = writer.finish(); !r) {
      return std::unexpected(r.error());
    }
    return open_sample_cache(std::move(name), std::nullopt, sample_rate, 2, frames,
                             std::move(*file), std::move(peaks).finish());
  }
}

}  // namespace vorlane::model
