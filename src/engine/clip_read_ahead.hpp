#pragma once
// Read-ahead of clip audio: the thread "vorlane-ahead" asks the system to
// read into memory the parts of the sample cache files that the audible
// clips play in the next seconds. The mixer reads clips straight from their
// memory maps; a page the system evicted (or never read) would make it wait
// for the disk in the middle of a block.
//
// Design notes:
// - `clips_ahead` is the rule (which asset frames play in a window of the
//   timeline), `read_ahead_pass` one pass of the thread over explicit state,
//   `ClipReadAhead` the thin thread around it.
// - The mixer thread's body starts the thread and stops and joins it before
//   it returns; the thread uses the shared block and the snapshot lock that
//   the body holds references to.
// - A pass reads the playhead and takes one reference to the current
//   snapshot (the read side of the snapshot lock, as the mixer does); a
//   replaced snapshot stays on the lock's reclaim list, so the pass never
//   drops its last reference.
// - Each range is a hint (`Asset::read_ahead`): the system reads in the
//   background and the thread never waits for the disk. The thread may
//   allocate and makes system calls: it is no real-time thread, and the
//   mixer never waits for it.

#include <condition_variable>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/realtime_guard.hpp"
#include "engine/engine_shared.hpp"
#include "engine/playback_snapshot.hpp"
#include "engine/snapshot_lock.hpp"
#include "model/asset.hpp"

namespace vorlane::engine {

/// How far ahead of the playhead the clips are read, in seconds.
inline constexpr std::uint64_t kReadAheadSeconds = 2;

/// Time between two passes of the thread, in ms.
inline constexpr std::uint32_t kReadAheadPeriodMs = 100;

/// While stopped with nothing changed, a pass reads ahead again after this
/// many passes (pages may have been evicted meanwhile).
inline constexpr std::uint32_t kReadAheadIdlePasses = 10;

/// Frames of one asset to read ahead.
struct ReadAheadRange {
  const model::Asset* asset = nullptr;  ///< valid while the snapshot is
  std::uint64_t first_frame = 0;        ///< in the asset's frames
  std::uint64_t frames = 0;
  bool operator==(const ReadAheadRange&) const = default;
};

/// Appends to `out` the asset frames that the unmuted clips of the audible
/// tracks of `snapshot` play in the `frames` timeline frames from
/// `position`. When the snapshot loops the window wraps at the loop end, as
/// playback does. Ranges stop at the end of their asset.
void clips_ahead(const PlaybackSnapshot& snapshot, std::uint64_t position, std::uint64_t frames,
                 std::vector<ReadAheadRange>& out);

/// What the passes of one thread remember.
struct ReadAheadState {
  /// What the last pass that read ahead asked for (its snapshot may be gone).
  std::vector<ReadAheadRange> ranges;
  std::uint64_t revision = 0;  ///< the snapshot revision it covered
  std::uint64_t position = 0;  ///< the playhead it started from
  bool done = false;           ///< a pass has read ahead
  std::uint32_t idle_passes = 0;
};

/// One pass: reads ahead the `kReadAheadSeconds` of the current snapshot
/// from the playhead while playing, when the snapshot or the playhead
/// changed, and every `kReadAheadIdlePasses` passes otherwise. Returns
/// whether it read ahead (then `state.ranges` is what it asked for).
bool read_ahead_pass(ReadAheadState& state, const EngineShared& shared,
                     const SnapshotLock& snapshot_lock);

/// The thread: a pass every `kReadAheadPeriodMs` from its start until it is
/// dropped. `shared` and `snapshot_lock` must outlive it.
class ClipReadAhead {
 public:
  ClipReadAhead(const EngineShared& shared, const SnapshotLock& snapshot_lock);
  /// Stops the thread and joins it (within one pass).
  ~ClipReadAhead();
  ClipReadAhead(const ClipReadAhead&) = delete;
  ClipReadAhead& operator=(const ClipReadAhead&) = delete;

 private:
  void thread_main() noexcept;

  const EngineShared& shared_;
  const SnapshotLock& snapshot_lock_;
  core::Mutex lock_;
  std::condition_variable_any wake_;
  bool stopping_ = false;  // guarded by lock_
  std::thread thread_;     // last: started when everything else is ready
};

}  // namespace vorlane::engine
