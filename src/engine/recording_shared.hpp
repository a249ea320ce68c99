#pragma once
// What a running recording shares between the UI thread, the device capture
// callback and the writer thread "vorlane-recorder".
//
// Design notes:
// - One allocation per recording, held by the `ActiveRecording` (UI thread),
//   the capture callback state (owned by the capture stream) and the writer
//   thread; it lives until the last of them lets go.
// - `stop`, `recorded_frames`, `input_peak` and `dropped_frames` are
//   single-word atomics. The capture callback touches `input_peak` and
//   `dropped_frames` only, with plain stores; its error callback posts
//   `capture_error`.
// - Frames the callback drops (the capture ring is full: the disk did not
//   keep up) are not lost from the take's timing: the callback tells the
//   writer where each run of them belongs through a second small ring of
//   `DroppedRun` records, and the writer puts that many frames of silence
//   there, so later audio stays where it was played against. The silence is
//   skipped in the file (it reads back as zeros) rather than written: a disk
//   that is already too slow must spend its time on the audio. A run is told
//   just before the first frame after it is pushed; a run still going on
//   when the capture ends is the writer's to close at its end, from
//   `dropped_frames`.
// - The sink slot (`sink` and the cache file it fills) is guarded by
//   `sink_lock`: the writer takes the write side once per block and holds it
//   across the block's disk write (as long as a slow or failing disk takes),
//   the finish (`finish_recording_take`, on the job that owns the stopped
//   recording, after the writer has ended) takes it once to take the sink
//   out. The capture callback never takes it.
// - The UI thread never takes `sink_lock`: it reads the `sink` pointer
//   without the lock, and only while the engine still holds the recording.
//   Nothing changes `sink` then (the start puts it in before the writer
//   starts; only the finish takes it out, once the recording has left the
//   engine). The live peak bins it draws every frame are read under the
//   sink's own peaks lock (`RecordingSink::visit_live_bins`), which the
//   writer holds only for the bin update after each write: a frame never
//   waits for the disk.
// - The first write that fails (a full disk, a file-size limit, a failing
//   device) ends what the take keeps: the writer stores why in `write_error`
//   under the lock and then raises `write_failed`, and writes nothing more,
//   so the file holds the take up to that point. The shell reads the flag
//   every frame and ends the recording at once; nothing is logged and
//   nothing allocated on the capture thread for it.
// - Dropping the slot with a sink still in it (a failed start, an error at
//   stop, an engine dropped mid-recording) deletes the unfinished cache file.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>

#include "core/error.hpp"
#include "core/realtime_guard.hpp"
#include "engine/posted_error.hpp"
#include "model/peak_pyramid.hpp"
#include "model/sample_cache.hpp"

namespace vorlane::engine {

/// A run of device frames the capture callback dropped because the capture
/// ring was full.
struct DroppedRun {
  /// Frames pushed into the capture ring before the run: the run belongs
  /// right before frame `position` of the ring's stream.
  std::uint64_t position = 0;
  /// Device frames dropped in the run.
  std::uint64_t frames = 0;
};

/// Runs the callback can tell before the writer has read them. The writer
/// reads one each time it reaches its place; when the list is full, the
/// callback keeps dropping (and counting) until there is room to tell the
/// run, so no run is ever left out.
inline constexpr std::uint64_t kDroppedRunCapacity = 64;

struct RecordingShared {
  RecordingShared() = default;
  RecordingShared(const RecordingShared&) = delete;
  RecordingShared& operator=(const RecordingShared&) = delete;

  /// Set by the stop once the capture stream is gone: the writer drains what
  /// is left and ends.
  std::atomic<bool> stop{false};
  /// Set when the take is given up (its project is being replaced): the
  /// writer writes nothing more and ends after the write it is in, so the
  /// file can go without waiting for the disk to take the rest.
  std::atomic<bool> abandoned{false};
  /// The sink's `frames_written` after the writer's latest block (frames at
  /// the sink's rate).
  std::atomic<std::uint64_t> recorded_frames{0};
  /// Largest magnitude among the recorded samples of the latest capture
  /// callback, linear; replaced on every call.
  std::atomic<float> input_peak{0.0f};
  /// Device frames the capture callback dropped so far (running total,
  /// stored after each callback).
  std::atomic<std::uint64_t> dropped_frames{0};
  /// Of `dropped_frames`, those whose silence the take keeps (the writer's
  /// running total): all of them once the take is finished, unless a write
  /// failed, which ends the take before the later ones.
  std::atomic<std::uint64_t> kept_dropped_frames{0};
  /// The text of the capture stream's error, posted by its error callback for
  /// the UI thread to log (`log_posted_capture_error`).
  PostedError capture_error;

  /// Raised once, after `write_error` is stored (or when the writer itself
  /// stopped): from then on no audio reaches the file.
  std::atomic<bool> write_failed{false};

  /// Guards `sink`, `file` and `write_error` (the UI thread reads `sink`
  /// without it; see the design notes).
  core::SharedMutex sink_lock;
  /// The streaming sink; none once the stop has taken it out.
  std::unique_ptr<model::RecordingSink> sink;
  /// The cache file the sink writes through its second handle.
  model::CacheFile file;
  /// Why the first failed write failed; none while every write succeeded.
  std::optional<core::CoreError> write_error;
};

}  // namespace vorlane::engine
