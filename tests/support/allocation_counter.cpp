/*
 * Replaces every global operator new and delete so a test can count heap allocations made while a
 * CountAllocations is alive. Each form of new goes through allocate or allocate_aligned, which
 * bump one shared atomic counter while the flag is raised and then take memory from malloc or
 * aligned_alloc. The constructor zeroes the count and raises the flag, the destructor lowers it,
 * and count reads the total so far. The nothrow forms turn bad_alloc into a null return.
 */
#include "support/allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace vorlane::test {
namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_count{0};

void* allocate(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) {
    // Relaxed is enough: only the final total is read, not its order against other memory.
    g_count.fetch_add(1, std::memory_order_relaxed);
  }
  // malloc(0) may return null, which would read as failure; one byte keeps a distinct non-null
  // pointer.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  if (g_counting.load(std::memory_order_relaxed)) {
    g_count.fetch_add(1, std::memory_order_relaxed);
  }
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment: 20 bytes at 16 rounds to 32,
  // and 0 becomes one alignment's worth.
  const std::size_t rounded = (size + a - 1) / a * a;
  void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

}  // namespace

CountAllocations::CountAllocations() noexcept {
  // Zeroed before the flag goes up, so no allocation counted in this scope is wiped by the reset.
  g_count.store(0, std::memory_order_relaxed);
  g_counting.store(true, std::memory_order_seq_cst);
}

CountAllocations::~CountAllocations() {
  g_counting.store(false, std::memory_order_seq_cst);
}

std::uint64_t CountAllocations::count() const noexcept {
  return g_count.load(std::memory_order_seq_cst);
}

}  // namespace vorlane::test

// The replacements: every form of operator new counts, every form of
// operator delete frees what the matching new took from malloc.
void* operator new(std::size_t size) {
  return vorlane::test::allocate(size);
}
void* operator new[](std::size_t size) {
  return vorlane::test::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return vorlane::test::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return vorlane::test::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return vorlane::test::allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return vorlane::test::allocate_aligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return vorlane::test::allocate_aligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return vorlane::test::allocate_aligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
// free also releases aligned_alloc memory, so every delete form, sized or aligned, ends here.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
