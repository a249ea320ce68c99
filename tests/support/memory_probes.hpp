#pragma once
// Probes of memory as the kernel and the allocator see it, for tests of what
// a piece of code costs and of where memory is first touched: whether pages
// are resident, the minor page faults of this thread, and the heap bytes in
// use.

#include <cstddef>
#include <cstdint>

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
