#include "engine/active_recording.hpp"

namespace vorlane::engine {

ActiveRecording::~ActiveRecording() {
  // Whoever keeps the take has ended the capture and taken the sink out
  // before this (`finish_recording_take`): a recording dropped still running
  // is thrown away with its file, so its writer need not wait for the disk.
  abandon();
  end_capture();
}

void ActiveRecording::stop_capture() noexcept {
  stream.reset();
  if (shared) {
    shared->stop.store(true, std::memory_order_release);
  }
}

void ActiveRecording::abandon() noexcept {
  if (shared) {
    shared->abandoned.store(true, std::memory_order_release);
  }
  stop_capture();
}

void ActiveRecording::end_capture() noexcept {
  stop_capture();
  if (writer.joinable()) {
    writer.join();
  }
}

std::uint64_t ActiveRecording::recorded_frames() const noexcept {
  return shared ? shared->recorded_frames.load(std::memory_order_acquire) : 0;
}

std::uint64_t ActiveRecording::record_head() const noexcept {
  return start_frame + recorded_frames();
}

float ActiveRecording::input_peak() const noexcept {
  return shared ? shared->input_peak.load(std::memory_order_relaxed) : 0.0f;
}

bool ActiveRecording::write_failed() const noexcept {
  return shared && shared->write_failed.load(std::memory_order_acquire);
}

std::vector<std::vector<model::PeakBin>> ActiveRecording::live_bins() const {
  if (!shared) {
    return {};
  }
  // UI thread: the sink is read without `sink_lock` (recording_shared.hpp).
  return shared->sink ? shared->sink->live_bins() : std::vector<std::vector<model::PeakBin>>{};
}

}  // namespace vorlane::engine
