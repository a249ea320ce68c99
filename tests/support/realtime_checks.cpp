/*
 * Replaces every form of operator new and delete with forwarders that record which form is running
 * on this thread and then call the next definition found through dlsym. Without a sanitizer it
 * also places its own malloc, calloc, realloc, free and aligned functions in front of the C
 * library's; under ASan or TSan the sanitizer's malloc and free hooks do that job. Every
 * allocation or release that is seen goes through note. note counts it for an open
 * CountAllocations scope and reports its kind to core::realtime_note, using the operator form set
 * by FormScope in place of plain Malloc or Free. install_realtime_checks must run before anything
 * else: it gives the guard at_call, which prints a stack without allocating, and at_end, which
 * either stores a report for CollectRealtimeReports or fails the test. FailAllocation starts a
 * per-thread countdown that the new forwarders check before they allocate.
 */
#include "support/realtime_checks.hpp"

#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/realtime_guard.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set when a sanitizer's allocator serves allocations; it selects the hook path and the
// sanitizer's stack printer below.
#define VORLANE_SANITIZER_ALLOCATOR 1
#include <sanitizer/common_interface_defs.h>
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace vorlane::test {
namespace {

using core::RealtimeCall;

// ---- the form of operator new or delete in progress on this thread -----------

constinit thread_local int t_form = -1;  // a RealtimeCall, or -1

// Holds the operator form for the length of one forwarder call, so the malloc or free beneath it
// is reported as OperatorNew or OperatorDelete instead of Malloc or Free. Only the outermost scope
// on a thread sets and clears t_form, so a new nested inside the underlying allocator keeps the
// outer form.
class FormScope {
 public:
  explicit FormScope(RealtimeCall call) noexcept : set_(t_form < 0) {
    if (set_) {
      t_form = static_cast<int>(call);
    }
  }
  ~FormScope() {
    if (set_) {
      t_form = -1;
    }
  }

 private:
  // Whether this scope set t_form and must clear it; false when an outer scope already holds it.
  bool set_;
};

// The open CountAllocations scope of this thread, if any.
constinit thread_local bool t_counting = false;
// Set to zero by CountAllocations' constructor; only allocations raise it, never releases.
constinit thread_local std::uint64_t t_allocations = 0;

// Every hook funnels through here: it counts allocations while a CountAllocations scope is open,
// then reports to the guard. Example: operator new sets t_form to OperatorNew, so the malloc under
// it is reported once as OperatorNew, not Malloc; with t_form at -1 a plain free is reported as
// Free.
void note(bool release) noexcept {
  if (t_counting && !release) {
    ++t_allocations;
  }
  const RealtimeCall call = t_form >= 0 ? static_cast<RealtimeCall>(t_form)
                            : release   ? RealtimeCall::Free
                                        : RealtimeCall::Malloc;
  core::realtime_note(call);
}

// Uses only write and abort, because it runs inside operator new or delete, where allocating would
// enter the same forwarder again.
[[noreturn]] void missing(const char* name) noexcept {
  static constexpr char kText[] = "realtime checks: no next definition of ";
  (void)!write(2, kText, sizeof kText - 1);
  (void)!write(2, name, std::strlen(name));
  (void)!write(2, "\n", 1);
  std::abort();
}

template <typename Fn>
Fn next_definition(const char* name) noexcept {
  // RTLD_NEXT searches the objects loaded after this one, so it finds the definition that these
  // replacements hide; if none is found the process aborts, so a null pointer is never returned.
  void* p = dlsym(RTLD_NEXT, name);
  if (p == nullptr) {
    missing(name);
  }
  return reinterpret_cast<Fn>(p);
}

// ---- reports ------------------------------------------------------------------------

std::mutex g_collect_lock;
// Non-null only while a CollectRealtimeReports is alive; at_end stores reports here instead of
// failing the test.
std::vector<std::string>* g_collected = nullptr;  // guarded by g_collect_lock

// Writes straight to descriptor 2, so no stream buffer is allocated.
void write_text(const char* text) noexcept {
  (void)!write(2, text, std::strlen(text));
}

// Inside the offending call: a stack, without allocating.
void at_call(RealtimeCall call, const char* where) noexcept {
  // Runs inside the offending call, so each piece is written on its own and no string is built.
  write_text("real-time guard: ");
  write_text(core::realtime_call_name(call));
  write_text(" in ");
  write_text(where);
  write_text(", at:\n");
#ifdef VORLANE_SANITIZER_ALLOCATOR
  __sanitizer_print_stack_trace();
#else
  // Fixed buffer of 48 frames; backtrace_symbols_fd writes symbols to the descriptor instead of
  // returning an allocated array as backtrace_symbols does.
  void* frames[48];
  const int n = backtrace(frames, 48);
  backtrace_symbols_fd(frames, n, 2);
#endif
}

// Runs after the guarded scope has ended, so it may allocate. The text is built before the lock is
// taken, and the lock is released before ADD_FAILURE.
void at_end(const core::RealtimeReport& report) {
  std::string text = std::string(report.where) + ": " + core::realtime_call_name(report.first) +
                     " (" + std::to_string(report.calls) + ")";
  {
    std::lock_guard lock(g_collect_lock);
    if (g_collected != nullptr) {
      g_collected->push_back(std::move(text));
      // A collected report does not also fail the test.
      return;
    }
  }
  ADD_FAILURE() << "real-time guard: " << report.where << " made " << report.calls
                << " call(s) it must not make on its thread, the first a "
                << core::realtime_call_name(report.first) << " (stack on standard error)";
}

#ifdef VORLANE_SANITIZER_ALLOCATOR
// Sanitizer hooks: only the release of a non-null pointer counts, as in the interposed free below.
void malloc_hook(const volatile void*, std::size_t) {
  note(false);
}
void free_hook(const volatile void* p) {
  if (p != nullptr) {
    note(true);
  }
}
#endif

}  // namespace

// Both branches run before the hooks reach the guard, so nothing they set up gets reported.
void install_realtime_checks() {
#ifndef VORLANE_SANITIZER_ALLOCATOR
  // The first stack walk loads the unwinder (which allocates): do it now.
  void* frame[1];
  (void)backtrace(frame, 1);
#else
  // The sanitizer's hooks see every allocation here, so the C functions are not interposed in this
  // build.
  __sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook);
#endif
  // From here on the guard reports through at_call and at_end.
  core::set_realtime_hooks({at_call, at_end});
}

