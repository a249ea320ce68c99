#pragma once
// Probes of memory as the kernel and the allocator see it, for tests of what
// a piece of code costs and of where memory is first touched: whether pages
// are resident, the minor page faults of this thread, and the heap bytes in
// use.

#include <cstddef>
#include <cstdint>

// ThreadSanitizer maps its shadow memory lazily: the first access to a page
// of ours faults in a page of shadow too, on the thread that makes it, so a
// thread's fault count there says nothing about our own first touches.
#if defined(__SANITIZE_THREAD__)
#define VORLANE_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORLANE_TEST_THREAD_SANITIZER 1
#endif
#endif

#ifdef VORLANE_TEST_THREAD_SANITIZER
#define VORLANE_SKIP_WHERE_FAULTS_ARE_NOT_OURS()                             \
  GTEST_SKIP() << "ThreadSanitizer faults in its shadow of every page this " \
                  "thread touches: the thread's fault count is not ours here"
#else
#define VORLANE_SKIP_WHERE_FAULTS_ARE_NOT_OURS() static_cast<void>(0)
#endif

namespace vorlane::test {

/// Whether every page that [data, data + bytes) overlaps is resident (has
/// been touched); true for an empty range.
bool pages_resident(const void* data, std::size_t bytes);

/// Minor page faults of the calling thread so far (a first touch of a fresh
/// page is one). A test of them starts with
/// VORLANE_SKIP_WHERE_FAULTS_ARE_NOT_OURS().
std::uint64_t thread_minor_faults();

/// Bytes of heap memory the process holds in live allocations (the
/// sanitizer's count under ASan, the C library's otherwise).
std::size_t heap_bytes_in_use();

}  // namespace vorlane::test
