// The mixer thread's real-time contract: once running, a pass allocates
// nothing, whatever the effects and latencies do, and the references it drops
// are never the last ones.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio_engine.hpp"
#include "engine/mixer_thread.hpp"
#include "engine/playback_snapshot.hpp"
#include "engine/track_processor.hpp"
#include "model/asset.hpp"
#include "model/timeline.hpp"
#include "support/memory_probes.hpp"
#include "support/realtime_checks.hpp"

namespace vorlane::engine {
namespace {

// A host whose instances report 5 ms of latency.
class LatencyHost final : public plugins::PluginHost {
 public:
  std::expected<std::shared_ptr<plugins::AuInstance>, plugins::AuHostError> create_instance(
      const dsp::AuPluginSlot&) override {
    auto instance = std::make_shared<plugins::AuInstance>();
    instance->latency_seconds = 0.005;
    return instance;
  }
  std::expected<void, plugins::AuHostError> restore_state(plugins::AuInstance&,
                                                          std::span<const std::byte>) override {
    return {};
  }
};

model::AssetHandle noise_asset(std::uint64_t frames) {
  std::vector<float> l(frames), r(frames);
  std::uint32_t x = 1;
  for (std::uint64_t i = 0; i < frames; ++i) {
    x = x * 1664525u + 1013904223u;
    l[i] = 0.5f * std::sin(0.02f * static_cast<float>(i)) +
           static_cast<float>(x >> 9) / 8388608.0f * 0.1f - 0.05f;
    r[i] = -l[i];
  }
  auto a = model::write_sample_cache("noise", 48000, l, r);
  EXPECT_TRUE(a);
  return *a;
}

void set_track_effects(dsp::TrackFxConfig& fx, bool on) {
  fx.noise_reduction.enabled = on;
  fx.gate.enabled = on;
  fx.eq.enabled = on;
  fx.eq.low_gain_db = 3.0f;
  fx.deesser.enabled = on;
  fx.compressor.enabled = on;
  fx.delay.enabled = on;
  fx.reverb.enabled = on;
}

// A looping project (it plays until stopped) of `tracks` tracks that each
// play all of `asset` from frame 0.
model::Timeline looping_project(const model::AssetHandle& asset, int tracks) {
  model::Timeline tl = model::new_project();
  for (int i = 0; i < tracks; ++i) {
    model::Track t;
    t.id = model::next_id();
    model::Clip c;
    c.id = model::next_id();
    c.asset = asset;
    c.length = asset->total_frames();
    t.clips.push_back(c);
    tl.tracks.push_back(t);
  }
  tl.loop_enabled = true;
  return tl;
}

// A noise profile of 2048 points at 48 kHz, flat at 0.01.
std::shared_ptr<dsp::NoiseProfile> flat_profile() {
  auto profile = std::make_shared<dsp::NoiseProfile>();
  profile->fft_size = 2048;
  profile->sample_rate = 48000;
  profile->bin_floor.assign(1025, 0.01f);
  return profile;
}

// A mixer at 48 kHz, without plug-ins and without helpers, playing from
// frame 0 what `lock` holds, into a ring that is emptied after every pass.
struct PlayingMixer {
  explicit PlayingMixer(std::shared_ptr<const PlaybackSnapshot> first)
      : lock(std::move(first)),
        ring(ring_new<RingFrame>(output_ring_sizing(48000).capacity)),
        state(48000, output_ring_sizing(48000).target, 0),
        links{*shared, lock, nullptr, ring.first} {
    shared->restart_at(0);
    shared->playing.store(true);
  }
  void pass() {
    mixer_pass(state, links);
    ring_advance(ring.second, ring_queued(ring.second));
  }

  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>();
  SnapshotLock lock;
  std::pair<OutputRingProducer, OutputRingConsumer> ring;
  MixerState state;
  MixerLinks links;
};

TEST(MixerRealTime, PassesThatSwitchEffectsAndLatenciesAllocateNothing) {
  VORLANE_SKIP_WITHOUT_REALTIME_GUARD();
  auto registry = std::make_shared<plugins::AuInstanceRegistry>(std::make_shared<LatencyHost>());
  model::Timeline tl = looping_project(noise_asset(96000), 4);
  tl.noise_profile = flat_profile();  // the project and its snapshots hold it alone
  for (model::Track& t : tl.tracks) {
    t.volume_automation = {{0, -3.0f}, {48000, 0.0f}};
  }
  dsp::AuPluginSlot slot;
  slot.id = model::next_id();
  slot.name = "Latent";
  slot.enabled = false;
  tl.tracks[2].fx.au_plugins.push_back(slot);

  // What the UI thread does on every edit, outside the counted passes.
  TrackProcessorCache cache;
  auto snapshot_of = [&](const model::Timeline& project) {
    auto snap = std::make_shared<const PlaybackSnapshot>(build_prepared_snapshot(project, cache));
    prepare_plugin_instances(*registry, *snap);
    return snap;
  };

  auto shared = std::make_shared<EngineShared>();
  SnapshotLock lock(snapshot_of(tl));
  const OutputRingSizing sizing = output_ring_sizing(48000);
  auto [producer, consumer] = ring_new<RingFrame>(sizing.capacity);
  MixerState state(48000, sizing.target, 2);
  MixerLinks links{*shared, lock, registry.get(), producer};
  shared->restart_at(0);
  shared->playing.store(true);

  auto passes = [&](int n) {
    for (int i = 0; i < n; ++i) {
      mixer_pass(state, links);
      ring_advance(consumer, ring_queued(consumer));
    }
  };
  passes(4);  // start-up: buffers reach their working size

  // Each step is one edit: every effect on, latencies that come and go
  // (noise reduction, a plug-in), master chain on and off, a seek, a new
  // noise profile.
  std::vector<std::function<void(model::Timeline&)>> edits = {
      [](model::Timeline& p) {
        for (auto& t : p.tracks) {
          set_track_effects(t.fx, true);
        }
        p.master_fx.eq.enabled = true;
        p.master_fx.compressor.enabled = true;
        p.master_fx.limiter.enabled = true;
      },
      [](model::Timeline& p) { p.tracks[2].fx.au_plugins[0].enabled = true; },
      [](model::Timeline& p) {
        for (auto& t : p.tracks) {
          set_track_effects(t.fx, false);
        }
      },
      [](model::Timeline& p) { p.tracks[1].fx.noise_reduction.enabled = true; },
      [](model::Timeline& p) {
        p.tracks[2].fx.au_plugins[0].enabled = false;
        p.master_fx.limiter.enabled = false;
        p.tracks[0].solo = true;
      },
      [](model::Timeline& p) {
        p.tracks[0].solo = false;
        for (auto& t : p.tracks) {
          set_track_effects(t.fx, true);
        }
        p.master_fx.limiter.enabled = true;
      },
      [](model::Timeline& p) {
        // Swap the noise profile (a new capture during playback): the old
        // one goes with the snapshots that held it, on the UI thread.
        auto next = std::make_shared<dsp::NoiseProfile>(*p.noise_profile);
        next->bin_floor.assign(1025, 0.02f);
        p.noise_profile = std::move(next);
      },
      [](model::Timeline& p) {
        for (auto& t : p.tracks) {
          t.fx.delay.enabled = false;
          t.fx.reverb.enabled = false;
          t.fx.noise_reduction.enabled = false;
        }
      },
  };
  // The passes run under the real-time guard: an allocation, a release or
  // a blocking lock of ours inside one is reported here.
  test::CollectRealtimeReports reports;
  std::vector<float> latencies;
  for (std::size_t e = 0; e < edits.size(); ++e) {
    edits[e](tl);
    tl.mark_edited();
    lock.publish(snapshot_of(tl));
    if (e == 3) {
      shared->restart_at(30000);  // a seek resets every chain
    }
    passes(6);
    EXPECT_EQ(reports.take(), std::vector<std::string>{}) << "edit " << e;
    latencies.push_back(shared->latency_ms.load());
  }
  // The latencies did change: noise reduction (2048) plus the plug-in's
  // 5 ms (240 samples) on one track, plus the limiter's 77 samples.
  EXPECT_FLOAT_EQ(latencies[1], (2048.0f + 240.0f + 77.0f) * 1000.0f / 48000.0f);
  EXPECT_FLOAT_EQ(latencies[2], (240.0f + 77.0f) * 1000.0f / 48000.0f);
  EXPECT_FLOAT_EQ(latencies[4], 0.0f);
}

TEST(MixerRealTime, SwitchingEffectsOnDuringPlaybackTouchesNoFreshMemory) {
  // Two tracks play without effects; an edit switches delay, reverb and
  // noise reduction on on the first (so the second gets a compensation
  // line). Their memory is made ready with the snapshot, on the UI thread,
  // and written there: the passes that follow neither allocate nor fault in
  // a page of it (the delay lines alone span some 200 pages).
  VORLANE_SKIP_UNDER_THREAD_SANITIZER(
      "the shadow of each page this thread touches faults in on it too: its fault count is not "
      "ours");
  model::Timeline tl = looping_project(noise_asset(48000), 2);
  tl.noise_profile = flat_profile();
  TrackProcessorCache cache;
  auto snapshot_of = [&] {
    return std::make_shared<const PlaybackSnapshot>(build_prepared_snapshot(tl, cache));
  };
  PlayingMixer mixer(snapshot_of());  // every track on this thread
  auto faults_of_passes = [&](int n) {
    const std::uint64_t before = test::thread_minor_faults();
    for (int i = 0; i < n; ++i) {
      mixer.pass();
    }
    return test::thread_minor_faults() - before;
  };
  faults_of_passes(64);  // start-up: the ring and every work buffer in use
  constexpr std::uint64_t kFew = 16;
  EXPECT_LT(faults_of_passes(8), kFew);

  tl.tracks[0].fx.delay.enabled = true;
  tl.tracks[0].fx.reverb.enabled = true;
  tl.tracks[0].fx.noise_reduction.enabled = true;
  tl.mark_edited();
  mixer.lock.publish(snapshot_of());
  test::CollectRealtimeReports reports;
  EXPECT_LT(faults_of_passes(8), kFew);
  EXPECT_EQ(reports.take(), std::vector<std::string>{});
  // Every part is really at work.
  const PlaybackSnapshot& snap = *mixer.lock.current();
  const dsp::ChannelStrip& strip = snap.processors.at(0)->strip;
  EXPECT_EQ(strip.delay.line_left.size(), dsp::delay_line_length(48000));
  EXPECT_TRUE(dsp::reverb_built(strip.reverb));
  EXPECT_EQ(dsp::strip_latency(strip), 2048u);
  EXPECT_EQ(snap.processors.at(1)->pdc.left.size(), 2048u);
}

TEST(MixerRealTime, CompensationRoomIsTakenOnlyFromASnapshotThatMadeIt) {
  // The UI thread makes room for the tracks' compensation lines by the
  // snapshot's bit; the mixer took it whenever some track had latency, a
  // rule of its own that only agreed with the other by chance. Should they
  // part, the mixer must not take memory the UI thread may still be making.
  model::Timeline tl = looping_project(noise_asset(48000), 2);
  tl.noise_profile = flat_profile();
  TrackProcessorCache cache;
  EXPECT_FALSE(build_prepared_snapshot(tl, cache).compensate) << "nothing adds latency";
  tl.tracks[0].fx.noise_reduction.enabled = true;
  tl.mark_edited();
  PlaybackSnapshot prepared = build_prepared_snapshot(tl, cache);
  ASSERT_TRUE(prepared.compensate);
  ASSERT_GE(prepared.processors.at(1)->compensation_room.left.capacity(), kCompensationRoom);

  prepared.compensate = false;  // the two rules parted
  const auto parted = std::make_shared<const PlaybackSnapshot>(std::move(prepared));
#ifndef NDEBUG
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        PlayingMixer mixer(parted);
        mixer.pass();
      },
      "without compensation room");
#else
  PlayingMixer mixer(parted);
  mixer.pass();
  EXPECT_GE(parted->processors.at(1)->compensation_room.left.capacity(), kCompensationRoom);
  EXPECT_GE(parted->processors.at(1)->pdc.left.size(), 2048u) << "a line of its own";
#endif
}

