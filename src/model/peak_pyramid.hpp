#pragma once
// Waveform overview of an asset: per channel, (min, max, rms) of runs of
// 64, 256, 1024, 4096 and 16384 frames, so a waveform can be drawn at any zoom
// without touching the samples. Built once per asset; never changes.
//
// Also the streaming half of a recording's cache sink: it appends blocks to
// the cache file and keeps live 64-frame bins for the view while recording.
//
// Design notes:
// - Level 0 is computed with oneTBB parallel loops in chunks of 256 bins; each
//   bin is summed in frame order by exactly one task, so the result does not
//   depend on the number of threads. A chunk of 256 bins covers whole bins of
//   every coarser level, so the same task builds those from its own level-0
//   bins while they are still in cache.
// - Bins are summed side by side in vector lanes, one bin of one channel per
//   lane, so each still adds its squares in frame order: the vector paths, the
//   plain path, `PeakPyramidBuilder` and the live bins of a recording agree
//   bit for bit.
// - NaN samples never move min or max (comparisons with NaN are false) but do
//   enter the sum of squares; a min or max that ends non-finite is stored as 0.
// - `write_recording_block` runs on the recorder's writer thread (not the
//   mixer, not a device callback): it may allocate and does file I/O. Readers
//   of the live bins take the read side of the sink's lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "model/peak_bin.hpp"
#include "model/sample_cache.hpp"

namespace vorlane::model {
using core::CoreResult;

/// Allocator of bin arrays. Growing an array does not write the new bins: the
/// builders write every bin they make room for, and zero-filling tens of MB
/// first would fault in every page on one thread before the parallel build
/// starts (on some systems that costs more than the build itself).
template <class T>
struct BinAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = BinAllocator<U>;
  };
  BinAllocator() noexcept = default;
  template <class U>
  BinAllocator(const BinAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  /// A bin made without a value is left for its builder to write.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

/// One channel's bins in time order.
using PeakBins = std::vector<PeakBin, BinAllocator<PeakBin>>;

struct PeakLevel {
  std::uint64_t frames_per_bin = 0;
  /// One list of bins per channel, in time order. Bin i covers frames
  /// [i * frames_per_bin, (i + 1) * frames_per_bin); the last may be shorter.
  std::vector<PeakBins> channels;
  bool operator==(const PeakLevel&) const = default;
};

/// Finest level first. Exactly five levels for audio of at least one frame;
/// no level at all otherwise.
struct PeakPyramid {
  std::vector<PeakLevel> levels;
  bool empty() const noexcept { return levels.empty(); }
  bool operator==(const PeakPyramid&) const = default;
};

inline constexpr std::uint64_t kPeakBaseFrames = 64;
inline constexpr std::size_t kPeakLevelCount = 5;

/// Builds the pyramid of `samples` (interleaved, `channels` per frame; 0 is
/// taken as 1). A trailing partial frame is ignored.
PeakPyramid build_peak_pyramid(std::span<const float> samples, std::uint16_t channels);

/// Builds a pyramid from interleaved samples handed over in pieces, in order
/// (any piece size, frames may be split between pieces): the same bins, bit
/// for bit, as `build_peak_pyramid` over all the pieces joined. Lets the
/// import and the project reader build the pyramid from each block as they
/// write it, without reading the audio a second time.
class PeakPyramidBuilder {
 public:
  /// `channels` 0 is taken as 1.
  explicit PeakPyramidBuilder(std::uint16_t channels);
  void add(std::span<const float> samples);
  /// Makes room for the bins of `frames` frames in one go, when the length
  /// is known (or guessed) in advance; more still fit.
  void reserve(std::uint64_t frames);
  /// Frames taken so far (whole frames only).
  std::uint64_t frames() const noexcept { return frames_; }
  /// The pyramid of everything added; a trailing partial frame is ignored.
  PeakPyramid finish() &&;

 private:
  void take_sample(float s);
  void close_bin();
  std::uint16_t channels_;
  std::vector<PeakBins> level0_;
  std::vector<float> pending_;  // samples of the frame not yet complete
  std::size_t in_frame_ = 0;
  std::vector<float> run_min_;
  std::vector<float> run_max_;
  std::vector<float> run_sumsq_;
  std::size_t in_bin_ = 0;
  std::uint64_t frames_ = 0;
};

/// Streaming sink of a recording: the cache file's write buffer plus live
/// peak bins. One writer at a time; any number of readers.
class RecordingSink {
 public:
  /// `channels` 0 is taken as 1. `frames_per_bin` 0 is taken as 64.
  /// `write_buffer_bytes`: bytes held before they are written to the file.
  RecordingSink(std::uint16_t channels, std::unique_ptr<ByteSink> sink,
                std::uint64_t frames_per_bin = kPeakBaseFrames,
                std::size_t write_buffer_bytes = kCacheWriteBufferBytes);

  std::uint16_t channels() const noexcept { return channels_; }
  /// Frames appended so far; readable from any thread without the lock.
  std::uint64_t frames_written() const noexcept {
    return frames_written_.load(std::memory_order_acquire);
  }
  /// Copy of the finished live bins, one list per channel.
  std::vector<std::vector<PeakBin>> live_bins() const;
  /// Calls `visit` with the finished live bins (one list per channel) while
  /// holding the read lock, so a view can read them without copying; keep
  /// the visit short, the writer waits for it.
  template <class Visit>
  void visit_live_bins(Visit&& visit) const {
    std::shared_lock lock(peaks_mutex_);
    visit(std::span<const std::vector<PeakBin>>(bins_));
  }
  /// Frames each live bin covers.
  std::uint64_t frames_per_bin() const noexcept { return frames_per_bin_; }
  /// Frames counted into the bin not yet finished.
  std::uint64_t pending_frames() const;
  /// The unfinished bin of one channel, as running values.
  struct Running {
    float min;
    float max;
    float sum_sq;
  };
  Running running(std::uint16_t channel) const;
  /// Flushes the write buffer and closes the writing handle.
  CoreResult<void> finish() { return writer_.finish(); }

 private:
  friend CoreResult<void> write_recording_block(RecordingSink& sink, std::span<const float> block);
  friend CoreResult<void> write_recording_silence(RecordingSink& sink, std::uint64_t frames);
  /// Counts `frames` frames into the live bins: the interleaved `whole`, or
  /// silence when it is empty.
  void add_to_live_bins(std::span<const float> whole, std::uint64_t frames);
  std::uint16_t channels_;
  std::atomic<std::uint64_t> frames_written_{0};
  CacheWriter writer_;
  mutable std::shared_mutex peaks_mutex_;
  std::vector<float> run_min_;
  std::vector<float> run_max_;
  std::vector<float> run_sumsq_;
  std::vector<std::vector<PeakBin>> bins_;
  std::uint64_t frames_per_bin_;
  std::uint64_t in_bin_ = 0;
};

/// Appends the whole frames of `block` (interleaved) to the sink's cache file
/// and updates the live bins; a block that does not fit in the write buffer
/// is written with what it holds in one piece (`CacheWriter::append_joined`).
/// A block shorter than one frame changes nothing. On a write failure nothing
/// else changes.
CoreResult<void> write_recording_block(RecordingSink& sink, std::span<const float> block);

/// Appends `frames` frames of silence without writing them where the file
/// allows (`CacheWriter::skip`): a stretch the disk could not take costs it
/// nothing. The live bins count them as zeros. On a failure nothing else
/// changes.
CoreResult<void> write_recording_silence(RecordingSink& sink, std::uint64_t frames);

}  // namespace vorlane::model