// Starts an empty list; reports from every thread go into it until this object is destroyed.
CollectRealtimeReports::CollectRealtimeReports() {
  std::lock_guard lock(g_collect_lock);
  g_collected = new std::vector<std::string>();
}

CollectRealtimeReports::~CollectRealtimeReports() {
  std::lock_guard lock(g_collect_lock);
  // Any reports not yet taken are thrown away with the vector; later reports fail the test again.
  delete g_collected;
  g_collected = nullptr;
}

std::vector<std::string> CollectRealtimeReports::take() {
  std::lock_guard lock(g_collect_lock);
  std::vector<std::string> out;
  // The swap leaves the stored list empty, so each report is returned by one take only.
  out.swap(*g_collected);
  return out;
}

// Allocations of this thread (by operator new) left before one fails; -1
// while none is to fail.
constinit thread_local std::int64_t t_allocations_before_failure = -1;

// Counts down once per call. Example with after = 2: the first two calls return false (2 to 1,
// then 1 to 0), the third returns true and leaves -1, so no later allocation fails.
bool allocation_fails() noexcept {
  if (t_allocations_before_failure < 0) {
    return false;
  }
  return t_allocations_before_failure-- == 0;
}

// Starts the countdown for this thread only; other threads' allocations are not affected.
FailAllocation::FailAllocation(std::uint64_t after) noexcept {
  t_allocations_before_failure = static_cast<std::int64_t>(after);
}

// Turns the countdown off even if the failure never came.
FailAllocation::~FailAllocation() {
  t_allocations_before_failure = -1;
}

// Zeroes the count first, so count() reads only this scope's allocations.
CountAllocations::CountAllocations() noexcept {
  t_allocations = 0;
  t_counting = true;
}

// Stops counting; t_allocations keeps its value until the next scope starts.
CountAllocations::~CountAllocations() {
  t_counting = false;
}

std::uint64_t CountAllocations::count() const noexcept {
  return t_allocations;
}

}  // namespace vorlane::test

// ---- operator new and delete: note the form, then the next definition --------------

namespace {
using vorlane::core::RealtimeCall;
using vorlane::test::FormScope;
using vorlane::test::next_definition;
using Align = std::align_val_t;
using NoThrow = const std::nothrow_t&;
}  // namespace

// Each generated operator new first asks allocation_fails. On a scripted failure it throws or
// returns null, whichever the form needs, without allocating. Otherwise it sets the form and calls
// the next definition, which is looked up once per form into a function-local static.
#define VORLANE_FORWARD_NEW(signature, symbol, args, failed, ...)             \
  void* signature {                                                           \
    if (vorlane::test::allocation_fails()) {                                  \
      failed;                                                                 \
    }                                                                         \
    const FormScope form(RealtimeCall::OperatorNew);                          \
    static const auto next = next_definition<void* (*)(__VA_ARGS__)>(symbol); \
    return next args;                                                         \
  }
// Each operator delete sets its form and forwards; the release itself is counted in free or in the
// sanitizer hook beneath it.
#define VORLANE_FORWARD_DELETE(signature, symbol, args, ...)                 \
  void signature noexcept {                                                  \
    const FormScope form(RealtimeCall::OperatorDelete);                      \
    static const auto next = next_definition<void (*)(__VA_ARGS__)>(symbol); \
    next args;                                                               \
  }

// Each string is the mangled name of the operator being replaced, with a 64-bit size_t, so dlsym
// finds the definition that this one hides.
VORLANE_FORWARD_NEW(operator new(std::size_t n), "_Znwm", (n), throw std::bad_alloc(), std::size_t)
VORLANE_FORWARD_NEW(operator new[](std::size_t n), "_Znam", (n), throw std::bad_alloc(),
                    std::size_t)
