// A deliberate data race between a job on oneTBB's pool and the main thread,
// for the self-check of scripts/tsan.sh: ThreadSanitizer must report it with
// this file in the stack, or the TSan setup has gone blind to pool jobs (an
// uninstrumented oneTBB hidden behind a suppression, for instance).

#include <tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

int g_unguarded = 0;  // written by both sides with nothing ordering them

}  // namespace

int main() {
  std::atomic<bool> started{false};
  tbb::task_group jobs;
  jobs.run([&] {
    started.store(true, std::memory_order_release);
    g_unguarded = 2;  // after the store: not ordered with the main thread's write
  });
  // Wait for a pool worker to take the job (this thread must not run it
  // itself, as it would inside wait()); give up after 10 s.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!started.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > give_up) {
      std::fputs("no pool worker took the job\n", stderr);
      jobs.wait();
      return 2;
    }
    std::this_thread::yield();
  }
  g_unguarded = 1;
  jobs.wait();
  return g_unguarded == 0 ? 3 : 0;
}
