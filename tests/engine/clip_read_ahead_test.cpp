// Read-ahead of clip audio: which asset frames play in the next seconds, and
// when the thread asks for them.

#include "engine/clip_read_ahead.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/audio_engine.hpp"
#include "engine/output_block.hpp"
#include "model/asset.hpp"
#include "model/timeline.hpp"

namespace vorlane::engine {
namespace {

model::AssetHandle asset_of(std::size_t frames) {
  const std::vector<float> samples(frames, 0.25f);
  auto asset = model::write_sample_cache("clip", 8000, samples, samples);
  EXPECT_TRUE(asset);
  return *asset;
}

model::Clip clip_at(model::AssetHandle asset, std::uint64_t start, std::uint64_t offset,
                    std::uint64_t length) {
  model::Clip c;
  c.asset = std::move(asset);
  c.id = model::next_id();
  c.timeline_start = start;
  c.source_offset = offset;
  c.length = length;
  return c;
}

// Two tracks: the first plays frames 50..449 of A at 100..499 and holds a
// muted clip of B at 600..699; the second plays B (500 frames) from 0 on a
// clip of 2000 frames, which runs out of audio at 500.
struct Fixture {
  model::AssetHandle a = asset_of(1000);
  model::AssetHandle b = asset_of(500);
  PlaybackSnapshot snapshot;

