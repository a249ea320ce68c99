// The mixer's helper pool: every item of every job runs exactly once, with
// that job's function and context, and `run` returns only after all of them.

#include "engine/mixer_workers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlane::engine {
namespace {

constexpr std::size_t kMaxItems = 40;

// What the items of one job did.
struct JobRecord {
  std::size_t count = 0;
  std::array<std::atomic<int>, kMaxItems> runs{};  // raised when an item is done
  std::atomic<int> out_of_range{0};                // items at or beyond `count`

  void start(std::size_t items) {
    count = items;
    for (auto& r : runs) {
      r.store(0, std::memory_order_relaxed);
    }
    out_of_range.store(0, std::memory_order_relaxed);
  }

  // "" when every item ran exactly once and nothing else ran, else what
  // went wrong first.
  std::string fault() const {
    if (const int n = out_of_range.load(); n != 0) {
      return std::to_string(n) + " item(s) beyond the count of " + std::to_string(count);
    }
    for (std::size_t i = 0; i < kMaxItems; ++i) {
      const int want = i < count ? 1 : 0;
      if (const int got = runs[i].load(); got != want) {
        return "item " + std::to_string(i) + " of " + std::to_string(count) + " ran " +
               std::to_string(got) + " time(s)";
      }
    }
    return "";
  }
};

// A little work, so that the threads overlap on the items.
std::atomic<std::uint32_t> g_work_sink{0};

void record_item(void* context, std::size_t item) {
  auto& job = *static_cast<JobRecord*>(context);
  if (item >= job.count || item >= kMaxItems) {
    job.out_of_range.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::uint32_t x = static_cast<std::uint32_t>(item) + 1;
  for (int i = 0; i < 64; ++i) {
    x = x * 1664525u + 1013904223u;
  }
  g_work_sink.fetch_add(x, std::memory_order_relaxed);
  job.runs[item].fetch_add(1, std::memory_order_release);
}

#ifndef NDEBUG

// The test hook's script: the one helper stalls after reading the claim
// word of the first job and is let go while `run` of the second job has
// stored that job but not yet published it; `run` goes on once the helper
// has left.
struct StallScript {
  enum : int { FirstJob, HelperStalled, HelperLetGo, HelperLeft };
  std::atomic<int> step{FirstJob};

  void wait_while(int s) noexcept {
    for (int now = step.load(); now == s; now = step.load()) {
      step.wait(now);
    }
  }
  void go(int s) noexcept {
    step.store(s);
    step.notify_all();
  }
};

void stall_hook(void* context, MixerWorkers::TestPoint point) noexcept {
  auto& script = *static_cast<StallScript*>(context);
  using Point = MixerWorkers::TestPoint;
  const int step = script.step.load();
  if (point == Point::HelperSawSequence && step == StallScript::FirstJob) {
    script.go(StallScript::HelperStalled);
    script.wait_while(StallScript::HelperStalled);
  } else if (point == Point::JobStored && step == StallScript::HelperStalled) {
    script.go(StallScript::HelperLetGo);
    script.wait_while(StallScript::HelperLetGo);
  } else if (point == Point::HelperLeft && step == StallScript::HelperLetGo) {
    script.go(StallScript::HelperLeft);
  }
}

#endif

TEST(MixerWorkers, AHelperThatWokeLateTakesNothingOfTheNextJob) {
#ifdef NDEBUG
  GTEST_SKIP() << "the pool's test hook exists only in builds with assertions";
#else
  // A helper reads the claim word of the first job, then stalls; the mixer
  // thread runs that job alone and starts the next one. Let go between the
  // next job's store and its publication, the helper must not claim an item
  // with the next job's function and context under the first job's word.
  struct Case {
    std::size_t first;
    std::size_t next;
  };
  const Case cases[] = {{2, 3}, {2, 8}, {5, 2}, {3, 3}};
  for (const Case& c : cases) {
    JobRecord first;
    JobRecord next;
    StallScript script;
    MixerWorkers pool(1);
    pool.set_test_hook(stall_hook, &script);
    first.start(c.first);
    pool.run(c.first, record_item, &first);
    script.wait_while(StallScript::FirstJob);  // the helper holds the first job's word
    next.start(c.next);
    pool.run(c.next, record_item, &next);
    EXPECT_EQ(script.step.load(), StallScript::HelperLeft);
    EXPECT_EQ(next.fault(), "") << c.first << " then " << c.next << " items";
    EXPECT_EQ(first.fault(), "") << c.first << " then " << c.next << " items";
  }
#endif
}

TEST(MixerWorkers, EveryItemOfEveryJobRunsOnceBeforeRunReturns) {
  // Jobs whose item counts grow and shrink at random (none, one and many),
  // on pools of one to three helpers. After each `run` every item of its job
  // has run exactly once; one job later, still exactly once (nothing of it
  // ran after `run` returned).
  constexpr int kRounds = 200;
  constexpr int kJobs = 1000;
  std::uint32_t seed = 12345;
  for (int round = 0; round < kRounds; ++round) {
    std::array<JobRecord, 2> records;
    MixerWorkers pool(1 + static_cast<std::size_t>(round % 3));
    std::string fault;
    int faults = 0;
    for (int k = 0; k < kJobs; ++k) {
      seed = seed * 1664525u + 1013904223u;
      const std::size_t count = (seed >> 8) % (kMaxItems + 1);
      JobRecord& job = records[static_cast<std::size_t>(k) % 2];
      job.start(count);
      pool.run(count, record_item, &job);
      JobRecord& before = records[static_cast<std::size_t>(k + 1) % 2];
      for (const JobRecord* r : {&job, &before}) {
        if (k == 0 && r == &before) {
          continue;
        }
        if (std::string f = r->fault(); !f.empty()) {
          if (faults++ == 0) {
            fault = "job " + std::to_string(r == &job ? k : k - 1) + ": " + f;
          }
        }
      }
    }
    ASSERT_EQ(faults, 0) << "round " << round << ", first fault at " << fault;
  }
}

}  // namespace
}  // namespace vorlane::engine
