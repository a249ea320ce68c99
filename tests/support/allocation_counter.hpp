#pragma once
// Counts calls of the global operator new (every form) made while a
// `CountAllocations` scope is open, on any thread. The replacement operators
// live in allocation_counter.cpp and serve the whole test binary.

#include <cstdint>

namespace vorlane::test {

/// Counts allocations from construction to `count()`; scopes do not nest.
class CountAllocations {
 public:
  CountAllocations() noexcept;
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;

  /// Allocations so far in this scope.
  std::uint64_t count() const noexcept;
};

}  // namespace vorlane::test
