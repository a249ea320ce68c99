// Opening the Loudness Normalize window on a 10-minute project of two 48 kHz
// stereo tracks.
// - BM_LoudnessWindowOpenFrozen: what opening holds the UI thread for: the
//   measurement's project copy and its start on the pool. Goal: < 300 ms.
// - BM_LoudnessMeasurement: the measurement itself (the mix of the range
//   and its BS.1770 loudness), which runs off the UI thread meanwhile.
// - BM_LoudnessApply: the window's button: every track rendered, measured,
//   brought to -14 LUFS and written to the cache, as one undo step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "media/time_pitch_render.hpp"
#include "model/tracks.hpp"
#include "ui/shell/operations/offline_effects.hpp"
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

void BM_LoudnessApply(benchmark::State& state) {
  const ui::shell::OfflineEffect effect{ui::shell::OfflineEffect::LoudnessNormalize{-14.0f, -1.0f}};
  for (auto _ : state) {
    state.PauseTiming();
    model::Timeline tl = project();
    state.ResumeTiming();
    const auto outcome = ui::shell::apply_offline_effect(tl, effect, "Loudness Normalize",
                                                         ui::toolkit::Language::En);
    if (!outcome.applied) {
      state.SkipWithError(outcome.toast.text.c_str());
      break;
    }
    state.PauseTiming();
    tl = model::Timeline{};  // its caches go outside the timing
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoudnessApply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
