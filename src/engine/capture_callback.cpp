#include "engine/capture_callback.hpp"

#include <spdlog/spdlog.h>

#include <cmath>
#include <string>

#include "core/realtime_guard.hpp"
#include "engine/log_target.hpp"

namespace vorlane::engine {

namespace {

std::shared_ptr<spdlog::logger> recorder_logger() {
  return target_logger(kRecorderLogTarget);
}

}  // namespace

void capture_data_callback(CaptureCallbackState& state, std::span<const float> buffer) noexcept {
  const core::RealtimeGuard guard("capture_data_callback");
  const ChannelPick& pick = state.pick;
  const std::size_t device_channels = pick.device_channels;
  const std::size_t recorded = pick.recorded;  // 1 or 2 channels kept per frame
  const std::size_t frames = buffer.size() / device_channels;
  float peak = 0.0f;
  // Free slots as last seen; reloaded (once) only when a frame seems not to
  // fit, as the ring itself does for a single push.
  std::uint64_t free_slots = 0;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float* samples = buffer.data() + frame * device_channels;
    const float first = samples[pick.source[0]];
    const float second = recorded == 2 ? samples[pick.source[1]] : 0.0f;
    if (free_slots < recorded) {
      free_slots = ring_free(state.producer);
    }
    bool kept = free_slots >= recorded;
    if (kept && state.pending_run > 0) {
      // Told before the frame after it: the writer, once it sees that frame,
      // sees the run too and writes its silence first.
      kept = ring_push(state.runs, DroppedRun{state.pushed_frames, state.pending_run});
      if (kept) {
        state.pending_run = 0;
      }
    }
    if (kept) {
      (void)ring_push(state.producer, first);
      if (recorded == 2) {
        (void)ring_push(state.producer, second);
      }
      free_slots -= recorded;
      ++state.pushed_frames;
    } else {
      ++state.pending_run;
      ++state.dropped_frames;
    }
    // A NaN compares false and leaves the peak as it is.
    if (std::fabs(first) > peak) {
      peak = std::fabs(first);
    }
    if (recorded == 2 && std::fabs(second) > peak) {
      peak = std::fabs(second);
    }
  }
  state.shared->input_peak.store(peak, std::memory_order_relaxed);
  state.shared->dropped_frames.store(state.dropped_frames, std::memory_order_release);
}

void capture_error_callback(RecordingShared& shared, std::string_view text) noexcept {
  const core::RealtimeGuard guard("capture_error_callback");
  shared.capture_error.post(text);
}

void log_posted_capture_error(RecordingShared& shared) {
  if (const std::optional<std::string> text = shared.capture_error.take()) {
    recorder_logger()->error("CoreAudio input stream error: {}", *text);
  }
}

void log_recorder_error(std::string_view message) {
  recorder_logger()->error("{}", message);
}

}  // namespace vorlane::engine
