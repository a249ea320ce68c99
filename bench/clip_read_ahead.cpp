// Cold-cache playback through the engine on the fake device layer: 16 tracks,
// each playing a sample cache file of its own whose pages the system was told
// to drop (fdatasync, then posix_fadvise POSIX_FADV_DONTNEED) before the
// project reaches the engine. The engine runs with its output open; the
// project arrives, `delay` ms later (300: the user reaching for Play; 20: a
// user who opens and presses Space at once) playback starts from 0, and the
// device is pumped at real-time pace (480 frames every 10 ms). After 3 s of
// playback the playhead is sent to 7 s, into pages evicted right before
// (the system's own read-ahead of a mapped file may have read them), and
// playback goes on for 2 s. The mixer thread runs the engine's passes, each
// fill pass timed (one 512-frame block at equal rates, 10.67 ms of audio).
//
// Counters: `play_first_ms`, the first block after Play (it also sets up
// every track's strip); `seek_first_ms`, the first block after the seek;
// `worst_later_ms`, the longest of the other blocks; `median_block_ms`, a
// warm block; `worst_block_ms`; `resident_pct`, the share of the files'
// pages in memory right before the project reached the engine (near 0 when
// the eviction took: on a memory file system such as tmpfs it cannot, and
// every run reads from memory); `seek_resident_pct`, the share of the
// pages of the first 200 ms after the seek target in memory right before
// the seek.
// Arguments: read-ahead (1 with the engine's clip read-ahead, 0 without),
// then the delay between the project's arrival and Play, in ms.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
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
constexpr int kPlayMs = 3000;
constexpr int kAfterSeekMs = 2000;
constexpr std::uint64_t kSeekFrame = 7 * std::uint64_t{kRate};
constexpr std::size_t kPumpFrames = 480;  // 10 ms

// Fill passes in the order they ran, each with the transport generation it
// rendered for; read once the mixer thread has ended.
struct PassLog {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::int64_t>> passes;  // generation, ns
};

