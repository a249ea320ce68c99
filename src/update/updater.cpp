/*
 * Runs updater thread bodies on owned std::jthreads. Each thread is paired with a shared flag that
 * is set once its body returns, so start can drop finished threads and stop_and_join can stop and
 * wait for the rest.
 */
#include "update/updater.hpp"

#include <algorithm>
#include <system_error>

namespace vorlane::update {

bool UpdateThreads::start(UpdateThreadBody body) {
  // Ended threads are joined here, so the list holds only a few.
  std::erase_if(threads_, [](const Owned& t) { return t.ended->load(std::memory_order_acquire); });
  try {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // With the room reserved, push_back does not reallocate after the thread has started.
    threads_.reserve(threads_.size() + 1);
    std::jthread thread([body = std::move(body), ended](std::stop_token stop) {
      body(std::move(stop));
      // The release store pairs with the acquire load in start. Erasing an ended entry joins a
      // thread whose body has already finished.
      ended->store(true, std::memory_order_release);
    });
    threads_.push_back(Owned{std::move(thread), std::move(ended)});
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void UpdateThreads::stop_and_join() noexcept {
  // All asked first, so they wind down together.
  for (Owned& t : threads_) {
    t.thread.request_stop();
  }
  for (Owned& t : threads_) {
    if (t.thread.joinable()) {
      t.thread.join();
    }
  }
  threads_.clear();
}

bool start_update_thread(UpdateThreads& owner, const ThreadStarter& start, UpdateThreadBody body) {
  if (!start) {
    return owner.start(std::move(body));
  }
  // Only std::system_error is turned into false; any other exception from the starter reaches the
  // caller.
  try {
    start(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace vorlane::update
