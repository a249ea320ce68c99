// The silence window's preview over a 10-minute project of two 48 kHz stereo
// tracks (phrases of tone with pauses, the second track offset against the
// first), at and around the window's start settings.
// - BM_SilenceSliderChange: what a frame of a slider drag costs: a scan of
//   the measured levels with new settings. Goal: < 5 ms.
// - BM_SilenceFirstPass: the one measurement per project revision (copy of
//   what it reads, block-wise mix, window levels), off the UI thread; the
//   counter "peak_mb" is the most heap it held at once. Goals: <= 1.5x
//   BM_MixdownSameRange; peak_mb < 64.
// - BM_MixdownSameRange: the offline mixdown of the same range as an export
//   renders it (no effects), pulled in export blocks and thrown away.
// - BM_SilenceWindowOpenFrozen: what opening the window holds the UI thread
//   for: the measurement's copy and its start on the pool.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

#include "media/export_writer.hpp"
#include "media/mix_renderer.hpp"
#include "media/silence_truncation.hpp"
#include "model/tracks.hpp"
#include "ui/tools/project_measures.hpp"

// ---- heap accounting -------------------------------------------------------------

namespace {
std::atomic<std::size_t> g_heap_now{0};
std::atomic<std::size_t> g_heap_peak{0};

void* counted_alloc(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  const std::size_t now = g_heap_now.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = g_heap_peak.load();
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void counted_free(void* p) noexcept {
  if (p != nullptr) {
    g_heap_now.fetch_sub(malloc_usable_size(p));
    std::free(p);
  }
}
}  // namespace

void* operator new(std::size_t n) {
  return counted_alloc(n);
}
void* operator new[](std::size_t n) {
  return counted_alloc(n);
}
void operator delete(void* p) noexcept {
  counted_free(p);
}
void operator delete[](void* p) noexcept {
  counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  counted_free(p);
}

namespace {

using namespace vorlane;

constexpr std::uint32_t kRate = 48000;
constexpr double kSeconds = 600.0;

/// 2.2 s of a 220 Hz tone, then 0.8 s of digital silence, over and over.
model::AssetHandle phrases(double phase_s) {
  const auto frames = static_cast<std::size_t>(kSeconds * kRate);
  std::vector<float> left(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate + phase_s;
    const bool voiced = std::fmod(t, 3.0) < 2.2;
    left[i] =
        voiced ? static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 220.0 * t)) : 0.0f;
  }
  auto asset = model::write_sample_cache("phrases", kRate, left, left);
  return asset ? *asset : nullptr;
}

const model::Timeline& project() {
  static const model::Timeline tl = [] {
    model::Timeline t = model::new_project(kRate);
    model::add_track(t, phrases(0.0), 0);
    model::add_track(t, phrases(0.3), 0);
    return t;
  }();
  return tl;
}

constexpr media::SilenceParams kStart{-35.0f, 0.45f, 0.15f};

void BM_SilenceSliderChange(benchmark::State& state) {
  const auto envelope = media::measure_silence_envelope(*media::silence_source(project()));
  std::uint64_t cuts = 0;
  int step = 0;
  for (auto _ : state) {
    // A drag of the threshold slider: a new value each frame.
    media::SilenceParams p = kStart;
    p.threshold_db = -60.0f + static_cast<float>(step++ % 45);
    cuts = media::silence_report(*envelope, p).cuts;
    benchmark::DoNotOptimize(cuts);
  }
  state.counters["gaps"] = static_cast<double>(media::silence_report(*envelope, kStart).cuts);
}
BENCHMARK(BM_SilenceSliderChange)->Unit(benchmark::kMillisecond);

void BM_SilenceFirstPass(benchmark::State& state) {
  const model::Timeline& tl = project();
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = g_heap_now.load();
    g_heap_peak.store(before);
    const auto envelope = media::measure_silence_envelope(*media::silence_source(tl));
    benchmark::DoNotOptimize(envelope->levels.data());
    peak = std::max(peak, g_heap_peak.load() - before);
  }
  state.counters["peak_mb"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SilenceFirstPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MixdownSameRange(benchmark::State& state) {
  const model::Timeline& tl = project();
  const auto frames = static_cast<std::uint64_t>(kSeconds * kRate);
  std::vector<float> l(media::kExportBlockFrames);
  std::vector<float> r(media::kExportBlockFrames);
  for (auto _ : state) {
    media::Mixdown mix(tl, 0, frames);
    for (std::uint64_t done = 0; done < frames; done += media::kExportBlockFrames) {
      const std::size_t k = std::min<std::uint64_t>(media::kExportBlockFrames, frames - done);
      mix.fill(std::span(l.data(), k), std::span(r.data(), k));
      benchmark::DoNotOptimize(l.data());
    }
  }
}
BENCHMARK(BM_MixdownSameRange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SilenceWindowOpenFrozen(benchmark::State& state) {
  const model::Timeline& tl = project();
  std::uint64_t revision = 0;
  ui::tools::ProjectMeasures measures;
  measures.connect(nullptr);
  for (auto _ : state) {
    measures.request_silence({1, ++revision}, tl);
    state.PauseTiming();
    measures.wait_for_tasks();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SilenceWindowOpenFrozen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
