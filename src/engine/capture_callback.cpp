#include "engine/capture_callback.hpp"

#include <spdlog/spdlog.h>

#include <cmath>
#include <string>

#include "engine/log_target.hpp"

namespace vorlane::engine {

namespace {

std::shared_ptr<spdlog::logger> recorder_logger() {
  return target_logger(kRecorderLogTarget);
}

}  // namespace

void capture_data_callback(CaptureCallbackState& state, std::span<const float> buffer) noexcept {
  const ChannelPick& pick = state.pick;
  const std::size_t c = pick.device_channels;
  const std::size_t k = pick.recorded;
  const std::size_t frames = buffer.size() / c;
  float peak = 0.0f;
  // Free slots as last seen; reloaded (once) only when a frame seems not to
  // fit, as the ring itself does for a single push.
  std::uint64_t free_slots = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    const float* q = buffer.data() + f * c;
    const float a = q[pick.source[0]];
    const float b = k == 2 ? q[pick.source[1]] : 0.0f;
    if (free_slots < k) {
      free_slots = ring_free(state.producer);
    }
    if (free_slots >= k) {
      (void)ring_push(state.producer, a);
      if (k == 2) {
        (void)ring_push(state.producer, b);
      }
      free_slots -= k;
    } else {
      ++state.dropped_frames;
    }
    // A NaN compares false and leaves the peak as it is.
    if (std::fabs(a) > peak) {
      peak = std::fabs(a);
    }
    if (k == 2 && std::fabs(b) > peak) {
      peak = std::fabs(b);
    }
  }
  state.shared->input_peak.store(peak, std::memory_order_relaxed);
}

void capture_error_callback(std::string_view text) {
  recorder_logger()->error("CoreAudio input stream error: {}", text);
}

void log_recorder_error(std::string_view message) {
  recorder_logger()->error("{}", message);
}

}  // namespace vorlane::engine
