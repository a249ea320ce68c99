// The silence window's preview: one `analyze_silence` over a 10-minute
// project of two 48 kHz stereo tracks (phrases of tone with pauses, the
// second track offset against the first), at the window's start settings.
// The window runs it on every frame of a drag of one of its sliders, so its
// time is a frame's cost during the drag. No goal; reported per call.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "media/silence_truncation.hpp"
#include "model/tracks.hpp"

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

void BM_AnalyzeSilenceTenMinutesTwoTracks(benchmark::State& state) {
  model::Timeline tl = model::new_project(kRate);
  model::add_track(tl, phrases(0.0), 0);
  model::add_track(tl, phrases(0.3), 0);
  const media::SilenceParams start{-35.0f, 0.45f, 0.15f};
  std::uint64_t cuts = 0;
  for (auto _ : state) {
    const media::SilenceReport r = media::analyze_silence(tl, start);
    cuts = r.cuts;
    benchmark::DoNotOptimize(cuts);
  }
  state.counters["gaps"] = static_cast<double>(cuts);
}
BENCHMARK(BM_AnalyzeSilenceTenMinutesTwoTracks)->Unit(benchmark::kMillisecond);

}  // namespace
