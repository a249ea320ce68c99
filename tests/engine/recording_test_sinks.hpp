#pragma once
// Byte sinks for recording tests: one that keeps the bytes in memory and
// fails chosen writes, and one over the real cache file that runs out of room.

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "model/sample_cache.hpp"

namespace vorlane::engine::test_sinks {

/// Keeps every byte written; shares its store so the test can read it after
/// the sink has been handed over.
class MemorySink final : public model::ByteSink {
 public:
  explicit MemorySink(std::shared_ptr<std::vector<std::byte>> store) : store_(std::move(store)) {}
  core::CoreResult<void> write_all(std::span<const std::byte> bytes) override {
    ++writes_;
    if (fail_writes_.contains(writes_)) {
      return std::unexpected(core::CoreError::io("disk full"));
    }
    store_->insert(store_->end(), bytes.begin(), bytes.end());
    return {};
  }
  /// Makes the n-th write (1-based) fail.
  void fail_write(int n) { fail_writes_.insert(n); }

 private:
  std::shared_ptr<std::vector<std::byte>> store_;
  std::set<int> fail_writes_;
  int writes_ = 0;
};

/// The real cache file with room for `room` bytes: a write that would pass
/// that stores what fits, then fails with `err` (ENOSPC, EFBIG, EIO...), as
/// the system does at a full disk or a file-size limit.
class FullDiskSink final : public model::ByteSink {
 public:
  FullDiskSink(std::unique_ptr<model::ByteSink> real, std::size_t room, int err)
      : real_(std::move(real)), room_(room), err_(err) {}
  core::CoreResult<void> write_all(std::span<const std::byte> bytes) override {
    const std::size_t fits = std::min(bytes.size(), room_);
    if (fits > 0) {
      if (auto r = real_->write_all(bytes.first(fits)); !r) {
        return r;
      }
      room_ -= fits;
    }
    if (fits < bytes.size()) {
      return std::unexpected(core::CoreError::io_errno(err_));
    }
    return {};
  }

 private:
  std::unique_ptr<model::ByteSink> real_;
  std::size_t room_;
  int err_;
};

/// A sink opener for `FullDiskSink` over the cache file's own handle.
inline model::SinkOpener full_disk(std::size_t room, int err) {
  return [room,
          err](const model::CacheFile& file) -> core::CoreResult<std::unique_ptr<model::ByteSink>> {
    auto real = model::open_cache_sink(file);
    if (!real) {
      return std::unexpected(real.error());
    }
    return std::make_unique<FullDiskSink>(std::move(*real), room, err);
  };
}

inline std::vector<float> as_floats(const std::vector<std::byte>& bytes) {
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

}  // namespace vorlane::engine::test_sinks
