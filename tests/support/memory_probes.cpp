#include "support/memory_probes.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

// Under a sanitizer its allocator serves every allocation, so its own count
// is the one to read.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLANE_TEST_SANITIZER_HEAP 1
// The sanitizer runtime's own entry point (its header is not always
// installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vorlane::test {

bool pages_resident(const void* data, std::size_t bytes) {
  if (bytes == 0) {
    return true;
  }
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
  const std::size_t pages = (end - first + page - 1) / page;
  std::vector<unsigned char> in_core(pages, 0);
  if (mincore(reinterpret_cast<void*>(first), end - first, in_core.data()) != 0) {
    return false;
  }
  for (const unsigned char c : in_core) {
    if ((c & 1) == 0) {
      return false;
    }
  }
  return true;
}

std::uint64_t thread_minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<std::uint64_t>(usage.ru_minflt);
}

std::size_t heap_bytes_in_use() {
#ifdef VORLANE_TEST_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace vorlane::test
