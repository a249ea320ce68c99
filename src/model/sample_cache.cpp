/*
 * Implements the owning cache file, the byte sinks that writes go through, and the buffered writer
 * that turns f32 samples into little-endian bytes. A cache file is created locked in the temp
 * folder and deleted when its owner drops it. Writers work on a duplicate descriptor wrapped in an
 * `FdSink`, so closing a writer leaves the owner's descriptor open. `CacheWriter` copies samples
 * into its buffer and hands full buffers, joined pieces or skipped stretches to the sink, flushing
 * what it holds before any direct write so bytes land in order. After `finish` the sink is gone
 * and every later write fails as closed.
 */
#include "model/sample_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "core/file_io.hpp"
#include "core/temp_files.hpp"

namespace vorlane::model {
using core::CoreError;

CacheFile::~CacheFile() {
  if (fd_ >= 0) {
    // Delete first, then close; a failed delete is ignored.
    ::unlink(path_.c_str());
    ::close(fd_);
  }
}

CacheFile::CacheFile(CacheFile&& o) noexcept : path_(std::move(o.path_)), fd_(o.fd_) {
  o.fd_ = -1;
}

CacheFile& CacheFile::operator=(CacheFile&& o) noexcept {
  if (this != &o) {
    // The local takes this object's old file and closes and deletes it at the end of the block,
    // before `o`'s file is taken over. The self-check keeps a self-assignment from deleting its
    // own file.
    CacheFile dropped(std::move(*this));
    path_ = std::move(o.path_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

CoreResult<CacheFile> create_cache_file() {
  // Locked while it lives, so a later run can tell it from a file whose
  // process is gone (core/temp_files.hpp).
  auto made = core::create_locked_temp_file(".sf32");
  if (!made) {
    return std::unexpected(made.error());
  }
  return CacheFile(std::move(made->path), made->fd);
}

FdSink::~FdSink() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

CoreResult<void> FdSink::write_all(std::span<const std::byte> bytes) {
  return core::write_all(fd_, bytes);
}

CoreResult<void> FdSink::write_all_joined(std::span<const std::byte> first,
                                          std::span<const std::byte> second) {
  return core::write_all_joined(fd_, first, second);
}

CoreResult<void> ByteSink::write_all_joined(std::span<const std::byte> first,
                                            std::span<const std::byte> second) {
  if (auto r = write_all(first); !r) {
    return r;
  }
  return write_all(second);
}

CoreResult<void> ByteSink::skip(std::uint64_t bytes) {
  static constexpr std::array<std::byte, 4096> kZeros{};
  while (bytes > 0) {
    // Zeros go out in pieces of at most 4096 bytes; 10000 bytes are written as 4096, 4096 and
    // 1808.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kZeros.size()));
    if (auto r = write_all(std::span<const std::byte>(kZeros.data(), n)); !r) {
      return r;
    }
    bytes -= n;
  }
  return {};
}

CoreResult<void> FdSink::skip(std::uint64_t bytes) {
  // Larger counts would wrap when cast to `off_t`.
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::unexpected(CoreError::io_errno(EFBIG));
  }
  // `lseek` returns the new absolute offset, which becomes the file's required end.
  const off_t end = ::lseek(fd_, static_cast<off_t>(bytes), SEEK_CUR);
  if (end < 0 && errno == ESPIPE) {
    return ByteSink::skip(bytes);  // a pipe holds no hole: the zeros go through it
  }
  if (end < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  // The file ends at the last byte written until something is written past
  // the hole; a take that ends in one must still be as long as it says.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  // A file of 1000 bytes positioned at its end and skipping 4000 bytes gets end 5000 and size
  // 1000, so it is extended to 5000. A file already longer than `end` is left as it is.
  if (st.st_size < end && ::ftruncate(fd_, end) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  return {};
}

CoreResult<std::unique_ptr<ByteSink>> open_cache_sink(const CacheFile& file) {
  if (!file.valid()) {
    return std::unexpected(CoreError::io("cache file is not open"));
  }
  // The new descriptor shares the file offset and is close-on-exec; `FdSink` closes it without
  // touching the `CacheFile`'s own.
  const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  return std::make_unique<FdSink>(fd);
}

CacheWriter::CacheWriter(std::unique_ptr<ByteSink> sink, std::size_t capacity)
    : sink_(std::move(sink)), buf_(std::max<std::size_t>(capacity / 4 * 4, 4)) {}

CoreResult<void> CacheWriter::append(std::span<const float> samples) {
  if (!sink_) {
    return std::unexpected(CoreError::io("cache writer is closed"));
  }
  std::size_t i = 0;
  while (i < samples.size()) {
    if (used_ == buf_.size()) {
      if (auto r = flush(); !r) {
        return r;
      }
    }
    // Room is counted in whole samples; `used_` only grows in steps of 4 and the buffer size is a
    // multiple of 4.
    const std::size_t room = (buf_.size() - used_) / 4;
    const std::size_t take = std::min(room, samples.size() - i);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(buf_.data() + used_, samples.data() + i, take * 4);
    } else {
      // Each sample's bits are stored low byte first, giving the same little-endian layout as the
      // `memcpy` path.
      for (std::size_t k = 0; k < take; ++k) {
        const auto bits = std::bit_cast<std::uint32_t>(samples[i + k]);
        for (int b = 0; b < 4; ++b) {
          buf_[used_ + k * 4 + static_cast<std::size_t>(b)] =
              static_cast<std::byte>((bits >> (8 * b)) & 0xffu);
        }
      }
    }
    used_ += take * 4;
    i += take;
  }
  return {};
}

CoreResult<void> CacheWriter::append_direct(std::span<const float> samples) {
  if constexpr (std::endian::native != std::endian::little) {
    return append(samples);  // the bytes must be swapped on the way
  }
  if (auto r = flush(); !r) {
    return r;
  }
  if (auto r = sink_->write_all(std::as_bytes(samples)); !r) {
    return r;
  }
  return {};
}

CoreResult<void> CacheWriter::append_joined(std::span<const float> samples) {
  if (!sink_) {
    return std::unexpected(CoreError::io("cache writer is closed"));
  }
  if constexpr (std::endian::native != std::endian::little) {
    return append(samples);  // the bytes must be swapped on the way
  }
  // With a 262144-byte buffer holding 200000 bytes, 20000 samples (80000 bytes) do not fit, so all
  // 280000 bytes go out in one joined write.
  if (used_ + samples.size_bytes() <= buf_.size()) {
    return append(samples);
  }
  auto r = sink_->write_all_joined(std::span<const std::byte>(buf_.data(), used_),
                                   std::as_bytes(samples));
  used_ = 0;
  return r;
}

CoreResult<void> CacheWriter::skip(std::uint64_t samples) {
  if (auto r = flush(); !r) {
    return r;
  }
  // Guards `samples * sizeof(float)` against overflow.
  if (samples > std::numeric_limits<std::uint64_t>::max() / sizeof(float)) {
    return std::unexpected(CoreError::io_errno(EFBIG));
  }
  return sink_->skip(samples * sizeof(float));
}

CoreResult<void> CacheWriter::flush() {
  if (!sink_) {
    return std::unexpected(CoreError::io("cache writer is closed"));
  }
  if (used_ == 0) {
    return {};
  }
  auto r = sink_->write_all(std::span<const std::byte>(buf_.data(), used_));
  used_ = 0;
  return r;
}

CoreResult<void> CacheWriter::finish() {
  auto r = flush();
  // Dropping the sink closes its descriptor; later calls see a null sink and fail as closed.
  sink_.reset();
  return r;
}

}  // namespace vorlane::model
