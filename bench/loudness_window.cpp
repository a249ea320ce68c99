// Opening the Loudness Normalize window on a 10-minute project of two 48 kHz
// stereo tracks.
// - BM_LoudnessWindowOpenFrozen: what opening holds the UI thread for: the
//   measurement's project copy and its start on the pool. Goal: < 300 ms.
// - BM_LoudnessMeasurement: the measurement itself (the mix of the range
//   and its BS.1770 loudness), which runs off the UI thread meanwhile.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "media/time_pitch_render.hpp"
#include "model/tracks.hpp"
#include "ui/tools/project_measures.hpp"

namespace {

using namespace vorlane;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFrames = 600 * kRate;

model::AssetHandle tone(float hz, float amplitude) {
  std::vector<float> l(kFrames);
  std::vector<float> r(kFrames);
  for (std::size_t i = 0; i < kFrames; ++i) {
    const float ph = 6.2831855f * hz * static_cast<float>(i % kRate) / kRate;
    l[i] = amplitude * std::sin(ph);
    r[i] = amplitude * std::cos(ph);
  }
  auto asset = model::write_sample_cache("tone", kRate, l, r);
  return asset ? *asset : nullptr;
}

const model::Timeline& project() {
  static const model::Timeline tl = [] {
    model::Timeline t = model::new_project(kRate);
    model::add_track(t, tone(220.0f, 0.3f), 0);
    model::add_track(t, tone(331.0f, 0.2f), 0);
    return t;
  }();
  return tl;
}

void BM_LoudnessWindowOpenFrozen(benchmark::State& state) {
  const model::Timeline& tl = project();
  std::uint64_t revision = 0;
  ui::tools::ProjectMeasures measures;
  measures.connect(nullptr);
  for (auto _ : state) {
    measures.request_loudness({1, ++revision}, tl);
    state.PauseTiming();
    measures.wait_for_tasks();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoudnessWindowOpenFrozen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LoudnessMeasurement(benchmark::State& state) {
  const model::Timeline& tl = project();
  for (auto _ : state) {
    const auto m = media::measure_selection_loudness(tl);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_LoudnessMeasurement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