TEST(MixerRealTime, SnapshotsReplacedDuringPassesAreReleasedOffTheMixer) {
  // The UI thread publishes edit after edit while the mixer thread passes:
  // a snapshot replaced while a pass holds it must not die at the end of
  // that pass, on the mixer thread (the guard reports the release).
  VORLANE_SKIP_WITHOUT_REALTIME_GUARD();
  model::Timeline tl = looping_project(noise_asset(48000), 1);
  TrackProcessorCache cache;
  auto snapshot_of = [&] {
    return std::make_shared<const PlaybackSnapshot>(build_prepared_snapshot(tl, cache));
  };
  PlayingMixer playing(snapshot_of());
  SnapshotLock& lock = playing.lock;

  test::CollectRealtimeReports reports;
  std::atomic<bool> done{false};
  std::thread mixer([&] {
    while (!done.load()) {
      playing.pass();
    }
  });
  // Publishes until 50 of them met a pass holding the snapshot (the lock,
  // the copy taken here and the pass hold it then), or for 10 s at most.
  int overlapped = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; overlapped < 50 && std::chrono::steady_clock::now() < give_up; ++i) {
    overlapped += lock.current().use_count() > 2 ? 1 : 0;
    tl.master_gain_db = static_cast<float>(-(i % 12));
    tl.mark_edited();
    lock.publish(snapshot_of());
  }
  done.store(true);
  mixer.join();
  EXPECT_EQ(overlapped, 50);
  EXPECT_EQ(reports.take(), std::vector<std::string>{});
  EXPECT_EQ(lock.reclaim(), 0u);
}

TEST(MixerRealTime, ReleasedSnapshotsAreReclaimedOffTheMixer) {
  // A snapshot replaced while the mixer holds it: the mixer's drop is not
  // the last one; the publisher's reclaim releases it afterwards.
  auto first = std::make_shared<const PlaybackSnapshot>();
  std::weak_ptr<const PlaybackSnapshot> watch = first;
  SnapshotLock lock(std::move(first));
  std::shared_ptr<const PlaybackSnapshot> held = lock.current();  // the mixer's cycle
  lock.publish(std::make_shared<const PlaybackSnapshot>());
  EXPECT_EQ(lock.reclaim(), 1u);  // still held by the mixer
  held.reset();                   // the mixer's end of cycle
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(lock.reclaim(), 0u);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vorlane::engine
