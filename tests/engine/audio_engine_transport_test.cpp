#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_engine.hpp"
#include "engine/output_stream.hpp"

namespace vorlane::engine {
namespace {

// An engine with an output block made directly, as the stream build would,
// but without a stream or a mixer.
void add_block(AudioEngine& engine) {
  OutputBlock block;
  block.shared = std::make_shared<EngineShared>();
  block.registry = engine.registry;
  engine.output = std::move(block);
}

struct Observed {
  std::uint64_t playhead, seek_position, generation, meter_reset_count;
  bool playing;
  float loudness;  // short-term, integrated, true peak and its maximum, all equal here

  bool operator==(const Observed&) const = default;
};

Observed observe(const EngineShared& s) {
  const float st = s.short_term_lufs.load();
  EXPECT_EQ(s.integrated_lufs.load(), st);
  EXPECT_EQ(s.true_peak_db.load(), st);
  EXPECT_EQ(s.true_peak_max_db.load(), st);
  return {s.playhead.load(),          s.seek_position.load(), s.generation.load(),
          s.meter_reset_count.load(), s.playing.load(),       st};
}

std::ostream& operator<<(std::ostream& os, const Observed& o) {
  return os << "{playhead " << o.playhead << ", seek " << o.seek_position << ", gen "
            << o.generation << ", resets " << o.meter_reset_count << ", playing " << o.playing
            << ", loudness " << o.loudness << "}";
}

// Stand-in for the output callback: it plays up to `frame`.
void device_played_to(AudioEngine& e, std::uint64_t frame) {
  e.shared()->playhead.store(frame);
}

TEST(EngineShared, InitialValues) {
  const EngineShared s;
  for (const auto& band : s.spectrum_bands) {
    EXPECT_EQ(band.load(), -96.0f);
  }
  for (const auto& point : s.scope_points) {
    EXPECT_EQ(point.load(), 0u);
  }
  EXPECT_EQ(s.generation.load(), 1u);
  EXPECT_EQ(observe(s), (Observed{0, 0, 1, 0, false, -70.0f}));
  EXPECT_EQ(s.analysed_track_id.load(), 0u);
  EXPECT_EQ(s.underrun_frames.load(), 0u);
  EXPECT_EQ(s.test_tone_requests.load(), 0u);
  for (const float v :
       {s.out_peak_left.load(), s.out_peak_right.load(), s.out_rms_left.load(),
        s.out_rms_right.load(), s.track_gain_reduction_db.load(), s.master_gain_reduction_db.load(),
        s.limiter_gain_reduction_db.load(), s.correlation.load(), s.latency_ms.load()}) {
    EXPECT_EQ(v, 0.0f);
  }
  EXPECT_FALSE(s.analyser_on_master.load());
  EXPECT_FALSE(s.output_failed.load());
  EXPECT_FALSE(s.stop.load());
}

TEST(AudioEngineTransport, OperationSequences) {
  using Op = std::function<void(AudioEngine&)>;
  const Op play = [](AudioEngine& e) { e.play(); };
  const Op pause = [](AudioEngine& e) { e.pause(); };
  const Op stop = [](AudioEngine& e) { e.stop_transport(); };
  const Op reset = [](AudioEngine& e) { e.reset_meters(); };
  const auto seek = [](std::uint64_t f) { return Op([f](AudioEngine& e) { e.seek(f); }); };
  const auto played_to = [](std::uint64_t f) {
    return Op([f](AudioEngine& e) { device_played_to(e, f); });
  };
  // The mixer reached the end of the project: playing off, playhead at the
  // end, no generation change.
  const auto ended_at = [](std::uint64_t f) {
    return Op([f](AudioEngine& e) {
      e.shared()->playing.store(false);
      e.shared()->playhead.store(f);
    });
  };
  constexpr float kMeter = -12.5f;  // readings before the sequence

  struct Case {
    const char* name;
    std::vector<Op> ops;
    Observed expected;
  };
  const Case cases[] = {
      {"play", {play}, {0, 0, 2, 0, true, kMeter}},
      {"seek while stopped moves only the playhead",
       {seek(4800)},
       {4800, 4800, 2, 0, false, kMeter}},
      {"seek then play starts there", {seek(4800), play}, {4800, 4800, 3, 0, true, kMeter}},
      {"seek while playing keeps playing",
       {play, played_to(900), seek(100)},
       {100, 100, 3, 0, true, kMeter}},
      {"pause keeps generation and position",
       {play, played_to(5000), pause},
       {5000, 0, 2, 0, false, kMeter}},
      {"pause then play resumes at the last played frame",
       {play, played_to(5000), pause, play},
       {5000, 5000, 3, 0, true, kMeter}},
      {"stop rewinds and resets the meters",
       {seek(700), play, played_to(1200), stop},
       {0, 0, 4, 1, false, -70.0f}},
      {"reset meters alone", {play, reset}, {0, 0, 2, 1, true, -70.0f}},
      {"two quick seeks", {play, seek(10), seek(20)}, {20, 20, 4, 0, true, kMeter}},
      {"play after the end starts at the end",
       {play, ended_at(96000), play},
       {96000, 96000, 3, 0, true, kMeter}},
      {"pause twice changes nothing more", {play, pause, pause}, {0, 0, 2, 0, false, kMeter}},
  };
  for (const Case& c : cases) {
    AudioEngine e;
    add_block(e);
    EngineShared& s = *e.shared();
    for (auto* f : {&s.short_term_lufs, &s.integrated_lufs, &s.true_peak_db, &s.true_peak_max_db}) {
      f->store(kMeter);
    }
    for (const Op& op : c.ops) {
      op(e);
    }
    EXPECT_EQ(observe(s), c.expected) << c.name;
  }
}

TEST(AudioEngineTransport, WithoutOutputBlockEverythingIsIgnored) {
  AudioEngine e;
  ASSERT_FALSE(e.output.has_value());
  EXPECT_EQ(e.shared(), nullptr);
  e.play();
  e.seek(100);
  e.pause();
  e.stop_transport();
  e.reset_meters();
  e.set_analysis_target(7, true);
  EXPECT_FALSE(e.output.has_value());
  EXPECT_NE(e.registry, nullptr);
}

TEST(AudioEngineTransport, AnalysisTarget) {
  AudioEngine e;
  add_block(e);
  e.set_analysis_target(42, false);
  EXPECT_EQ(e.shared()->analysed_track_id.load(), 42u);
  EXPECT_FALSE(e.shared()->analyser_on_master.load());
  e.set_analysis_target(std::nullopt, true);
  EXPECT_EQ(e.shared()->analysed_track_id.load(), 0u);
  EXPECT_TRUE(e.shared()->analyser_on_master.load());
}

TEST(AudioEngineTransport, WorksOnABlockWithoutStream) {
  // A failed rebuild leaves a block without stream and mixer: the transport
  // still writes the shared block, but nothing moves the playhead.
  AudioEngine e;
  add_block(e);
  e.seek(300);
  e.play();
  EXPECT_TRUE(e.shared()->playing.load());
  EXPECT_EQ(e.shared()->playhead.load(), 300u);
}

// Body of an idle mixer, as far as the wake-up goes: waits on `wake` until
// the generation moves or `stop` is set; gives the generation it saw.
std::uint64_t wait_like_idle_mixer(EngineShared& s, std::uint64_t seen) {
  std::unique_lock lock(s.wake_lock);
  s.wake.wait_for(lock, std::chrono::seconds(30), [&] {
    return s.generation.load(std::memory_order_acquire) != seen ||
           s.stop.load(std::memory_order_acquire);
  });
  return s.generation.load(std::memory_order_acquire);
}

// Starts a waiter on `wake` that holds `wake_lock` from before it says it
// waits until the wait releases it (notifiers take that lock, so no
// notification slips in before the wait), runs `operation` once the wait has
// begun, and gives whether a `wake_mixer` call ended the wait: a spurious
// wake-up or the state the operation changed does not count, only a
// notification does; without one the wait gives up after 5 s.
bool wakes_idle_mixer(EngineShared& s, const std::function<void()>& operation) {
  std::atomic<bool> waiting{false};
  bool notified = false;
  std::thread mixer([&] {
    std::unique_lock lock(s.wake_lock);
    const std::uint64_t calls = s.wake_calls;
    waiting.store(true);
    notified =
        s.wake.wait_for(lock, std::chrono::seconds(5), [&] { return s.wake_calls != calls; });
  });
  while (!waiting.load()) {
    std::this_thread::yield();
  }
  operation();
  mixer.join();
  return notified;
}

TEST(AudioEngineTransport, PlayWakesTheIdleMixerWithTheNewPosition) {
  AudioEngine e;
  add_block(e);
  EngineShared& s = *e.shared();
  // The woken mixer reads the new generation, and the position with it.
  EXPECT_TRUE(wakes_idle_mixer(s, [&] { e.seek(1234); }));
  EXPECT_EQ(s.generation.load(std::memory_order_acquire), 2u);
  EXPECT_EQ(s.seek_position.load(std::memory_order_relaxed), 1234u);
}

TEST(AudioEngineTransport, EveryTransportChangeWakesTheIdleMixer) {
  AudioEngine e;
  add_block(e);
  EngineShared& s = *e.shared();
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"seek", [&] { e.seek(480); }},
      {"play", [&] { e.play(); }},
      {"stop", [&] { e.stop_transport(); }},
      {"reset meters", [&] { e.reset_meters(); }},
      {"output stopped", [&] { stop_output_stream(*e.output); }},
  };
  for (const auto& [name, operation] : operations) {
    EXPECT_TRUE(wakes_idle_mixer(s, operation)) << name;
  }
}

