#include "engine/output_block.hpp"

namespace vorlane::engine {

OutputBlock::~OutputBlock() {
  if (shared) {
    shared->playing.store(false, std::memory_order_release);
    shared->stop.store(true, std::memory_order_release);
    shared->wake_mixer();
  }
  stream.reset();
  if (mixer_thread.joinable()) {
    mixer_thread.join();
  }
}

}  // namespace vorlane::engine
