#pragma once
// Probes of memory as the kernel and the allocator see it, for tests of what
// a piece of code costs and of where memory is first touched: whether pages
// are resident, the minor page faults of this thread, and the heap bytes in
// use.

#include <cstddef>
#include <cstdint>

// ThreadSanitizer keeps a shadow of every page the program touches, mapped
// lazily: the first access to a page of ours faults in and makes resident
// shadow pages too, on the thread that makes it. Fault counts and resident
// peaks measured there are not ours; such a test starts with
// VORLANE_SKIP_UNDER_THREAD_SANITIZER("why").
#if defined(__SANITIZE_THREAD__)
#define VORLANE_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORLANE_TEST_THREAD_SANITIZER 1
#endif
#endif

#ifdef VORLANE_TEST_THREAD_SANITIZER
#define VORLANE_SKIP_UNDER_THREAD_SANITIZER(why) GTEST_SKIP() << "under ThreadSanitizer " << (why)
#else
#define VORLANE_SKIP_UNDER_THREAD_SANITIZER(why) static_cast<void>(0)
#endif

namespace vorlane::test {

/// Whether every page that [data, data + bytes) overlaps is resident (has
/// been touched); true for an empty range.
bool pages_resident(const void* data, std::size_t bytes);

/// Minor page faults of the calling thread so far (a first touch of a fresh
/// page is one).
std::uint64_t thread_minor_faults();

/// Bytes of heap memory the process holds in live allocations (the
/// sanitizer's count under ASan, the C library's otherwise).
std::size_t heap_bytes_in_use();

}  // namespace vorlane::test
