/*
 * In builds with assertions, each thread keeps a guard depth, a lift count and a call count.
 * realtime_note counts only while the depth is positive and nothing is lifted. The first counted
 * call runs the at_call hook, and the outermost guard's destructor runs at_end with the total. The
 * hooks are process-wide atomics loaded at each event.
 */
#include "core/realtime_guard.hpp"

#include <array>
#include <atomic>

#include "dsp/fft.hpp"

namespace vorlane::core {

const char* realtime_call_name(RealtimeCall call) noexcept {
  static constexpr std::array<const char*, 6> kNames = {
      "operator new", "operator delete", "malloc", "free", "lock", "shared lock"};
  // Ties the name table to the enumeration, so a kind added without a name fails to compile.
  static_assert(kNames.size() == static_cast<std::size_t>(RealtimeCall::LockShared) + 1);
  const auto i = static_cast<std::size_t>(call);
  return i < kNames.size() ? kNames[i] : "?";
}

#ifndef NDEBUG

namespace {

struct GuardState {
  const char* where = nullptr;  // the outermost guard's name
  std::uint32_t depth = 0;      // guards up
  std::uint32_t lifted = 0;     // RealtimeAllowed scopes up (and hook calls)
  std::uint64_t calls = 0;
  RealtimeCall first = RealtimeCall::OperatorNew;
};

// constinit means no dynamic initialisation, so allocator hooks can read this state on any thread.
constinit thread_local GuardState t_guard{};

std::atomic<void (*)(RealtimeCall, const char*) noexcept> g_at_call{nullptr};
std::atomic<void (*)(const RealtimeReport&)> g_at_end{nullptr};

}  // namespace

void set_realtime_hooks(RealtimeHooks hooks) noexcept {
  g_at_call.store(hooks.at_call, std::memory_order_release);
  g_at_end.store(hooks.at_end, std::memory_order_release);
  // The FFT planner's mutex lives below this library: it tells its locks.
  dsp::set_planner_lock_note([]() noexcept { realtime_note(RealtimeCall::Lock); });
}

void realtime_note(RealtimeCall call) noexcept {
  GuardState& g = t_guard;
  if (g.depth == 0 || g.lifted > 0) {
    return;
  }
  // Only the first call stores its kind and runs the hook; later calls only raise the count.
  if (++g.calls > 1) {
    return;
  }
  g.first = call;
  if (const auto hook = g_at_call.load(std::memory_order_acquire)) {
    ++g.lifted;  // what the hook itself does is not the guarded code's
    hook(call, g.where);
    --g.lifted;
  }
}

bool realtime_guarded() noexcept {
  return t_guard.depth > 0 && t_guard.lifted == 0;
}

RealtimeGuard::RealtimeGuard(const char* where) noexcept {
  GuardState& g = t_guard;
  // Only the outermost guard stores its name and clears the count, so calls in nested scopes are
  // reported under the outer name.
  if (g.depth++ == 0) {
    g.where = where;
    g.calls = 0;
  }
}

RealtimeGuard::~RealtimeGuard() {
  GuardState& g = t_guard;
  // Inner guards, and an outermost guard that counted nothing, report nothing.
  if (--g.depth > 0 || g.calls == 0) {
    return;
  }
  const RealtimeReport report{g.where, g.first, g.calls};
  // The count is cleared before the hook, so the next outermost guard starts from zero.
  g.calls = 0;
  if (const auto hook = g_at_end.load(std::memory_order_acquire)) {
    hook(report);
  }
}

RealtimeAllowed::RealtimeAllowed(const char*) noexcept {
  // The reason text is not kept; lifting is a counter, so allowed scopes nest.
  ++t_guard.lifted;
}

RealtimeAllowed::~RealtimeAllowed() {
  --t_guard.lifted;
}

#endif

}  // namespace vorlane::core
