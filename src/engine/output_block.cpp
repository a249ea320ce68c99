/*
 * Stops a block's stream and mixer thread before the block is reused or destroyed, so at most one
 * of each runs, then moves the other block's fields over.
 */
#include "engine/output_block.hpp"

namespace vorlane::engine {

void OutputBlock::stop_running() noexcept {
  // With neither running, the shared flags are left alone, so an emptied block keeps its transport
  // state.
  if (!stream && !mixer_thread.joinable()) {
    return;
  }
  if (shared) {
    shared->playing.store(false, std::memory_order_release);
    shared->stop.store(true, std::memory_order_release);
    shared->wake_mixer();
  }
  // The stream goes first, ending the callbacks; the mixer was woken with `stop` already set, so
  // the join cannot hang in its idle wait.
  stream.reset();
  if (mixer_thread.joinable()) {
    mixer_thread.join();
  }
}

OutputBlock& OutputBlock::operator=(OutputBlock&& other) noexcept {
  if (this != &other) {
    stop_running();
    stream = std::move(other.stream);
    device_name = std::move(other.device_name);
    shared = std::move(other.shared);
    snapshot_lock = std::move(other.snapshot_lock);
    registry = std::move(other.registry);
    processor_cache = std::move(other.processor_cache);
    published_revision = other.published_revision;
    mixer_thread = std::move(other.mixer_thread);
    device_rate = other.device_rate;
    channels = other.channels;
  }
  return *this;
}

OutputBlock::~OutputBlock() {
  stop_running();
}

}  // namespace vorlane::engine
