#pragma once
// The test side of the real-time guard (core/realtime_guard.hpp), in every
// test binary: it tells the guard of every operator new and delete (all
// forms) and every malloc, calloc, realloc and free, and fails the test in
// which a guarded scope made one (or locked one of our mutexes), naming the
// call's kind and the guarded code, with a stack of the first such call on
// standard error.
//
// How the calls are seen: operator new and delete are replaced by forwarders
// to the next definition (the sanitizer's or the C++ library's), which only
// note the form. Under ASan or TSan the sanitizer's allocator hooks see
// every allocation and release; without a sanitizer malloc, calloc,
// realloc, free and the aligned forms are interposed over the C library's.
//
// The same calls feed `CountAllocations`, for tests that bound how often a
// piece of code allocates (a steady frame of the window).

#include <cstdint>
#include <string>
#include <vector>

#include "core/realtime_guard.hpp"

/// Skips the test in a build without the real-time guard, whose checks it
/// needs: there it would pass without checking anything.
#define VORLANE_SKIP_WITHOUT_REALTIME_GUARD()                                 \
  if (!::vorlane::core::kRealtimeGuardBuilt)                                  \
  GTEST_SKIP() << "this build has no real-time guard (it is compiled out of " \
                  "builds without assertions)"

namespace vorlane::test {

/// Installs the checks (the test main does, before any test).
void install_realtime_checks();

/// While alive, guard reports of every thread are kept here instead of
/// failing the test: for tests of the guard itself. One at a time.
class CollectRealtimeReports {
 public:
  CollectRealtimeReports();
  ~CollectRealtimeReports();
  CollectRealtimeReports(const CollectRealtimeReports&) = delete;
  CollectRealtimeReports& operator=(const CollectRealtimeReports&) = delete;

  /// The reports so far, each "<guard>: <kind of the first call> (<calls>)",
  /// and forgets them.
  std::vector<std::string> take();
};

/// While alive, the allocation by operator new of this thread that comes
/// after `after` others fails (std::bad_alloc, or null for the forms that
/// do not throw), once: for tests of what a failure on the way leaves.
/// Scopes do not nest.
class FailAllocation {
 public:
  explicit FailAllocation(std::uint64_t after) noexcept;
  ~FailAllocation();
  FailAllocation(const FailAllocation&) = delete;
  FailAllocation& operator=(const FailAllocation&) = delete;
};

/// Whether the allocation being made is the one a FailAllocation of this
/// thread fails (for the allocation forwarders).
bool allocation_fails() noexcept;

/// Counts the allocations (every form of operator new, malloc, calloc,
/// realloc and the aligned forms) this thread makes while alive; releases
/// are not counted. Scopes do not nest.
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
