#include "engine/mixer_workers.hpp"

#include <pthread.h>

#include <algorithm>
#include <string>

#include "core/realtime_guard.hpp"

namespace vorlane::engine {

MixerWorkers::MixerWorkers(std::size_t helpers) {
  threads_.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    threads_.emplace_back([this, i] {
      const std::string name = "vorlane-mix-" + std::to_string(i + 1);
      pthread_setname_np(pthread_self(), name.c_str());
      helper_main();
    });
  }
}

MixerWorkers::~MixerWorkers() {
  stopping_.store(true, std::memory_order_release);
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
  for (std::thread& t : threads_) {
    t.join();
  }
}

void MixerWorkers::run_items(std::uint32_t sequence) noexcept {
  const ItemFn fn = fn_.load(std::memory_order_relaxed);
  void* const context = context_.load(std::memory_order_relaxed);
  const std::size_t count = count_.load(std::memory_order_relaxed);
  std::uint64_t word = claim_.load(std::memory_order_acquire);
  for (;;) {
    if (static_cast<std::uint32_t>(word >> 32) != sequence) {
      return;  // a later job: nothing of this one is left
    }
    const std::size_t item = static_cast<std::uint32_t>(word);
    if (item >= count) {
      return;
    }
    if (!claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
      continue;
    }
    fn(context, item);
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      done_.notify_all();
    }
    word = claim_.load(std::memory_order_acquire);
  }
}

void MixerWorkers::helper_main() noexcept {
  std::uint32_t seen = 0;
  for (;;) {
    wake_.wait(seen, std::memory_order_acquire);
    seen = wake_.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_acquire)) {
      return;
    }
    const auto sequence = static_cast<std::uint32_t>(claim_.load(std::memory_order_acquire) >> 32);
    // The items are the mixer's: the same real-time rules hold here.
    const core::RealtimeGuard guard("mixer helper");
    run_items(sequence);
  }
}

void MixerWorkers::run(std::size_t count, ItemFn fn, void* context) noexcept {
  if (count == 0) {
    return;
  }
  if (threads_.empty() || count == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      fn(context, i);
    }
    return;
  }
  // The previous job is finished (run waits for it), so nobody reads these
  // until the new sequence number is published below.
  fn_.store(fn, std::memory_order_relaxed);
  context_.store(context, std::memory_order_relaxed);
  count_.store(count, std::memory_order_relaxed);
  done_.store(0, std::memory_order_relaxed);
  const auto sequence =
      static_cast<std::uint32_t>(claim_.load(std::memory_order_relaxed) >> 32) + 1;
  claim_.store(static_cast<std::uint64_t>(sequence) << 32, std::memory_order_release);
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
  run_items(sequence);
  for (std::size_t d = done_.load(std::memory_order_acquire); d < count;
       d = done_.load(std::memory_order_acquire)) {
    done_.wait(d, std::memory_order_acquire);
  }
}

std::size_t default_mixer_helpers() noexcept {
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  return std::min<std::size_t>(hw - 1, 3);
}

}  // namespace vorlane::engine
