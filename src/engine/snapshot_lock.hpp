#pragma once
// The snapshot lock: a read-write lock over the shared reference to the
// current `PlaybackSnapshot`.
//
// Design notes:
// - The UI thread takes the write side only to exchange two references
//   (`publish`); the snapshot is built before, outside the lock.
// - The mixer takes the read side once per fill cycle, only to add its own
//   reference (`current`), and works on that reference for the whole cycle,
//   so a new snapshot takes effect at the next cycle, never in the middle.
// - The replaced snapshot is released after the write side is let go: when it
//   was the last holder of an asset, the asset's cache file is deleted then,
//   and the mixer never waits behind that file system work.
// - Shared by reference count between the output block and the mixer thread.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace vorlane::engine {

struct PlaybackSnapshot;

class SnapshotLock {
 public:
  explicit SnapshotLock(std::shared_ptr<const PlaybackSnapshot> initial) noexcept
      : snapshot_(std::move(initial)) {}
  SnapshotLock(const SnapshotLock&) = delete;
  SnapshotLock& operator=(const SnapshotLock&) = delete;

  /// A new reference to the current snapshot (read side, held for the copy
  /// of one reference only).
  std::shared_ptr<const PlaybackSnapshot> current() const {
    std::shared_lock lock(mutex_);
    return snapshot_;
  }

  /// Puts `next` in place of the current snapshot (write side, held for the
  /// exchange only). The old reference is dropped after the lock is released.
  void publish(std::shared_ptr<const PlaybackSnapshot> next) {
    {
      std::unique_lock lock(mutex_);
      snapshot_.swap(next);
    }
    next.reset();  // the previous snapshot, released outside the lock
  }

 private:
  mutable std::shared_mutex mutex_;
  std::shared_ptr<const PlaybackSnapshot> snapshot_;
};

}  // namespace vorlane::engine
