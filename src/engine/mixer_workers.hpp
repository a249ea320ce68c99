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
//   number, so a helper that wakes late cannot take an item of a later job.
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
  /// thread; returns when all are done.
  void run(std::size_t count, ItemFn fn, void* context) noexcept;

  std::size_t helpers() const noexcept { return threads_.size(); }

 private:
  void helper_main() noexcept;
  // Claims and runs items of job `sequence` until none is left.
  void run_items(std::uint32_t sequence) noexcept;

  std::vector<std::thread> threads_;
  // High 32 bits: job sequence; low 32 bits: next item to claim.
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