VORLANE_FORWARD_NEW(operator new(std::size_t n, NoThrow t) noexcept, "_ZnwmRKSt9nothrow_t", (n, t),
                    return nullptr, std::size_t, NoThrow)
VORLANE_FORWARD_NEW(operator new[](std::size_t n, NoThrow t) noexcept, "_ZnamRKSt9nothrow_t",
                    (n, t), return nullptr, std::size_t, NoThrow)
VORLANE_FORWARD_NEW(operator new(std::size_t n, Align a), "_ZnwmSt11align_val_t", (n, a),
                    throw std::bad_alloc(), std::size_t, Align)
VORLANE_FORWARD_NEW(operator new[](std::size_t n, Align a), "_ZnamSt11align_val_t", (n, a),
                    throw std::bad_alloc(), std::size_t, Align)
VORLANE_FORWARD_NEW(operator new(std::size_t n, Align a, NoThrow t) noexcept,
                    "_ZnwmSt11align_val_tRKSt9nothrow_t", (n, a, t), return nullptr, std::size_t,
                    Align, NoThrow)
VORLANE_FORWARD_NEW(operator new[](std::size_t n, Align a, NoThrow t) noexcept,
                    "_ZnamSt11align_val_tRKSt9nothrow_t", (n, a, t), return nullptr, std::size_t,
                    Align, NoThrow)

VORLANE_FORWARD_DELETE(operator delete(void* p), "_ZdlPv", (p), void*)
VORLANE_FORWARD_DELETE(operator delete[](void* p), "_ZdaPv", (p), void*)
VORLANE_FORWARD_DELETE(operator delete(void* p, std::size_t n), "_ZdlPvm", (p, n), void*,
                       std::size_t)
VORLANE_FORWARD_DELETE(operator delete[](void* p, std::size_t n), "_ZdaPvm", (p, n), void*,
                       std::size_t)
VORLANE_FORWARD_DELETE(operator delete(void* p, Align a), "_ZdlPvSt11align_val_t", (p, a), void*,
                       Align)
VORLANE_FORWARD_DELETE(operator delete[](void* p, Align a), "_ZdaPvSt11align_val_t", (p, a), void*,
                       Align)
VORLANE_FORWARD_DELETE(operator delete(void* p, std::size_t n, Align a), "_ZdlPvmSt11align_val_t",
                       (p, n, a), void*, std::size_t, Align)
VORLANE_FORWARD_DELETE(operator delete[](void* p, std::size_t n, Align a), "_ZdaPvmSt11align_val_t",
                       (p, n, a), void*, std::size_t, Align)
VORLANE_FORWARD_DELETE(operator delete(void* p, NoThrow t), "_ZdlPvRKSt9nothrow_t", (p, t), void*,
                       NoThrow)
VORLANE_FORWARD_DELETE(operator delete[](void* p, NoThrow t), "_ZdaPvRKSt9nothrow_t", (p, t), void*,
                       NoThrow)
VORLANE_FORWARD_DELETE(operator delete(void* p, Align a, NoThrow t),
                       "_ZdlPvSt11align_val_tRKSt9nothrow_t", (p, a, t), void*, Align, NoThrow)
VORLANE_FORWARD_DELETE(operator delete[](void* p, Align a, NoThrow t),
                       "_ZdaPvSt11align_val_tRKSt9nothrow_t", (p, a, t), void*, Align, NoThrow)

#undef VORLANE_FORWARD_NEW
#undef VORLANE_FORWARD_DELETE

// ---- without a sanitizer: the C library's allocator, interposed ---------------------

#ifndef VORLANE_SANITIZER_ALLOCATOR
extern "C" {
// The C library's own entry points, called directly so the replacements below never call
// themselves.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
void* __libc_memalign(std::size_t align, std::size_t size);

// note runs before the allocation, so a guarded scope is reported even when the allocation then
// fails.
void* malloc(std::size_t size) noexcept {
  vorlane::test::note(false);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  vorlane::test::note(false);
  return __libc_calloc(count, size);
}
// realloc always counts as an allocation, even when it only shrinks a block.
void* realloc(void* p, std::size_t size) noexcept {
  vorlane::test::note(false);
  return __libc_realloc(p, size);
}
// free(nullptr) does nothing, so it is neither reported nor counted as a release.
void free(void* p) noexcept {
  if (p != nullptr) {
    vorlane::test::note(true);
  }
  __libc_free(p);
}
// Served by __libc_memalign, the same as memalign.
void* aligned_alloc(std::size_t align, std::size_t size) noexcept {
  vorlane::test::note(false);
  return __libc_memalign(align, size);
}
void* memalign(std::size_t align, std::size_t size) noexcept {
  vorlane::test::note(false);
  return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) noexcept {
  // The alignment is checked before noting: it must be a power of two and at least pointer-sized.
  // So 8 passes, while 12, or 4 on 64-bit, returns EINVAL with no call reported and *out left
  // unchanged.
  if (align < sizeof(void*) || (align & (align - 1)) != 0) {
    return EINVAL;
  }
  vorlane::test::note(false);
  void* p = __libc_memalign(align, size);
  if (p == nullptr) {
    return ENOMEM;
  }
  *out = p;
  return 0;
}
}
#endif
