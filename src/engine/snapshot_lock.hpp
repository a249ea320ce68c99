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
// - Releasing a snapshot can destroy assets (unmapping, closing and deleting
//   their cache files) and track processors, work that must never land on
//   the mixer thread. So the mixer never drops the last reference: a
//   replaced snapshot goes to a reclaim list that only the publishing side
//   (the UI thread) drains, releasing a snapshot once that list holds its
//   only reference (`reclaim`, run at every `publish` and by the engine once
//   per UI frame). A reference the mixer drops at the end of its fill cycle
//   then only lowers the count. What is left goes with the lock.
// - Shared by reference count between the output block and the mixer thread.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "core/realtime_guard.hpp"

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
    // The one lock the mixer's contract names: its writer holds it only to
    // exchange two references.
    const core::RealtimeAllowed allowed("the read side of the snapshot lock");
    std::shared_lock lock(mutex_);
    return snapshot_;
  }

  /// Puts `next` in place of the current snapshot (write side, held for the
  /// exchange only). The old one joins the reclaim list; then the list is
  /// reclaimed.
  void publish(std::shared_ptr<const PlaybackSnapshot> next) {
    {
      std::unique_lock lock(mutex_);
      snapshot_.swap(next);
    }
    std::lock_guard guard(retired_lock_);
    if (next) {
      retired_.push_back(std::move(next));
    }
    reclaim_locked();
  }

  /// Releases every replaced snapshot that nobody but the reclaim list holds
  /// any more (the mixer cannot take a new reference to a replaced one).
  /// Not for the mixer thread. Gives the number still held elsewhere.
  std::size_t reclaim() {
    std::lock_guard guard(retired_lock_);
    reclaim_locked();
    return retired_.size();
  }

 private:
  void reclaim_locked() {
    std::erase_if(retired_, [](std::shared_ptr<const PlaybackSnapshot>& s) {
      if (s.use_count() != 1) {
        return false;
      }
      s.reset();  // the last reference: released here, on this thread
      return true;
    });
  }

  mutable core::SharedMutex mutex_;
  std::shared_ptr<const PlaybackSnapshot> snapshot_;
  core::Mutex retired_lock_;  // never taken by the mixer
  std::vector<std::shared_ptr<const PlaybackSnapshot>> retired_;
};

}  // namespace vorlane::engine
