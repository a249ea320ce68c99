#include "core/realtime_guard.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "dsp/fft.hpp"
#include "support/realtime_checks.hpp"

namespace vorlane::core {
namespace {

// Where allocations go so that the compiler cannot drop a new/delete pair.
void* volatile g_sink = nullptr;

#ifndef NDEBUG

TEST(RealtimeGuard, ReportsEveryForbiddenCallWithItsKind) {
  Mutex mutex;
  SharedMutex shared;
  struct Case {
    const char* expected;
    std::function<void()> call;     // inside the guard
    std::function<void()> release;  // afterwards, unguarded
  };
  const auto free_sink = [] { std::free(g_sink); };
  const Case cases[] = {
      {"mixer_pass: operator new (1)", [] { g_sink = new int(1); },
       [] { delete static_cast<int*>(g_sink); }},
      {"mixer_pass: operator new (1)", [] { g_sink = new int[4]; },
       [] { delete[] static_cast<int*>(g_sink); }},
      {"mixer_pass: operator new (1)", [] { g_sink = new (std::align_val_t{64}) double(1.0); },
       [] { ::operator delete (g_sink, std::align_val_t{64}); }},
      {"mixer_pass: operator new (1)", [] { g_sink = new (std::nothrow) int(1); },
       [] { delete static_cast<int*>(g_sink); }},
      {"mixer_pass: operator new (2)",  // a vector that grows, then goes
       [] {
         std::vector<float> v{1.0f};
         g_sink = v.data();
       },
       [] {}},
      {"mixer_pass: malloc (1)", [] { g_sink = std::malloc(16); }, free_sink},
      {"mixer_pass: malloc (1)", [] { g_sink = std::calloc(4, 4); }, free_sink},
      {"mixer_pass: lock (1)", [&] { std::lock_guard lock(mutex); }, [] {}},
      {"mixer_pass: lock (1)", [&] { std::unique_lock lock(shared); }, [] {}},
      {"mixer_pass: shared lock (1)", [&] { std::shared_lock lock(shared); }, [] {}},
      // Its plans exist already (below): only the planner's lock is left,
      // once for each direction.
      {"mixer_pass: lock (2)", [] { const dsp::RealFft fft(64); }, [] {}},
  };
  const dsp::RealFft planned(64);
  for (const Case& c : cases) {
    test::CollectRealtimeReports reports;
    {
      const RealtimeGuard guard("mixer_pass");
      c.call();
    }
    c.release();
    EXPECT_EQ(reports.take(), std::vector<std::string>{c.expected}) << c.expected;
  }

  // Releases, of each kind, and a growth in place of a block.
  test::CollectRealtimeReports reports;
  // Volatile, or the optimiser may drop a new and delete pair that nothing
  // reads between them (g++ does so under ThreadSanitizer).
  int* volatile one = new int(1);
  int* volatile many = new int[4];
  g_sink = std::malloc(16);
  void* grown = std::malloc(16);
  {
    const RealtimeGuard guard("output_data_callback");
    delete one;
  }
  {
    const RealtimeGuard guard("output_data_callback");
    delete[] many;
  }
  {
    const RealtimeGuard guard("output_data_callback");
    std::free(g_sink);
  }
  {
    const RealtimeGuard guard("capture_data_callback");
    grown = std::realloc(grown, 1 << 20);
  }
  std::free(grown);
  std::vector<std::string> got = reports.take();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "output_data_callback: operator delete (1)");
  EXPECT_EQ(got[1], "output_data_callback: operator delete (1)");
  EXPECT_EQ(got[2], "output_data_callback: free (1)");
  // A sanitizer's allocator sees a moving realloc as an allocation and a
  // release (ThreadSanitizer's hooks hear the release first); the C
  // library's as one call.
#ifdef __SANITIZE_THREAD__
  const std::string realloc_first = "capture_data_callback: free (";
#else
  const std::string realloc_first = "capture_data_callback: malloc (";
#endif
  EXPECT_EQ(got[3].rfind(realloc_first, 0), 0u) << got[3];
}

TEST(RealtimeGuard, AllowsWhatNeitherWaitsNorAllocatesAndWhatIsNamedAllowed) {
  test::CollectRealtimeReports reports;
  Mutex mutex;
  SharedMutex shared;
  auto kept = std::make_shared<int>(3);
  bool guarded = false;
  bool lifted = true;
  bool tried = false;
  {
    const RealtimeGuard guard("mixer_pass");
    guarded = realtime_guarded();
    std::vector<float> buffer;
    {
      const RealtimeAllowed allowed("growth the contract allows");
      lifted = !realtime_guarded();
      buffer.reserve(64);
      std::lock_guard lock(mutex);
    }
    buffer.push_back(1.0f);  // within the room: no allocation
    {
      std::unique_lock try_lock(mutex, std::try_to_lock);
      std::shared_lock try_shared(shared, std::try_to_lock);
      tried = try_lock.owns_lock() && try_shared.owns_lock();
    }
    const std::shared_ptr<int> copy = kept;  // a reference, not an allocation
    {
      const RealtimeAllowed allowed("the buffer goes here");
      std::vector<float>().swap(buffer);
    }
  }
  EXPECT_TRUE(guarded);
  EXPECT_TRUE(lifted);
  EXPECT_TRUE(tried);
  EXPECT_FALSE(realtime_guarded());
  g_sink = new int(2);  // outside any guard
  delete static_cast<int*>(g_sink);
  EXPECT_EQ(reports.take(), std::vector<std::string>{});
}

TEST(RealtimeGuard, NestedGuardsReportOnceAtTheOutermostOnTheirOwnThread) {
  test::CollectRealtimeReports reports;
  int* made = nullptr;
  void* taken = nullptr;
  std::thread helper([&] {
    const RealtimeGuard outer("mixer_pass");
    {
      const RealtimeGuard inner("mixer helper");
      made = new int(1);
    }
    taken = std::malloc(8);
  });
  {
    // Guarded on this thread meanwhile: the helper's calls are not this
    // thread's.
    const RealtimeGuard guard("capture_data_callback");
    helper.join();
  }
  delete made;
  std::free(taken);
  EXPECT_EQ(reports.take(), std::vector<std::string>{"mixer_pass: operator new (2)"});
}

#endif

TEST(RealtimeGuard, CallNamesMatchTheKinds) {
  EXPECT_STREQ(realtime_call_name(RealtimeCall::OperatorNew), "operator new");
  EXPECT_STREQ(realtime_call_name(RealtimeCall::OperatorDelete), "operator delete");
  EXPECT_STREQ(realtime_call_name(RealtimeCall::Malloc), "malloc");
  EXPECT_STREQ(realtime_call_name(RealtimeCall::Free), "free");
  EXPECT_STREQ(realtime_call_name(RealtimeCall::Lock), "lock");
  EXPECT_STREQ(realtime_call_name(RealtimeCall::LockShared), "shared lock");
}

}  // namespace
}  // namespace vorlane::core
