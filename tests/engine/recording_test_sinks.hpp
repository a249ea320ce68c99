#pragma once
// Byte sinks for recording tests: one that keeps the bytes in memory and
// fails chosen writes, one over the real cache file that runs out of room,
// and one over the real cache file whose writes wait for the test (a disk
// slower than the stream).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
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

/// The test's handle on a `GatedSink`: every write waits at the gate until
/// the test opens it, so the disk is as slow as the test wants. A gate left
/// shut gives way (and stays open) after `limit`, and says so, so a fault
/// makes the test fail instead of hanging.
class WriteGate {
 public:
  static constexpr std::chrono::seconds kGateLimit{20};
  explicit WriteGate(std::chrono::seconds limit = kGateLimit) : limit_(limit) {}

  /// Lets every write through from now on.
  void open() {
    {
      std::lock_guard lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  /// Waits (at most `limit`) until a write is waiting at the shut gate.
  bool wait_for_a_held_write(std::chrono::seconds limit = kGateLimit) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, limit, [&] { return held_ > 0 || open_; }) && held_ > 0;
  }
  /// Writes that got through (at the open gate or after the limit).
  int done() {
    std::lock_guard lock(m_);
    return done_;
  }
  /// Whether a write gave up waiting for the gate.
  bool gave_way() {
    std::lock_guard lock(m_);
    return gave_way_;
  }
  /// Called by the sink before each write.
  void pass() {
    std::unique_lock lock(m_);
    ++held_;
    cv_.notify_all();
    if (!cv_.wait_for(lock, limit_, [&] { return open_; })) {
      gave_way_ = true;
      open_ = true;  // once is enough to fail the test
    }
    --held_;
  }
  /// Called by the sink after each write.
  void passed() {
    std::lock_guard lock(m_);
    ++done_;
  }

 private:
  std::chrono::seconds limit_;
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  bool gave_way_ = false;
  int held_ = 0;
  int done_ = 0;
};

/// The real cache file behind a `WriteGate`.
class GatedSink final : public model::ByteSink {
 public:
  GatedSink(std::unique_ptr<model::ByteSink> real, std::shared_ptr<WriteGate> gate)
      : real_(std::move(real)), gate_(std::move(gate)) {}
  core::CoreResult<void> write_all(std::span<const std::byte> bytes) override {
    gate_->pass();
    auto r = real_->write_all(bytes);
    gate_->passed();
    return r;
  }
  /// One system call, as on the real handle: one pass of the gate.
  core::CoreResult<void> write_all_joined(std::span<const std::byte> first,
                                          std::span<const std::byte> second) override {
    gate_->pass();
    auto r = real_->write_all_joined(first, second);
    gate_->passed();
    return r;
  }
  /// A seek and a new length: the slow disk is not asked to write.
  core::CoreResult<void> skip(std::uint64_t bytes) override { return real_->skip(bytes); }

 private:
  std::unique_ptr<model::ByteSink> real_;
  std::shared_ptr<WriteGate> gate_;
};

/// A sink opener for `GatedSink` over the cache file's own handle.
inline model::SinkOpener gated(std::shared_ptr<WriteGate> gate) {
  return
      [gate](const model::CacheFile& file) -> core::CoreResult<std::unique_ptr<model::ByteSink>> {
        auto real = model::open_cache_sink(file);
        if (!real) {
          return std::unexpected(real.error());
        }
        return std::make_unique<GatedSink>(std::move(*real), gate);
      };
}

inline std::vector<float> as_floats(const std::vector<std::byte>& bytes) {
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

}  // namespace vorlane::engine::test_sinks
