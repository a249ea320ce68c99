// One 512-frame stereo block at 48 kHz through a channel strip with every
// effect on (noise reduction with a 2048-point profile). Reports ns per block
// (the benchmark time) and tracks_per_core: how many such strips one core runs
// in real time (block duration / processing time). The goal is at least 100.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/channel_strip.hpp"

namespace {

using namespace vorlane::dsp;

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 512;

void BM_ChannelStripAllOn(benchmark::State& state) {
  TrackFxConfig c;
  c.noise_reduction.enabled = true;
  c.gate.enabled = true;
  c.gate.threshold_db = -30;
  c.eq.enabled = true;
  c.eq.high_pass_hz = 60;
  c.eq.low_gain_db = 2;
  c.eq.mid_gain_db = -3;
  c.eq.high_gain_db = 2;
  c.eq.low_pass_hz = 16000;
  c.deesser.enabled = true;
  c.compressor.enabled = true;
  c.delay.enabled = true;
  c.reverb.enabled = true;
  auto profile = std::make_shared<NoiseProfile>();
  profile->fft_size = 2048;
  profile->sample_rate = 48000;
  profile->bin_floor.resize(1025);
  for (std::size_t k = 0; k < 1025; ++k) {
    profile->bin_floor[k] = 0.5f / (1.0f + 0.01f * float(k));
  }
  std::shared_ptr<const NoiseProfile> shared = profile;

  ChannelStrip strip = channel_strip_new(kRate);
  strip_set_noise_profile(strip, shared.get());
  strip_set_params(strip, kRate, c);

  std::vector<float> sl(kBlock * 64), sr(kBlock * 64);
  std::mt19937 rng(3);
  std::normal_distribution<float> n(0.0f, 0.05f);
  for (std::size_t i = 0; i < sl.size(); ++i) {
    const float voice =
        0.4f * std::sin(0.03f * float(i)) * (0.6f + 0.4f * std::sin(0.0007f * float(i)));
    sl[i] = voice + n(rng);
    sr[i] = voice + n(rng);
  }
  std::vector<float> l(kBlock), r(kBlock);
  std::size_t block = 0;
  for (auto _ : state) {
    const std::size_t off = (block++ % 64) * kBlock;
    std::copy_n(sl.begin() + off, kBlock, l.begin());
    std::copy_n(sr.begin() + off, kBlock, r.begin());
    strip_set_noise_profile(strip, shared.get());
    strip_set_params(strip, kRate, c);
    strip_process(strip, l, r);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["tracks_per_core"] = benchmark::Counter(
      double(kBlock) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelStripAllOn);

}  // namespace
