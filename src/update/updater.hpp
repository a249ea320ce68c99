#pragma once
// The updater's threads: their owner and the envelope every thread body runs
// its work in. The rule around them (one check and one download at a time,
// the flags the UI keeps) belongs to the shell, which owns that state.
//
// Design notes:
// - `UpdateThreads` owns every check and download thread. Each body gets a
//   stop token; the fetch it runs gives up at its next progress callback once
//   a stop is asked for. When the owner goes (with the App, as the window
//   closes), it asks every running thread to stop and joins them all, so no
//   updater thread outlives libcurl, OpenSSL or the program's statics.
// - A body asked to stop still ends with its one message; nobody reads it.
// - UI thread only: the owner is not shared, only the stop state of each
//   thread is (through std::jthread's stop source).

#include <atomic>
#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "update/update_platform.hpp"

namespace vorlane::update {

/// The body of an updater thread; it returns soon after `stop` is requested.
using UpdateThreadBody = std::function<void(std::stop_token stop)>;

/// Starts a thread running a body. The program starts them on its
/// `UpdateThreads`; tests run the body in place or keep it for later.
using ThreadStarter = std::function<void(UpdateThreadBody body)>;

/// Text stored as the update error when the system refuses to start a thread.
inline constexpr std::string_view update_thread_error = "Could not start the updater thread.";

/// Owns the updater's threads; stops and joins them when it goes.
class UpdateThreads {
 public:
  UpdateThreads() = default;
  UpdateThreads(const UpdateThreads&) = delete;
  UpdateThreads& operator=(const UpdateThreads&) = delete;
  ~UpdateThreads() { stop_and_join(); }

  /// Starts `body` on a thread of its own (after joining those that have
  /// ended). False when the system refused the thread; `body` has then not
  /// run and never will.
  bool start(UpdateThreadBody body);

  /// Asks every running body to stop, then waits for all of them.
  void stop_and_join() noexcept;

  /// Threads started and not joined yet (ended ones included).
  std::size_t count() const noexcept { return threads_.size(); }

 private:
  struct Owned {
    std::jthread thread;
    std::shared_ptr<const std::atomic<bool>> ended;
  };
  std::vector<Owned> threads_;
};

/// Starts `body` through `start`, or on `owner` when `start` is empty. False
/// when the system refused the thread.
bool start_update_thread(UpdateThreads& owner, const ThreadStarter& start, UpdateThreadBody body);

/// The envelope of an updater thread's work: the result of `work()` (an
/// exception it throws becomes the error text "{failure}: {what}"), handed to
/// `send` (a throwing sender is ignored: the UI has gone), then one repaint
/// request. So a thread ends with exactly one message on every path.
template <class Work, class Send>
void report_update_result(std::string_view failure, Work&& work, Send&& send,
                          const RepaintFn& repaint) {
  using Result = decltype(work());
  Result result = std::unexpected(std::string());
  try {
    result = work();
  } catch (const std::exception& e) {
    result = std::unexpected(std::string(failure) + ": " + e.what());
  }
  try {
    send(std::move(result));
  } catch (...) {
    // Nobody is left to tell.
  }
  if (repaint) {
    repaint();
  }
}

}  // namespace vorlane::update
