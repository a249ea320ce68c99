#include "engine/mixer_workers.hpp"

#include <pthread.h>

#include <algorithm>
#include <string>

#include "core/realtime_guard.hpp"

namespace vorlane::engine {

namespace {

// The claim word: the job's sequence number in the high half, the next item
// to claim in the low half.
constexpr std::uint64_t claim_word(std::uint32_t sequence, std::uint32_t item) noexcept {
  return static_cast<std::uint64_t>(sequence) << 32 | item;
}
constexpr std::uint32_t sequence_of(std::uint64_t word) noexcept {
  return static_cast<std::uint32_t>(word >> 32);
}
constexpr std::uint32_t item_of(std::uint64_t word) noexcept {
  return static_cast<std::uint32_t>(word);
}
// The item half of a word whose job is being stored: nothing can be claimed.
constexpr std::uint32_t kClosed = UINT32_MAX;

}  // namespace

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

void MixerWorkers::run_items(std::uint64_t word) noexcept {
  // Acquire loads: a value of a later job makes that job's closed word
  // visible here, so the compare-exchange below fails (see `run`). A closed
  // `word` itself (its job still being stored, the fields maybe half
  // written) claims nothing: its item is beyond every count.
  const std::uint32_t sequence = sequence_of(word);
  const ItemFn fn = fn_.load(std::memory_order_acquire);
  void* const context = context_.load(std::memory_order_acquire);
  const std::size_t count = count_.load(std::memory_order_acquire);
  for (;;) {
    if (sequence_of(word) != sequence) {
      return;  // a later job: nothing of this one is left
    }
    const std::size_t item = item_of(word);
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
    const std::uint64_t word = claim_.load(std::memory_order_acquire);
    test_point(TestPoint::HelperSawSequence);
    {
      // The items are the mixer's: the same real-time rules hold here.
      const core::RealtimeGuard guard("mixer helper");
      run_items(word);
    }
    test_point(TestPoint::HelperLeft);
  }
}

void MixerWorkers::run(std::size_t count, ItemFn fn, void* context) noexcept {
  if (count == 0) {
    return;
  }
  if (threads_.empty() || count == 1 || count >= kClosed) {
    for (std::size_t i = 0; i < count; ++i) {
      fn(context, i);
    }
    return;
  }
  // The previous job is finished (run waits for it), but a helper that woke
  // late for it may still hold its claim word and read the fields below at
  // any moment. So the word is closed first, under the new sequence: a
  // helper that reads any field of the new job also sees the closed word
  // (the field stores release, its loads acquire), and its compare-exchange,
  // which expects the old word, fails. Then the fields, then the open word.
  const std::uint32_t sequence = sequence_of(claim_.load(std::memory_order_relaxed)) + 1;
  claim_.store(claim_word(sequence, kClosed), std::memory_order_relaxed);
  fn_.store(fn, std::memory_order_release);
  context_.store(context, std::memory_order_release);
  count_.store(count, std::memory_order_release);
  done_.store(0, std::memory_order_relaxed);
  test_point(TestPoint::JobStored);
  const std::uint64_t open = claim_word(sequence, 0);
  claim_.store(open, std::memory_order_release);
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
  run_items(open);
  for (std::size_t d = done_.load(std::memory_order_acquire); d < count;
       d = done_.load(std::memory_order_acquire)) {
    done_.wait(d, std::memory_order_acquire);
  }
}

#ifndef NDEBUG
void MixerWorkers::set_test_hook(TestHook hook, void* context) noexcept {
  test_context_.store(context, std::memory_order_relaxed);
  test_hook_.store(hook, std::memory_order_release);
}

void MixerWorkers::test_point(TestPoint point) noexcept {
  if (const TestHook hook = test_hook_.load(std::memory_order_acquire)) {
    hook(test_context_.load(std::memory_order_relaxed), point);
  }
}
#endif

std::size_t default_mixer_helpers() noexcept {
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  return std::min<std::size_t>(hw - 1, 3);
}

}  // namespace vorlane::engine
