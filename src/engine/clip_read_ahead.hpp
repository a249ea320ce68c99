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
//   background. The thread may allocate, makes system calls and waits for
//   the disk (below): it is no real-time thread. The mixer never waits for
//   it, and the UI thread only when the output stops (the join, within one
//   pass).
// - Waking: the thread passes every `kReadAheadPeriodMs`, and at once when
//   the UI thread wakes it (`EngineShared::wake_read_ahead`: a new
//   snapshot, play, seek, stop), so the pages of a start are asked for before
//   the first block needs them, not up to a period later. The UI thread
//   only notifies; the hints themselves are system calls that may wait for
//   the disk queue, so they stay on this thread.
// - Head start: a pass asks for the first `kReadAheadHeadMs` of every range
//   (`heads_first`), waits until their pages are in, and only then asks for
//   the rest: the pages of the next blocks of all the clips come first, not
//   behind seconds of every clip queued on the disk with them.

#include <atomic>
#include <chrono>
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

/// The start of every range that a pass asks for before the rest, in ms.
inline constexpr std::uint64_t kReadAheadHeadMs = 200;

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

/// Puts the first `head_frames` of every range of `ranges` first, in their
/// order, then what is left of each, in their order (a range no longer than
/// `head_frames` stays whole). Gives the number of heads (the number of
/// ranges given).
std::size_t heads_first(std::vector<ReadAheadRange>& ranges, std::uint64_t head_frames);

/// What the passes of one thread remember.
struct ReadAheadState {
  /// What the last pass that read ahead asked for, in the order asked (its
  /// snapshot may be gone).
  std::vector<ReadAheadRange> ranges;
  std::uint64_t revision = 0;  ///< the snapshot revision it covered
  std::uint64_t position = 0;  ///< the playhead it started from
  bool done = false;           ///< a pass has read ahead
  std::uint32_t idle_passes = 0;
};

/// One pass: reads ahead the `kReadAheadSeconds` of the current snapshot
/// from the playhead, heads first (waiting until they are in), while playing, when the snapshot or
/// the playhead changed, and every `kReadAheadIdlePasses` passes otherwise. Returns whether it read
/// ahead (then `state.ranges` is what it asked for).
bool read_ahead_pass(ReadAheadState& state, const EngineShared& shared,
                     const SnapshotLock& snapshot_lock);

/// The thread: a pass at its start, then one every `period` and one at
/// every wake, until it is dropped. `shared` and `snapshot_lock` must
/// outlive it. The thread counts itself in `shared.read_ahead_threads`
/// while its body runs.
class ClipReadAhead {
 public:
  ClipReadAhead(EngineShared& shared, const SnapshotLock& snapshot_lock,
                std::chrono::milliseconds period = std::chrono::milliseconds(kReadAheadPeriodMs));
  /// Stops the thread and joins it (within one pass).
  ~ClipReadAhead();
  ClipReadAhead(const ClipReadAhead&) = delete;
  ClipReadAhead& operator=(const ClipReadAhead&) = delete;

  /// Passes made so far; raised (and notified) after each, so a caller can
  /// wait for the next one (`passes().wait(seen)`).
  const std::atomic<std::uint64_t>& passes() const noexcept { return passes_; }

 private:
  void thread_main() noexcept;

  EngineShared& shared_;
  const SnapshotLock& snapshot_lock_;
  const std::chrono::milliseconds period_;
  std::atomic<std::uint64_t> passes_{0};
  bool stopping_ = false;  // guarded by shared_.read_ahead_lock
  std::thread thread_;     // last: started when everything else is ready
};

}  // namespace vorlane::engine
