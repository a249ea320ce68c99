#pragma once
// Helper threads of the mixer: they run the items of one job (the audible
// tracks of a block) together with the mixer thread, which waits until every
// item is done.
//
// Design notes:
// - The threads are started with the pool and joined with it; in between
//   they sleep on an atomic (a futex), never on a lock.
// - `run` allocates nothing and takes no lock: the job is a function pointer,
//   a context pointer and an item count published through atomics; items are
//   claimed one at a time from a word that also carries the job's sequence
//   number. While `run` stores a job the word is closed, so a helper that
//   woke late for the previous job and reads the new job's fields cannot
//   claim an item with them: a helper acts only on the job whose sequence it
//   claims from, and each item of a job runs exactly once.
// - The mixer thread runs items too, so a pool of zero helpers is a plain
//   loop.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace vorlane::engine {

class MixerWorkers {
 public:
  using ItemFn = void (*)(void* context, std::size_t item);

  /// Starts `helpers` threads named "vorlane-mix-N".
  explicit MixerWorkers(std::size_t helpers);
  ~MixerWorkers();
  MixerWorkers(const MixerWorkers&) = delete;
  MixerWorkers& operator=(const MixerWorkers&) = delete;

  /// Runs fn(context, i) for every i < count, on the helpers and the calling
  /// thread; returns when all are done. One caller at a time.
  void run(std::size_t count, ItemFn fn, void* context) noexcept;

  std::size_t helpers() const noexcept { return threads_.size(); }

  /// Where a thread of the pool stands when the test hook is called.
  enum class TestPoint : std::uint8_t {
    HelperSawSequence,  ///< a helper read the claim word, not yet the job
    JobStored,          ///< `run` stored the job, not yet published it
    HelperLeft,         ///< a helper is done with the job it woke for
  };
  using TestHook = void (*)(void* context, TestPoint point) noexcept;

#ifndef NDEBUG
  /// Test seam: `hook(context, point)` is called at every TestPoint, on the
  /// thread that stands there, so a test can stall one thread at a chosen
  /// step. Set it before the first `run`. Builds without assertions have no
  /// hook: the calls compile to nothing.
  void set_test_hook(TestHook hook, void* context) noexcept;
#endif

 private:
#ifndef NDEBUG
  void test_point(TestPoint point) noexcept;
  std::atomic<TestHook> test_hook_{nullptr};
  std::atomic<void*> test_context_{nullptr};
#else
  void test_point(TestPoint) noexcept {}
#endif
  void helper_main() noexcept;
  // Claims and runs items of the job whose claim word `word` was read, until
  // none is left or a later job has begun.
  void run_items(std::uint64_t word) noexcept;

  std::vector<std::thread> threads_;
  // High 32 bits: job sequence; low 32 bits: next item to claim, or all ones
  // while `run` stores the job.
  std::atomic<std::uint64_t> claim_{0};
  std::atomic<std::uint32_t> wake_{0};  // raised for every job and at the end
  std::atomic<std::size_t> done_{0};
  std::atomic<std::size_t> count_{0};
  std::atomic<ItemFn> fn_{nullptr};
  std::atomic<void*> context_{nullptr};
  std::atomic<bool> stopping_{false};
};

/// Helpers for a mixer on this machine: one less than the hardware threads,
/// at most 3.
std::size_t default_mixer_helpers() noexcept;

}  // namespace vorlane::engine
