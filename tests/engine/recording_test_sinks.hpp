#pragma once
// Byte sinks for recording tests: one that keeps the bytes in memory and one
// that fails chosen writes.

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

inline std::vector<float> as_floats(const std::vector<std::byte>& bytes) {
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

}  // namespace vorlane::engine::test_sinks
