#pragma once
// The capture stream's callbacks: they copy the recorded channels of every
// device frame into the capture ring and publish the input peak.
//
// Design notes:
// - Both run on the device layer's capture thread. `capture_data_callback`
//   never allocates, locks, logs or waits: it copies samples into the
//   lock-free ring and stores one atomic (under `core::RealtimeGuard`, which
//   fails a test build on any of those). `capture_error_callback` runs there
//   too: it posts the error's text for the UI thread, which logs it.
// - Frames stay whole in the ring: a frame is pushed only when all K of its
//   samples fit, otherwise the whole frame is dropped. The writer and the sink
//   can then rely on the ring holding frames in channel order.
// - A dropped frame keeps its place in time: the callback counts each run of
//   drops and tells it (`DroppedRun`, recording_shared.hpp) on the run ring
//   before it pushes the next frame, which the writer then finds after the
//   run's silence. Telling the run first matters: once the writer sees that
//   frame it also sees the run. With no room to tell a run, the frame is
//   dropped into it.
// - The channel choice is resolved once, when the stream is built
//   (`ChannelPick`): the callback reads only indices below the device's
//   channel count.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/recording_channels.hpp"
#include "engine/recording_shared.hpp"
#include "engine/spsc_ring.hpp"

namespace vorlane::engine {

/// Target of the recorder's log events.
inline constexpr std::string_view kRecorderLogTarget = "vorlane_engine::recorder";

/// Owned by the capture stream's data callback.
struct CaptureCallbackState {
  /// Producing side of the capture ring (K samples per frame).
  RingProducer<float> producer;
  /// The engine's choice when the stream was built.
  RecordingChannels choice;
  /// The choice resolved against the device: C, K and the source channels.
  ChannelPick pick;
  /// The recording's shared block (for `input_peak`).
  std::shared_ptr<RecordingShared> shared;
  /// Producing side of the run ring: where dropped frames belong.
  RingProducer<DroppedRun> runs;
  /// Frames pushed into the capture ring so far.
  std::uint64_t pushed_frames = 0;
  /// Frames of the drop run going on, not told yet.
  std::uint64_t pending_run = 0;
  /// Frames that found no room (running total; stored into the shared
  /// block's `dropped_frames` after each call).
  std::uint64_t dropped_frames = 0;
};

/// One device buffer of interleaved samples: floor(n / C) whole frames; a
/// trailing partial frame is ignored. Pushes the recorded samples of each
/// frame (whole frames only; a frame without room is dropped and counted
/// into the run of drops, which is told before the next pushed frame) and
/// stores the peak of the recorded samples (0 when the buffer held no whole
/// frame; NaN samples leave it unchanged) and the running drop count.
void capture_data_callback(CaptureCallbackState& state, std::span<const float> buffer) noexcept;

/// Posts the stream error for the UI thread (`capture_error`); the
/// recording goes on. Runs on the device's audio thread: allocates nothing,
/// logs nothing.
void capture_error_callback(RecordingShared& shared, std::string_view text) noexcept;

/// UI thread: logs the posted stream error, if any, at error level on the
/// recorder's target ("CoreAudio input stream error: " + text).
void log_posted_capture_error(RecordingShared& shared);

/// Logs `message` at error level on the recorder's target.
void log_recorder_error(std::string_view message);

}  // namespace vorlane::engine
