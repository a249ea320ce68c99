// Live meters on one 512-frame stereo block at 48 kHz.

#include "dsp/live_meters.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/numeric.hpp"

namespace {

using namespace vorlane::dsp;

// Each iteration meters one block of kMeterBlockFrames frames per channel, and set_rate runs
// inside the timed loop, so its cost is part of every block's time; SetItemsProcessed counts one
// item per iteration, so the reported items rate is blocks per second.
void BM_LiveMetersBlock(benchmark::State& state) {
  // A few seconds of stereo material, cycled so every block differs.
  const std::size_t frames = 48000 * 4;
  std::vector<float> left(frames), right(frames);
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  // Left is a 220 Hz sine and right a 330 Hz sine at a different level, each with Gaussian noise
  // of deviation 0.05 from a fixed seed, so every run meters the same material.
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / 48000.0f;
    left[i] = 0.4f * std::sin(kTwoPi * 220.0f * t) + noise(rng);
    right[i] = 0.3f * std::sin(kTwoPi * 330.0f * t) + noise(rng);
  }
  LiveMeters meters;
  std::size_t at = 0;
  for (auto _ : state) {
    MeterBlock b;
    b.left = std::span<const float>(left).subspan(at, kMeterBlockFrames);
    b.right = std::span<const float>(right).subspan(at, kMeterBlockFrames);
    meters.set_rate(48000.0f);
    meters.process_block(b);
    benchmark::DoNotOptimize(meters.readings().short_term_lufs);
    at += kMeterBlockFrames;
    // Wraps back to the start before a subspan could run past the 192000 frames, so the last block
    // used is the last whole one.
    if (at + kMeterBlockFrames > frames) {
      at = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LiveMetersBlock)->Unit(benchmark::kNanosecond);

}  // namespace