  Fixture() {
    model::Track first;
    first.id = 1;
    first.clips.push_back(clip_at(a, 100, 50, 400));
    model::Clip muted = clip_at(b, 600, 0, 100);
    muted.muted = true;
    first.clips.push_back(muted);
    model::Track second;
    second.id = 2;
    second.clips.push_back(clip_at(b, 0, 0, 2000));
    snapshot.tracks = {first, second};
    snapshot.end_frame = project_end_frame(snapshot.tracks);
    snapshot.sample_rate = 8000;
  }
};

TEST(ClipReadAhead, ClipsAheadAreTheAssetFramesThatPlayInTheWindow) {
  // (asset: 'a' or 'b', first frame, frames)
  using Range = std::tuple<char, std::uint64_t, std::uint64_t>;
  struct Case {
    const char* name;
    std::function<void(PlaybackSnapshot&)> setup;
    std::uint64_t position;
    std::uint64_t frames;
    std::vector<Range> expected;
  };
  const auto loop = [](std::uint64_t s, std::uint64_t e) {
    return [s, e](PlaybackSnapshot& p) {
      p.loop_enabled = true;
      p.loop_range = model::LoopRange{s, e};
    };
  };
  const Case cases[] = {
      {"from the start", [](PlaybackSnapshot&) {}, 0, 200, {{'a', 50, 100}, {'b', 0, 200}}},
      {"across clip ends", [](PlaybackSnapshot&) {}, 450, 300, {{'a', 400, 50}, {'b', 450, 50}}},
      {"past the audio", [](PlaybackSnapshot&) {}, 1000, 500, {}},
      {"a muted track",
       [](PlaybackSnapshot& p) { p.tracks[1].muted = true; },
       0,
       200,
       {{'a', 50, 100}}},
      {"a soloed track",
       [](PlaybackSnapshot& p) { p.tracks[1].solo = true; },
       0,
       200,
       {{'b', 0, 200}}},
      {"looping: wraps at the loop end",
       loop(100, 300),
       250,
       100,
       {{'a', 200, 50}, {'a', 50, 50}, {'b', 250, 50}, {'b', 100, 50}}},
      {"looping: beyond the end starts at the loop start",
       loop(100, 300),
       900,
       100,
       {{'a', 50, 100}, {'b', 100, 100}}},
      {"looping: a short loop once",
       loop(100, 110),
       105,
       1000,
       {{'a', 55, 5}, {'a', 50, 10}, {'b', 105, 5}, {'b', 100, 10}}},
      {"loop switch off: no wrap",
       [](PlaybackSnapshot& p) {
         p.loop_range = {{100, 300}};
       },
       250,
       100,
       {{'a', 200, 100}, {'b', 250, 100}}},
      {"no frames", [](PlaybackSnapshot&) {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.setup(f.snapshot);
    std::vector<ReadAheadRange> got;
    clips_ahead(f.snapshot, c.position, c.frames, got);
    std::vector<ReadAheadRange> want;
    for (const auto& [asset, first, frames] : c.expected) {
      want.push_back({asset == 'a' ? f.a.get() : f.b.get(), first, frames});
    }
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(ClipReadAhead, PassesReadAheadWhilePlayingOrAfterAChangeElseOnceInAWhile) {
  Fixture f;
  f.snapshot.revision = 7;
  EngineShared shared;
  SnapshotLock lock(std::make_shared<const PlaybackSnapshot>(f.snapshot));
  ReadAheadState state;

  // The first pass reads the two seconds (16000 frames at 8000 Hz) from the
  // playhead.
  shared.playhead.store(300);
  ASSERT_TRUE(read_ahead_pass(state, shared, lock));
  const std::vector<ReadAheadRange> from_300 = {{f.a.get(), 250, 200}, {f.b.get(), 300, 200}};
  EXPECT_EQ(state.ranges, from_300);

  // Stopped, nothing changed: again only after the idle passes.
  for (std::uint32_t i = 1; i < kReadAheadIdlePasses; ++i) {
    EXPECT_FALSE(read_ahead_pass(state, shared, lock)) << "idle pass " << i;
  }
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  EXPECT_EQ(state.ranges, from_300);

  // Playing: every pass.
  shared.playing.store(true);
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  shared.playing.store(false);

  // A moved playhead, then a new snapshot: at once.
  shared.playhead.store(0);
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  EXPECT_EQ(state.ranges, (std::vector<ReadAheadRange>{{f.a.get(), 50, 400}, {f.b.get(), 0, 500}}));
  EXPECT_FALSE(read_ahead_pass(state, shared, lock));
  PlaybackSnapshot next = f.snapshot;
  next.revision = 8;
  next.tracks[0].muted = true;
  lock.publish(std::make_shared<const PlaybackSnapshot>(next));
  EXPECT_TRUE(read_ahead_pass(state, shared, lock));
  EXPECT_EQ(state.ranges, (std::vector<ReadAheadRange>{{f.b.get(), 0, 500}}));
}

TEST(ClipReadAhead, HeadsComeBeforeTheRestOfAnyRange) {
  Fixture f;
  const model::Asset* a = f.a.get();
  const model::Asset* b = f.b.get();
  struct Case {
    const char* name;
    std::vector<ReadAheadRange> ranges;
    std::uint64_t head;
    std::vector<ReadAheadRange> expected;
  };
  const Case cases[] = {
      {"none", {}, 10, {}},
      {"short ranges stay whole", {{a, 5, 10}, {b, 0, 3}}, 10, {{a, 5, 10}, {b, 0, 3}}},
      {"every head, then every rest",
       {{a, 5, 25}, {b, 0, 3}, {a, 100, 11}},
       10,
       {{a, 5, 10}, {b, 0, 3}, {a, 100, 10}, {a, 15, 15}, {a, 110, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<ReadAheadRange> ranges = c.ranges;
    heads_first(ranges, c.head);
    EXPECT_EQ(ranges, c.expected) << c.name;
  }

  // A pass asks in that order: 200 ms are 1600 frames at 8000 Hz.
  Fixture long_clips;
  long_clips.a = asset_of(4000);
  long_clips.snapshot.tracks[0].clips = {clip_at(long_clips.a, 0, 0, 4000)};
  long_clips.snapshot.tracks[1].clips = {clip_at(long_clips.a, 0, 1000, 3000)};
  EngineShared shared;
  SnapshotLock lock(std::make_shared<const PlaybackSnapshot>(long_clips.snapshot));
  ReadAheadState state;
  ASSERT_TRUE(read_ahead_pass(state, shared, lock));
  const model::Asset* la = long_clips.a.get();
  EXPECT_EQ(state.ranges,
            (std::vector<ReadAheadRange>{
                {la, 0, 1600}, {la, 1000, 1600}, {la, 1600, 2400}, {la, 2600, 1400}}));
}

// The system ids of this process's read-ahead threads.
std::vector<pid_t> read_ahead_tids() {
  std::vector<pid_t> tids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "vorlane-ahead") {
      tids.push_back(std::stoi(task.path().filename().string()));
    }
  }
  return tids;
}

std::size_t read_ahead_threads() {
  return read_ahead_tids().size();
}

// The read-ahead threads left once the count settles at `want`, or after a
// bound: the kernel lists a thread for a moment after its join returned
// (the join wakes as the thread's memory is let go, the entry goes when the
// thread is reaped), so a count taken at once may still see a joined one.
std::size_t read_ahead_threads_settled_at(std::size_t want) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::size_t n = read_ahead_threads();
  while (n != want && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
    n = read_ahead_threads();
  }
  return n;
}

// The kernel's state letter of thread `tid` of this process: 'R' running,
// 'S' asleep in a wait (a futex, a read), 0 once it is gone.
char task_state(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "tid (name) S ...": the name itself may hold a ')'.
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '\0';
}

// Whether thread `tid` went to sleep within a bound.
bool falls_asleep(pid_t tid) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (task_state(tid) != 'S') {
    if (std::chrono::steady_clock::now() > give_up) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// The pipes of `hold_in_handler`, set before it is installed.
std::atomic<int> held_begun_fd{-1};
std::atomic<int> held_release_fd{-1};

// Says it has begun, then waits for the release: only calls that are safe
// in a signal handler.
void hold_in_handler(int) {
  const int saved_errno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(held_begun_fd.load(), &byte, 1);
  char got = 0;
  while (::read(held_release_fd.load(), &got, 1) < 0 && errno == EINTR) {
  }
  errno = saved_errno;
}

// Holds a thread in a signal handler until released: the thread holds no
// lock beyond those it held where the signal came, and goes no further
// until let go.
class HeldInHandler {
 public:
  HeldInHandler() {
    EXPECT_EQ(::pipe2(begun_, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(release_, O_CLOEXEC), 0);
    held_begun_fd.store(begun_[1]);
    held_release_fd.store(release_[0]);
    struct sigaction sa {};
    sa.sa_handler = &hold_in_handler;
    sigemptyset(&sa.sa_mask);
    EXPECT_EQ(::sigaction(signal_, &sa, &previous_), 0);
  }
  // Only once the held thread left the handler.
  ~HeldInHandler() {
    ::sigaction(signal_, &previous_, nullptr);
    for (const int fd : {begun_[0], begun_[1], release_[0], release_[1]}) {
      ::close(fd);
    }
  }
  HeldInHandler(const HeldInHandler&) = delete;
  HeldInHandler& operator=(const HeldInHandler&) = delete;

  // Returns once thread `tid` of this process is held.
  void hold(pid_t tid) {
    ASSERT_EQ(::tgkill(::getpid(), tid, signal_), 0);
    char byte = 0;
    ASSERT_EQ(::read(begun_[0], &byte, 1), 1);
  }

  void release() {
    const char byte = 0;
    EXPECT_EQ(::write(release_[1], &byte, 1), 1);
  }

 private:
  // Neither glibc nor the sanitizers use it.
  const int signal_ = SIGRTMIN + 4;
  int begun_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  struct sigaction previous_ {};
};

// Far longer than any test: a pass that comes is one that was woken.
constexpr std::chrono::hours kNoTimedPass{1};

// Fails the test and ends the process: a read-ahead thread that was not
// joined, or whose drop never returns, still uses this test's state, so the
// test can neither return nor wait for that thread at its teardown.
[[noreturn]] void fail_and_end(const char* what) {
  ADD_FAILURE() << what;
  std::fflush(stdout);
  std::_Exit(1);
}

// Drops `read_ahead`, whose thread `held` holds where it waits for a wake
// (without the lock), and gives the read-ahead threads still running at the
// moment the drop returned.
//
// Nothing on the drop's way to its join sleeps: the lock is free and the
// notify waits for nobody. So the first sleep of the dropping thread is the
// join, and only then is the thread let go. A drop that lets its thread go
// without a join returns while the thread is still held: the count sees it,
// every time; the thread then stays held until the process ends. A drop
// that has not returned within 10 s waits for a thread that was never
// stopped: that ends the process.
std::uint32_t drop_and_count(std::optional<ClipReadAhead>& read_ahead, const EngineShared& shared,
                             HeldInHandler& held) {
  std::mutex m;
  std::condition_variable cv;
  bool returned = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return returned; })) {
      fail_and_end(
          "dropping the read-ahead did not return within 10 s: its thread was not stopped");
    }
  });
  enum Phase { kBefore, kDropping, kDropped };
  std::atomic<Phase> phase{kBefore};
  const pid_t dropper = ::gettid();
  std::thread releaser([&] {
    for (Phase p = phase.load(); p != kDropped; p = phase.load()) {
      // A sleep seen after the phase is the drop's own (the dropping thread
      // was awake to set it).
      if (p == kDropping && task_state(dropper) == 'S') {
        if (phase.load() == kDropping) {
          held.release();
        }
        return;
      }
      std::this_thread::yield();
    }
  });
  phase.store(kDropping);
  read_ahead.reset();
  // Counted before anything else: a thread that was let go would leave
  // once released.
  const std::uint32_t running = shared.read_ahead_threads.load(std::memory_order_relaxed);
  phase.store(kDropped);
  {
    const std::lock_guard lock(m);
    returned = true;
  }
  cv.notify_one();
  watchdog.join();
  releaser.join();
  return running;
}

TEST(ClipReadAhead, TheThreadPassesAtItsStartAndStopsWhenDropped) {
  Fixture f;
  EngineShared shared;
  shared.playing.store(true);
  SnapshotLock lock(std::make_shared<const PlaybackSnapshot>(f.snapshot));
  HeldInHandler held;  // outlives the thread it holds
  std::optional<ClipReadAhead> read_ahead;
  read_ahead.emplace(shared, lock, kNoTimedPass);
  read_ahead->passes().wait(0);  // returns once the first pass is made
  ASSERT_EQ(shared.read_ahead_threads.load(std::memory_order_relaxed), 1u) << "counted";
  // Settled: a read-ahead thread of an earlier test may be listed a moment.
  ASSERT_EQ(read_ahead_threads_settled_at(1), 1u) << "one thread, named";
  const pid_t thread = read_ahead_tids().front();
  // After its pass it sleeps only where it waits for a wake, and there it
  // holds no lock.
  ASSERT_TRUE(falls_asleep(thread)) << "the thread did not wait for a wake after its pass";
  held.hold(thread);
  // The join orders the thread's end before the drop's return; the
  // kernel's list of threads lags it, so the count in the shared block is
  // what tells a joined thread from one that was let go.
  if (drop_and_count(read_ahead, shared, held) != 0) {
    fail_and_end(
        "the read-ahead thread still ran when its drop returned: the drop did not join it");
  }
  ASSERT_EQ(read_ahead_threads_settled_at(0), 0u) << "its thread ended";
}

TEST(ClipReadAhead, EveryChangeOfWhatPlaysNextWakesTheThread) {
  // Opening a project and pressing Play at once, or seeking while playing,
  // must not wait for the next timed pass: the first blocks would find
  // their pages still on the disk.
  Fixture f;
  AudioEngine engine;
  OutputBlock block;
  block.shared = std::make_shared<EngineShared>();
  block.snapshot_lock = std::make_shared<SnapshotLock>(std::make_shared<const PlaybackSnapshot>());
  block.registry = engine.registry;
  engine.output = std::move(block);
  const ClipReadAhead read_ahead(*engine.shared(), *engine.output->snapshot_lock, kNoTimedPass);
  // Bounded: with no timed pass due, a change that no longer wakes the
  // thread would otherwise wait for ever.
  const auto passed_since = [&read_ahead](std::uint64_t seen) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read_ahead.passes().load() == seen) {
      if (std::chrono::steady_clock::now() > give_up) {
        return false;
      }
      std::this_thread::yield();
    }
    return true;
  };
  ASSERT_TRUE(passed_since(0)) << "no pass at the thread's start";

  model::Timeline project = model::new_project(8000);
  model::Track track;
  track.id = model::next_id();
  track.clips.push_back(clip_at(f.a, 0, 0, 1000));
  project.tracks.push_back(track);
  project.mark_edited();
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a new snapshot", [&] { engine.update_project(project); }},
      {"play", [&] { engine.play(); }},
      {"seek", [&] { engine.seek(500); }},
      {"stop", [&] { engine.stop_transport(); }},
  };
  for (const auto& [name, change] : changes) {
    const std::uint64_t seen = read_ahead.passes().load();
    change();
    EXPECT_TRUE(passed_since(seen)) << name << " did not wake the thread within 10 s";
  }
}

}  // namespace
}  // namespace vorlane::engine
