// A 1024 × 256 spectrogram tile over 60 s of 48 kHz audio with FFT 2048, on
// every core and on one.

#include "dsp/spectrogram.hpp"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/numeric.hpp"

namespace {

using namespace vorlane::dsp;

const std::vector<float>& minute_of_audio() {
  // Built once and shared by both benchmarks. It holds 2,880,000 samples of a sweep whose
  // frequency is 200 + 120t Hz, reaching 7400 Hz at 60 s.
  static const std::vector<float> samples = [] {
    std::vector<float> s(60 * 48000);
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (std::size_t i = 0; i < s.size(); ++i) {
      const float t = static_cast<float>(i) / 48000.0f;
      s[i] = 0.4f * std::sin(kTwoPi * (200.0f + 60.0f * t) * t) + noise(rng);
    }
    return s;
  }();
  return samples;
}

void run_tile(benchmark::State& state, int threads) {
  const auto& samples = minute_of_audio();
  SpectrogramSettings s;
  s.fft_size = 2048;
  // A value of 0 lets TBB choose the thread count, and 1 confines the work to a single thread.
  tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
  for (auto _ : state) {
    // Running inside the arena keeps any parallel work in the renderer within the arena's thread
    // limit.
    arena.execute([&] {
      auto img = render_spectrogram_image(samples, 48000, 1024, 256, s);
      benchmark::DoNotOptimize(img.data());
    });
  }
  // Records the concurrency the arena actually has, so results show the thread count that was
  // used.
  state.counters["threads"] = arena.max_concurrency();
}

void BM_SpectrogramTileAllCores(benchmark::State& state) {
  run_tile(state, 0);
}
void BM_SpectrogramTileOneCore(benchmark::State& state) {
  run_tile(state, 1);
}

BENCHMARK(BM_SpectrogramTileAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpectrogramTileOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
