#pragma once
// Sample cache files (`.sf32`) and the buffered writer that fills them.
//
// A cache file is headerless: frame after frame of little-endian f32 samples,
// channel 0 first. Channel count, frame count and rate live in the `Asset`.
//
// Design notes:
// - `create_cache_file` makes ".tmp" + six random characters + ".vorlane.sf32"
//   in the system temp folder (exclusive, mode 0600, close-on-exec), holds an
//   advisory lock on it while it is open (so a later run removes it only
//   once its process is gone, core/temp_files.hpp) and keeps the
//   descriptor. Nothing ever reopens the file by path.
// - `CacheFile` owns the file: dropping it closes the descriptor and deletes
//   the file. `release` is the only way to keep a file past its owner, and no
//   code path in the program uses it except to hand the file to an asset.
// - Writers get a second descriptor (`dup`) wrapped in a `ByteSink`, so the
//   asset keeps the original for its mapping. Tests substitute a failing sink
//   through `SinkOpener` to reach the clean-up paths (tests run as root, so
//   permissions cannot make writes fail).
// - Everything here may allocate and do I/O: never call it on the mixer or a
//   device callback thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/error.hpp"

namespace vorlane::model {
using core::CoreResult;

/// Bytes held by a cache writer before it writes them out (256 KiB).
inline constexpr std::size_t kCacheWriteBufferBytes = 262144;
/// Frames interleaved per block by the writers of generated and rendered audio.
inline constexpr std::size_t kCacheBlockFrames = 2048;

/// An open, owned sample cache file. Move-only; the destructor closes the
/// descriptor and deletes the file (a failed delete is ignored).
class CacheFile {
 public:
  CacheFile() = default;
  CacheFile(std::filesystem::path path, int fd) noexcept : path_(std::move(path)), fd_(fd) {}
  ~CacheFile();
  CacheFile(CacheFile&& o) noexcept;
  CacheFile& operator=(CacheFile&& o) noexcept;
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  bool valid() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

/// Creates a new, empty cache file in the system temp folder ($TMPDIR or
/// /tmp). Fails with `CoreError::Io`.
CoreResult<CacheFile> create_cache_file();

/// Destination of buffered cache writes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes every byte or fails with `CoreError::Io`.
  virtual CoreResult<void> write_all(std::span<const std::byte> bytes) = 0;
  /// Writes `first`, then `second`, as one piece where the sink can (one
  /// system call for `FdSink`); this default writes them one after the
  /// other. Fails with `CoreError::Io`.
  virtual CoreResult<void> write_all_joined(std::span<const std::byte> first,
                                            std::span<const std::byte> second);
  /// Goes on `bytes` further, leaving bytes that read back as zeros. A file
  /// does it without writing them (`FdSink`); this default writes the zeros.
  /// Fails with `CoreError::Io`.
  virtual CoreResult<void> skip(std::uint64_t bytes);
};

/// Writes to an owned file descriptor (closed on destruction).
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) noexcept : fd_(fd) {}
  ~FdSink() override;
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;
  CoreResult<void> write_all(std::span<const std::byte> bytes) override;
  CoreResult<void> write_all_joined(std::span<const std::byte> first,
                                    std::span<const std::byte> second) override;
  /// Seeks forward and extends the file to the new end: the disk is not
  /// written, the skipped range reads back as zeros (a hole). A descriptor
  /// that cannot seek (a pipe) gets the zeros written.
  CoreResult<void> skip(std::uint64_t bytes) override;

 private:
  int fd_;
};

/// Opens the second, writing handle on a cache file.
using SinkOpener = std::function<CoreResult<std::unique_ptr<ByteSink>>(const CacheFile&)>;

/// The production opener: a duplicate of the cache file's own descriptor.
CoreResult<std::unique_ptr<ByteSink>> open_cache_sink(const CacheFile& file);

/// Buffers f32 samples as little-endian bytes and writes them to a sink in
/// pieces of at most `capacity` bytes.
class CacheWriter {
 public:
  explicit CacheWriter(std::unique_ptr<ByteSink> sink,
                       std::size_t capacity = kCacheWriteBufferBytes);
  /// Appends samples; writes out full buffers. Fails with `CoreError::Io`.
  CoreResult<void> append(std::span<const float> samples);
  /// Writes out what is buffered, then `samples` straight to the sink in one
  /// piece, without copying them through the buffer: for pieces at least as
  /// large as the buffer. Fails with `CoreError::Io`.
  CoreResult<void> append_direct(std::span<const float> samples);
  /// Appends samples as `append` while they fit in the buffer; samples that
  /// do not fit are written together with what it holds, in one piece
  /// (`ByteSink::write_all_joined`), so a writer that has fallen behind
  /// catches up in fewer, larger writes. Fails with `CoreError::Io`.
  CoreResult<void> append_joined(std::span<const float> samples);
  /// Writes out what is buffered, then goes on `samples` samples that read
  /// back as zeros without writing them where the sink can (`ByteSink::skip`).
  /// Fails with `CoreError::Io`.
  CoreResult<void> skip(std::uint64_t samples);
  /// Writes out whatever is buffered.
  CoreResult<void> flush();
  /// Flushes and closes the sink (its descriptor). The writer is unusable after.
  CoreResult<void> finish();

 private:
  std::unique_ptr<ByteSink> sink_;
  std::vector<std::byte> buf_;
  std::size_t used_ = 0;
};

}  // namespace vorlane::model
