#pragma once
// The block of words shared without locks by the UI thread, the mixer thread
// "vorlane-mixer" and the device output callback: transport state, the
// generation counter that keeps stale audio out of the device, the meter
// readings and the mixer's wake-up condition variable.
//
// Design notes:
// - One allocation (`std::make_shared<EngineShared>()`), shared by the output
//   block, the mixer thread and the output callback state; it lives until the
//   last of them lets go. Not copyable, not movable.
// - Every field but `output_error` (a slot of its own) is a single-word
//   atomic. The counters `generation`,
//   `meter_reset_count`, `underrun_frames` and `test_tone_requests` change
//   only by atomic increment or addition; the other fields by plain atomic
//   loads and stores. `playing` and `playhead` have several writers: the last
//   write wins.
// - The generation protocol: a writer stores `seek_position` and then raises
//   `generation` with release order (`restart_at` does both); readers load
//   `generation` with acquire order before they load `seek_position`. Frames
//   are tagged with the generation they were rendered for, and the output
//   callback plays only frames of the current one.
// - `wake`/`wake_lock`: the mixer alone waits on `wake`, only while idle and
//   with a deadline. Notifiers hold `wake_lock` while they notify
//   (`wake_mixer`). The device callbacks never take `wake_lock`.
// - `read_ahead_wake`/`read_ahead_lock`: the same for the clip read-ahead
//   "vorlane-ahead", which waits between its passes; the UI thread wakes it
//   (`wake_read_ahead`) when what plays next changed: a new snapshot, play,
//   seek. Neither the mixer nor the device callbacks take that lock.
//   `read_ahead_threads` counts its threads whose body still runs: raised
//   and lowered by that thread alone, read by whoever dropped it (the drop's
//   join orders the lowering before its return).
// - Who writes what: the UI thread the transport and request fields; the
//   mixer the meter fields, `spectrum_bands`, `scope_points`, and at the end
//   of playback `playing` and `playhead`; the output callback `playhead`,
//   `underrun_frames` and the four output levels; the output error callback
//   posts `output_error` and raises `output_failed`; the stream build clears
//   `output_failed` and `stop`.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/realtime_guard.hpp"
#include "engine/posted_error.hpp"

namespace vorlane::engine {

/// Spectrum analyser bands in the shared block.
inline constexpr std::size_t kSpectrumBands = 64;
/// Stereo-scope points in the shared block.
inline constexpr std::size_t kScopePoints = 96;
/// Floor of the spectrum band levels, in dB (their start value).
inline constexpr float kSpectrumFloorDb = -96.0f;
/// Floor of the loudness (LUFS) and true-peak (dBTP) readings; their value
/// after a meter reset.
inline constexpr float kMeterFloor = -70.0f;

static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

struct EngineShared {
  EngineShared() noexcept;
  EngineShared(const EngineShared&) = delete;
  EngineShared& operator=(const EngineShared&) = delete;

  /// Smoothed level in dB of the 64 analyser bands; written by the mixer.
  std::array<std::atomic<float>, kSpectrumBands> spectrum_bands;
  /// Stereo scope of the last master block; written by the mixer.
  std::array<std::atomic<std::uint32_t>, kScopePoints> scope_points;
  /// Timeline frame (project rate) of the newest frame handed to the device.
  std::atomic<std::uint64_t> playhead{0};
  /// Frame the mixer renders from after a generation change.
  std::atomic<std::uint64_t> seek_position{0};
  /// Transport generation; raised by play, seek, stop and stream rebuilds.
  std::atomic<std::uint64_t> generation{1};
  /// Track followed by the spectrum analyser and the track gain-reduction
  /// meter; 0 names no track.
  std::atomic<std::uint64_t> analysed_track_id{0};
  /// A change asks the mixer to reset the loudness and true-peak meters.
  std::atomic<std::uint64_t> meter_reset_count{0};
  /// Device frames the callback had no frame for (running total).
  std::atomic<std::uint64_t> underrun_frames{0};
  /// Each increment plays the speaker test tone once.
  std::atomic<std::uint64_t> test_tone_requests{0};
  /// Wakes the idle mixer; paired with `wake_lock`.
  std::condition_variable_any wake;
  /// Output level of the last device buffer, linear; written by the callback.
  std::atomic<float> out_peak_left{0.0f};
  std::atomic<float> out_peak_right{0.0f};
  std::atomic<float> out_rms_left{0.0f};
  std::atomic<float> out_rms_right{0.0f};
  /// Compressor gain reduction of the analysed track, in dB.
  std::atomic<float> track_gain_reduction_db{0.0f};
  /// Master compressor gain reduction, in dB.
  std::atomic<float> master_gain_reduction_db{0.0f};
  /// Master limiter gain reduction, in dB.
  std::atomic<float> limiter_gain_reduction_db{0.0f};
  /// Loudness in LUFS and true peak in dBTP, clamped to their floors.
  std::atomic<float> short_term_lufs{kMeterFloor};
  std::atomic<float> integrated_lufs{kMeterFloor};
  std::atomic<float> true_peak_db{kMeterFloor};
  std::atomic<float> true_peak_max_db{kMeterFloor};
  /// Phase correlation of the master output, -1..1.
  std::atomic<float> correlation{0.0f};
  /// Total delay-compensation latency, in ms.
  std::atomic<float> latency_ms{0.0f};
  /// The transport runs.
  std::atomic<bool> playing{false};
  /// The analyser follows the master output instead of a track.
  std::atomic<bool> analyser_on_master{false};
  /// The device reported a stream error (set by the error callback, cleared
  /// by every stream build).
  std::atomic<bool> output_failed{false};
  /// The text of the output stream's error, posted by the error callback for
  /// the UI thread to log (`log_posted_output_error`).
  PostedError output_error;
  /// The mixer thread must end (set by `stop_output_stream`, cleared by every
  /// stream build).
  std::atomic<bool> stop{false};
  /// The mutex paired with `wake`.
  core::Mutex wake_lock;
  /// Calls of `wake_mixer` so far, guarded by `wake_lock`: a waiter that
  /// compares it tells a notification from a spurious wake-up.
  std::uint64_t wake_calls = 0;
  /// Wakes the clip read-ahead between its passes; paired with
  /// `read_ahead_lock`.
  std::condition_variable_any read_ahead_wake;
  /// The mutex paired with `read_ahead_wake`.
  core::Mutex read_ahead_lock;
  /// Calls of `wake_read_ahead` so far, guarded by `read_ahead_lock`.
  std::uint64_t read_ahead_calls = 0;
  /// Clip read-ahead threads whose body runs: after a `ClipReadAhead` is
  /// dropped, 0 tells that its thread no longer touches this block.
  std::atomic<std::uint32_t> read_ahead_threads{0};

  /// Notifies every waiter of `wake` while holding `wake_lock`. The mixer is
  /// the only waiter. Never call from a device callback.
  void wake_mixer();

  /// Has the clip read-ahead pass at once (it stays idle for its period
  /// otherwise). UI thread; never from the mixer or a device callback.
  void wake_read_ahead();

  /// Stores `frame` as the seek position, then raises the generation by one
  /// (release): the mixer restarts there and only frames of the new
  /// generation are played. Does not wake the mixer.
  void restart_at(std::uint64_t frame) noexcept;

  /// Sets the short-term and integrated loudness and the true peak and its
  /// maximum to the -70 floor, and counts one meter reset for the mixer.
  void reset_meter_readings() noexcept;
};

}  // namespace vorlane::engine
