#pragma once
// The real-time guard: marks the code that runs on a real-time thread (a
// mixer pass, a device callback) so that a test build catches every call
// that such code must never make there: an allocation or a release of heap
// memory, or a blocking lock of one of our own mutexes.
//
// Design notes:
// - `RealtimeGuard` is a scope on one thread; scopes nest. While one is up,
//   `realtime_note` counts the calls it is told of on that thread. When the
//   outermost scope ends with calls counted, the installed hooks report them
//   (the test support fails the test that caused them, with the call's kind
//   and a stack taken at the first call).
// - Who tells: the test binaries' allocator hooks (every operator new and
//   delete, malloc, calloc, realloc, free), the lock functions of `Mutex`
//   and `SharedMutex` below, and the FFT planner's lock (dsp/fft.hpp, told
//   once `set_realtime_hooks` ran). A try-lock never waits and is not
//   counted.
// - `RealtimeAllowed` lifts the guard for one statement that the real-time
//   contract itself allows (the read side of the snapshot lock, the
//   allocations the mixer makes when the project grows or the rates change),
//   so that every exception is spelled out where it happens.
// - Builds without assertions (Release, NDEBUG) compile all of it to
//   nothing: the scopes are empty and the mutexes are the std ones with a
//   call in between that the compiler removes.
// - The state is thread-local and constant-initialised, so counting is safe
//   inside an allocator and never allocates itself.

#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace vorlane::core {

/// What a guarded thread did.
enum class RealtimeCall : std::uint8_t {
  OperatorNew,
  OperatorDelete,
  Malloc,  ///< malloc, calloc, realloc or an aligned allocation
  Free,
  Lock,        ///< a blocking lock of a `Mutex`, the write side of a `SharedMutex`
               ///< or the FFT planner
  LockShared,  ///< a blocking read lock of a `SharedMutex`
};

/// "operator new", "operator delete", "malloc", "free", "lock", "shared lock".
const char* realtime_call_name(RealtimeCall call) noexcept;

/// What the outermost guard of a thread saw.
struct RealtimeReport {
  const char* where = "";  ///< the outermost guard's name
  RealtimeCall first = RealtimeCall::OperatorNew;
  std::uint64_t calls = 0;  ///< counted calls, the first included
};

/// How a violation is reported. `at_call` runs inside the offending call
/// (inside an allocator: it must not allocate), once per outermost guard, at
/// the first counted call; `at_end` runs when that guard ends, with nothing
/// guarded any more, so it may allocate. Either may be null.
struct RealtimeHooks {
  void (*at_call)(RealtimeCall call, const char* where) noexcept = nullptr;
  void (*at_end)(const RealtimeReport& report) = nullptr;
};

#ifndef NDEBUG

/// Whether this build has the guard (tests that need it skip without).
inline constexpr bool kRealtimeGuardBuilt = true;

/// Installs the reporting hooks (the test support does, before main).
void set_realtime_hooks(RealtimeHooks hooks) noexcept;

/// Counts `call` when this thread is guarded.
void realtime_note(RealtimeCall call) noexcept;

/// Whether a guard is up on this thread (and not lifted).
bool realtime_guarded() noexcept;

class RealtimeGuard {
 public:
  /// `where` names the real-time code (a string literal: it is kept).
  explicit RealtimeGuard(const char* where) noexcept;
  ~RealtimeGuard();
  RealtimeGuard(const RealtimeGuard&) = delete;
  RealtimeGuard& operator=(const RealtimeGuard&) = delete;
};

class RealtimeAllowed {
 public:
  /// `why` says which rule allows the call (for the reader; not kept).
  explicit RealtimeAllowed(const char* why) noexcept;
  ~RealtimeAllowed();
  RealtimeAllowed(const RealtimeAllowed&) = delete;
  RealtimeAllowed& operator=(const RealtimeAllowed&) = delete;
};

#else

inline constexpr bool kRealtimeGuardBuilt = false;

inline void set_realtime_hooks(RealtimeHooks) noexcept {}
inline void realtime_note(RealtimeCall) noexcept {}
inline bool realtime_guarded() noexcept {
  return false;
}

class RealtimeGuard {
 public:
  explicit RealtimeGuard(const char*) noexcept {}
  RealtimeGuard(const RealtimeGuard&) = delete;
  RealtimeGuard& operator=(const RealtimeGuard&) = delete;
};

class RealtimeAllowed {
 public:
  explicit RealtimeAllowed(const char*) noexcept {}
  RealtimeAllowed(const RealtimeAllowed&) = delete;
  RealtimeAllowed& operator=(const RealtimeAllowed&) = delete;
};

#endif

/// The exclusive side of `M` (std::mutex or std::shared_mutex), its blocking
/// lock counted on a guarded thread.
template <typename M>
class CountedMutex {
 public:
  void lock() {
    realtime_note(RealtimeCall::Lock);
    mutex_.lock();
  }
  bool try_lock() noexcept { return mutex_.try_lock(); }
  void unlock() noexcept { mutex_.unlock(); }

 protected:
  M mutex_;
};

/// std::mutex whose blocking lock counts on a guarded thread.
using Mutex = CountedMutex<std::mutex>;

/// std::shared_mutex whose blocking locks (either side) count on a guarded
/// thread.
class SharedMutex : public CountedMutex<std::shared_mutex> {
 public:
  void lock_shared() {
    realtime_note(RealtimeCall::LockShared);
    mutex_.lock_shared();
  }
  bool try_lock_shared() noexcept { return mutex_.try_lock_shared(); }
  void unlock_shared() noexcept { mutex_.unlock_shared(); }
};

}  // namespace vorlane::core