TEST(OutputBlock, DroppingTheBlockStopsAndJoinsItsMixer) {
  auto shared = std::make_shared<EngineShared>();
  {
    AudioEngine e;
    add_block(e);
    e.output->shared = shared;
    e.output->mixer_thread = std::thread([s = shared] { wait_like_idle_mixer(*s, 1); });
  }  // the engine goes: stop set, mixer woken and joined
  EXPECT_TRUE(shared->stop.load());
  EXPECT_FALSE(shared->playing.load());
  EXPECT_EQ(shared->generation.load(), 1u);
}

TEST(OutputBlock, ReplacingTheBlockStopsTheOldMixerFirst) {
  auto old_shared = std::make_shared<EngineShared>();
  AudioEngine e;
  add_block(e);
  e.output->shared = old_shared;
  e.output->mixer_thread = std::thread([s = old_shared] { wait_like_idle_mixer(*s, 1); });

  OutputBlock next;
  next.shared = std::make_shared<EngineShared>();
  next.published_revision = 9;
  e.output = std::move(next);
  EXPECT_TRUE(old_shared->stop.load());
  EXPECT_EQ(e.output->shared.get(), e.shared());
  EXPECT_NE(e.shared(), old_shared.get());
  EXPECT_FALSE(e.shared()->stop.load());
  EXPECT_EQ(e.output->published_revision, 9u);
}

}  // namespace
}  // namespace vorlane::engine
