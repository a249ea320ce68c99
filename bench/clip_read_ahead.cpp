// Cold-cache playback through the engine on the fake device layer: 16 tracks,
// each playing a sample cache file of its own whose pages the system was told
// to drop (fdatasync, then posix_fadvise POSIX_FADV_DONTNEED) before the
// project reaches the engine. The engine runs with its output open; the
// project arrives, 300 ms later (the user reaching for Play) playback starts,
// and the device is pumped at real-time pace (480 frames every 10 ms) for 6 s.
// The mixer thread runs the engine's passes, each fill pass timed (one
// 512-frame block at equal rates, 10.67 ms of audio).
//
// Counters: `worst_block_ms`, the longest fill pass; `first_block_ms`, the
// first one after Play (it also sets up every track's strip);
// `worst_later_ms`, the longest of the others; `mean_block_ms`;
// `resident_pct`, the share of the files' pages in memory right before the
// project reached the engine (near 0 when the eviction took: on a memory
// file system such as tmpfs it cannot, and both runs read from memory).
// Argument: 1 with the engine's clip read-ahead, 0 without.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/audio_engine.hpp"
#include "engine/clip_read_ahead.hpp"
#include "engine/fake_device_layer.hpp"
#include "engine/mixer_thread.hpp"
#include "engine/output_stream.hpp"
#include "model/asset.hpp"
#include "model/timeline.hpp"

namespace {

using namespace vorlane;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kTracks = 16;
constexpr std::size_t kClipSeconds = 10;
constexpr int kPlaySeconds = 6;
constexpr std::size_t kPumpFrames = 480;  // 10 ms

struct PassTimes {
  std::atomic<std::int64_t> first_ns{0};
  std::atomic<std::int64_t> worst_ns{0};
  std::atomic<std::int64_t> worst_later_ns{0};  // the first pass left out
  std::atomic<std::int64_t> total_ns{0};
  std::atomic<std::int64_t> passes{0};
};

// The engine's mixer body with every fill pass timed, and the clip read-ahead
// on or off.
engine::MixerThreadMain timed_mixer(std::shared_ptr<PassTimes> times, bool read_ahead) {
  return [times, read_ahead](engine::MixerThreadArgs args) {
    engine::MixerState state(args.device_rate, args.target);
    engine::MixerLinks links{*args.shared, *args.snapshot_lock, args.registry.get(), args.producer};
    std::optional<engine::ClipReadAhead> ahead;
    if (read_ahead) {
      ahead.emplace(*args.shared, *args.snapshot_lock);
    }
    while (!args.shared->stop.load(std::memory_order_acquire)) {
      const auto t0 = Clock::now();
      const engine::MixerStep step = engine::mixer_pass(state, links);
      const std::int64_t ns = std::chrono::nanoseconds(Clock::now() - t0).count();
      if (step == engine::MixerStep::Filled) {
        if (times->passes.fetch_add(1) == 0) {
          times->first_ns.store(ns);
        } else if (ns > times->worst_later_ns.load()) {
          times->worst_later_ns.store(ns);
        }
        times->total_ns.fetch_add(ns);
        if (ns > times->worst_ns.load()) {
          times->worst_ns.store(ns);
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    ring_release(links.producer);
  };
}

// A clip of its own cache file per track, evicted from memory.
model::Timeline cold_project(double& resident_pct) {
  model::Timeline project = model::new_project(kRate);
  const std::size_t frames = kRate * kClipSeconds;
  std::vector<float> l(frames), r(frames);
  std::size_t pages = 0;
  std::size_t resident = 0;
  const long page = sysconf(_SC_PAGESIZE);
  for (std::size_t t = 0; t < kTracks; ++t) {
    for (std::size_t i = 0; i < frames; ++i) {
      l[i] = 0.2f * std::sin(0.001f * static_cast<float>(i * (t + 1)));
      r[i] = -l[i];
    }
    auto asset = model::write_sample_cache("cold", kRate, l, r);
    if (!asset) {
      std::abort();
    }
    const int fd = (*asset)->cache_fd();
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const auto samples = (*asset)->samples();
    const std::size_t bytes = samples.size() * sizeof(float);
    std::vector<unsigned char> in_core((bytes + page - 1) / page);
    mincore(const_cast<float*>(samples.data()), bytes, in_core.data());
    pages += in_core.size();
    resident += static_cast<std::size_t>(
        std::count_if(in_core.begin(), in_core.end(), [](unsigned char c) { return c & 1; }));

    model::Track track;
    track.id = model::next_id();
    track.gain_db = -12.0f;
    model::Clip clip;
    clip.id = model::next_id();
    clip.asset = *asset;
    clip.length = frames;
    track.clips.push_back(clip);
    project.tracks.push_back(std::move(track));
  }
  project.mark_edited();
  resident_pct = 100.0 * static_cast<double>(resident) / static_cast<double>(pages);
  return project;
}

void BM_ColdCachePlay(benchmark::State& state) {
  const bool read_ahead = state.range(0) != 0;
  double resident_pct = 0.0;
  auto times = std::make_shared<PassTimes>();
  for (auto _ : state) {
    auto layer = std::make_shared<engine::FakeDeviceLayer>();
    layer->add_output("Speakers", kRate, 2);
    layer->default_output = 0;
    engine::AudioEngine engine;
    engine.devices = layer;
    engine.mixer_main = timed_mixer(times, read_ahead);
    engine::open_output(engine, std::nullopt, model::new_project(kRate));
    engine::FakeStream* stream = layer->last_stream(engine::DeviceDirection::Output);
    if (stream == nullptr) {
      state.SkipWithError("no output stream");
      return;
    }
    const model::Timeline project = cold_project(resident_pct);
    engine.update_project(project);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.play();
    std::vector<float> buffer(kPumpFrames * 2);
    auto next = Clock::now();
    for (int i = 0; i < kPlaySeconds * 100; ++i) {
      stream->pump_output(buffer);
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  }
  state.counters["worst_block_ms"] = static_cast<double>(times->worst_ns.load()) / 1e6;
  state.counters["first_block_ms"] = static_cast<double>(times->first_ns.load()) / 1e6;
  state.counters["worst_later_ms"] = static_cast<double>(times->worst_later_ns.load()) / 1e6;
  state.counters["mean_block_ms"] = static_cast<double>(times->total_ns.load()) /
                                    static_cast<double>(std::max<std::int64_t>(times->passes, 1)) /
                                    1e6;
  state.counters["resident_pct"] = resident_pct;
}
BENCHMARK(BM_ColdCachePlay)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
