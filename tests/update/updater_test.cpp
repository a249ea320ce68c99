// The owner of the updater's threads: it asks every running thread to stop
// and joins them all when it goes; and the envelope every thread's work runs
// in.

#include "update/updater.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace vorlane::update {
namespace {

// A body that runs until it is asked to stop, then counts itself.
UpdateThreadBody wait_for_stop(std::atomic<int>& stopped) {
  return [&stopped](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait(lock, stop, [] { return false; });
    stopped.fetch_add(1);
  };
}

TEST(UpdateThreads, GoingAsksEveryThreadToStopAndJoinsThem) {
  std::atomic<int> stopped{0};
  {
    UpdateThreads owner;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(owner.start(wait_for_stop(stopped)));
    }
    EXPECT_EQ(owner.count(), 3u);
  }
  EXPECT_EQ(stopped.load(), 3);
}

TEST(UpdateThreads, StopAndJoinLeavesNoThreadAndTheOwnerStartsAgain) {
  std::atomic<int> stopped{0};
  UpdateThreads owner;
  ASSERT_TRUE(owner.start(wait_for_stop(stopped)));
  owner.stop_and_join();
  EXPECT_EQ(stopped.load(), 1);
  EXPECT_EQ(owner.count(), 0u);
  ASSERT_TRUE(owner.start(wait_for_stop(stopped)));
  owner.stop_and_join();
  EXPECT_EQ(stopped.load(), 2);
}

TEST(UpdateThreads, AStarterGivenTakesTheBodyAndARefusalIsFalse) {
  UpdateThreads owner;
  int kept = 0;
  EXPECT_TRUE(start_update_thread(
      owner, [&](UpdateThreadBody) { ++kept; }, [](std::stop_token) {}));
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(owner.count(), 0u);
  EXPECT_FALSE(start_update_thread(
      owner,
      [](UpdateThreadBody) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      },
      [](std::stop_token) {}));
}

TEST(ReportUpdateResult, OneMessageOnEveryPathThenOneRepaint) {
  using Result = std::expected<int, std::string>;
  std::vector<Result> sent;
  int repaints = 0;
  const RepaintFn repaint = [&] { ++repaints; };
  report_update_result(
      "Work failed", [] { return Result(7); }, [&](Result r) { sent.push_back(r); }, repaint);
  report_update_result(
      "Work failed", []() -> Result { throw std::runtime_error("disk gone"); },
      [&](Result r) { sent.push_back(r); }, repaint);
  report_update_result(
      "Work failed", [] { return Result(1); }, [](Result) { throw std::runtime_error("UI gone"); },
      repaint);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], Result(7));
  EXPECT_EQ(sent[1], Result(std::unexpected("Work failed: disk gone")));
  EXPECT_EQ(repaints, 3);
}

}  // namespace
}  // namespace vorlane::update