// The engine's mixer body with every fill pass timed, and the clip read-ahead
// on or off.
engine::MixerThreadMain timed_mixer(std::shared_ptr<PassLog> log, bool read_ahead) {
  return [log, read_ahead](engine::MixerThreadArgs args) {
    engine::MixerState state(args.device_rate, args.target);
    engine::MixerLinks links{*args.shared, *args.snapshot_lock, args.registry.get(), args.producer};
    std::optional<engine::ClipReadAhead> ahead;
    if (read_ahead) {
      ahead.emplace(*args.shared, *args.snapshot_lock);
    }
    std::vector<std::pair<std::uint64_t, std::int64_t>> passes;
    passes.reserve(4096);
    while (!args.shared->stop.load(std::memory_order_acquire)) {
      const auto t0 = Clock::now();
      const engine::MixerStep step = engine::mixer_pass(state, links);
      const std::int64_t ns = std::chrono::nanoseconds(Clock::now() - t0).count();
      if (step == engine::MixerStep::Filled) {
        passes.emplace_back(state.rendered_generation, ns);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    ring_release(links.producer);
    const std::lock_guard lock(log->mutex);
    log->passes = std::move(passes);
  };
}

// The share of the pages of the clips' frames [first, first + frames) that
// are in memory, in percent.
double resident_pct_of(const model::Timeline& project, std::uint64_t first, std::uint64_t frames) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::size_t pages = 0;
  std::size_t resident = 0;
  for (const model::Track& track : project.tracks) {
    const auto samples = track.clips.front().asset->samples();
    const auto from = reinterpret_cast<std::uintptr_t>(samples.data() + first * 2) / page * page;
    const auto to = reinterpret_cast<std::uintptr_t>(samples.data() + (first + frames) * 2);
    std::vector<unsigned char> in_core((to - from + page - 1) / page);
    mincore(reinterpret_cast<void*>(from), to - from, in_core.data());
    pages += in_core.size();
    resident += static_cast<std::size_t>(
        std::count_if(in_core.begin(), in_core.end(), [](unsigned char c) { return c & 1; }));
  }
  return 100.0 * static_cast<double>(resident) /
         static_cast<double>(std::max<std::size_t>(pages, 1));
}

// A clip of its own cache file per track, evicted from memory.
model::Timeline cold_project() {
  model::Timeline project = model::new_project(kRate);
  const std::size_t frames = kRate * kClipSeconds;
  std::vector<float> l(frames), r(frames);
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
  return project;
}

// Pumps the device at real-time pace for `ms`.
void pump_for(engine::FakeStream& stream, int ms) {
  std::vector<float> buffer(kPumpFrames * 2);
  auto next = Clock::now();
  for (int i = 0; i < ms / 10; ++i) {
    stream.pump_output(buffer);
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
  }
}

void BM_ColdCachePlay(benchmark::State& state) {
  const bool read_ahead = state.range(0) != 0;
  const auto delay = std::chrono::milliseconds(state.range(1));
  double resident_pct = 0.0;
  double seek_resident_pct = 0.0;
  auto log = std::make_shared<PassLog>();
  std::uint64_t play_generation = 0;
  std::uint64_t seek_generation = 0;
  for (auto _ : state) {
    auto layer = std::make_shared<engine::FakeDeviceLayer>();
    layer->add_output("Speakers", kRate, 2);
    layer->default_output = 0;
    engine::AudioEngine engine;
    engine.devices = layer;
    engine.mixer_main = timed_mixer(log, read_ahead);
    engine::open_output(engine, std::nullopt, model::new_project(kRate));
    engine::FakeStream* stream = layer->last_stream(engine::DeviceDirection::Output);
    if (stream == nullptr) {
      state.SkipWithError("no output stream");
      return;
    }
    const model::Timeline project = cold_project();
    resident_pct = resident_pct_of(project, 0, kRate * kClipSeconds);
    engine.update_project(project);
    std::this_thread::sleep_for(delay);
    engine.play();
    play_generation = engine.shared()->generation.load();
    pump_for(*stream, kPlayMs);
    // The system's own read-ahead of the mapped files may have read far past
    // the playhead: the region sought is made cold again, in both runs.
    for (const model::Track& track : project.tracks) {
      posix_fadvise(track.clips.front().asset->cache_fd(),
                    static_cast<off_t>(kSeekFrame * 2 * sizeof(float)), 0, POSIX_FADV_DONTNEED);
    }
    seek_resident_pct = resident_pct_of(project, kSeekFrame, kRate / 5);
    engine.seek(kSeekFrame);
    seek_generation = engine.shared()->generation.load();
    pump_for(*stream, kAfterSeekMs);
    engine::stop_output_stream(*engine.output);  // the mixer ends and hands over its log
  }

  const std::lock_guard lock(log->mutex);
  std::int64_t play_first = 0;
  std::int64_t seek_first = 0;
  std::int64_t worst_later = 0;
  std::vector<std::int64_t> all;
  std::uint64_t last_generation = 0;
  for (const auto& [generation, ns] : log->passes) {
    const bool first = generation != last_generation;
    last_generation = generation;
    all.push_back(ns);
    if (first && generation == play_generation) {
      play_first = ns;
    } else if (first && generation == seek_generation) {
      seek_first = ns;
    } else {
      worst_later = std::max(worst_later, ns);
    }
  }
  std::sort(all.begin(), all.end());
  const auto ms = [](std::int64_t ns) { return static_cast<double>(ns) / 1e6; };
  state.counters["play_first_ms"] = ms(play_first);
  state.counters["seek_first_ms"] = ms(seek_first);
  state.counters["worst_later_ms"] = ms(worst_later);
  state.counters["median_block_ms"] = all.empty() ? 0.0 : ms(all[all.size() / 2]);
  state.counters["worst_block_ms"] = all.empty() ? 0.0 : ms(all.back());
  state.counters["resident_pct"] = resident_pct;
  state.counters["seek_resident_pct"] = seek_resident_pct;
}
BENCHMARK(BM_ColdCachePlay)
    ->ArgNames({"read_ahead", "delay_ms"})
    ->Args({0, 300})
    ->Args({1, 300})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
