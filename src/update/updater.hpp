#pragma once
// Starting the updater's threads. The rule around them (one check and one
// download at a time, the flags the UI keeps) belongs to the shell, which
// owns that state; here is only the start itself and what a refused start
// reads as.

#include <functional>
#include <string_view>

namespace vorlane::update {

/// Starts a thread running `body`. The default starts a detached
/// std::thread; tests run the body in place or keep it for later.
using ThreadStarter = std::function<void(std::function<void()> body)>;

/// Text stored as the update error when the system refuses to start a thread.
inline constexpr std::string_view update_thread_error = "Could not start the updater thread.";

/// Starts `body` through `start` (empty: a detached std::thread). False when
/// the system refused the thread; `body` has then not run and never will.
bool start_update_thread(const ThreadStarter& start, std::function<void()> body);

}  // namespace vorlane::update
