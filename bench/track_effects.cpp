// One 512-frame stereo block at 48 kHz through each track effect with the
// effect on. Reports ns per block (the benchmark time) and the real-time
// factor: block duration / processing time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/compressor.hpp"
#include "dsp/de_esser.hpp"
#include "dsp/noise_gate.hpp"
#include "dsp/parametric_eq.hpp"
#include "dsp/pdc_delay_line.hpp"
#include "dsp/soft_clip.hpp"
#include "dsp/stereo_delay.hpp"
#include "dsp/stereo_reverb.hpp"

namespace {

using namespace vorlane::dsp;

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 512;
// 512 frames at 48 kHz is about 10.67 ms of audio a block.
constexpr double kBlockSeconds = double(kBlock) / kRate;

// 64 blocks (32,768 frames) of input, seeded with 42 so every run feeds the same samples. Left and
// right share the sine but draw their own noise.
struct Signal {
  std::vector<float> left, right;
  Signal() : left(kBlock * 64), right(kBlock * 64) {
    std::mt19937 rng(42);
    std::normal_distribution<float> n(0.0f, 0.2f);
    for (std::size_t i = 0; i < left.size(); ++i) {
      // At 0.05 rad a sample, the sine repeats about every 126 samples, near 382 Hz at 48 kHz.
      const float s = 0.3f * std::sin(0.05f * float(i));
      left[i] = s + n(rng);
      right[i] = s + n(rng);
    }
  }
};

// Runs `process(left, right)` on successive blocks of a varied signal. The
// copy into the work buffers (2 x 2 KiB) is timed too: pausing the timer per
// block would cost more than the copy.
template <typename F>
void run(benchmark::State& state, F&& process) {
  // Static, so the signal is built once per process, outside every timed loop, and shared by all
  // the benchmarks.
  static const Signal sig;
  std::vector<float> l(kBlock), r(kBlock);
  std::size_t block = 0;
  for (auto _ : state) {
    // Cycles through the 64 blocks: the 65th iteration reads offset 0 again, so state carried
    // between calls meets changing input.
    const std::size_t off = (block++ % 64) * kBlock;
    std::copy_n(sig.left.begin() + off, kBlock, l.begin());
    std::copy_n(sig.right.begin() + off, kBlock, r.begin());
    // The effect works in place on the spans over the work buffers.
    process(std::span(l), std::span(r));
    // Marks the results as used, so the processing cannot be dropped as dead code.
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
  }
  // A rate counter divides the seconds of audio processed by the elapsed time. For example, 10.67
  // ms of audio processed in 10.67 µs reports 1000.
  state.counters["rt_factor"] =
      benchmark::Counter(kBlockSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ParametricEq(benchmark::State& state) {
  ParametricEqConfig c;
  c.enabled = true;
  c.high_pass_hz = 80;
  c.low_gain_db = 3;
  c.mid_gain_db = -4;
  c.high_gain_db = 2;
  c.low_pass_hz = 16000;
  ParametricEq eq;
  eq_set_params(eq, kRate, c);
  run(state, [&](auto l, auto r) {
    // Parameters are set again on every block, so their update cost is timed with the processing.
    eq_set_params(eq, kRate, c);
    eq_process(eq, l, r);
  });
}

void BM_NoiseGate(benchmark::State& state) {
  NoiseGateConfig c;
  c.enabled = true;
  c.threshold_db = -12;
  NoiseGate g;
  gate_set_params(g, kRate, c);
  run(state, [&](auto l, auto r) {
    gate_set_params(g, kRate, c);
    gate_process(g, l, r);
  });
}

void BM_DeEsser(benchmark::State& state) {
  DeEsserConfig c;
  c.enabled = true;
  c.threshold_db = -30;
  DeEsser d;
  deesser_set_params(d, kRate, c);
  run(state, [&](auto l, auto r) {
    deesser_set_params(d, kRate, c);
    deesser_process(d, l, r);
  });
}

void BM_Compressor(benchmark::State& state) {
  CompressorConfig c;
  c.enabled = true;
  Compressor comp;
  compressor_set_params(comp, kRate, c);
  run(state, [&](auto l, auto r) {
    compressor_set_params(comp, kRate, c);
    compressor_process(comp, l, r);
  });
}

void BM_StereoDelay(benchmark::State& state) {
  DelayConfig c;
  c.enabled = true;
  StereoDelay d = stereo_delay_new(kRate);
  delay_set_params(d, kRate, c);
  run(state, [&](auto l, auto r) {
    delay_set_params(d, kRate, c);
    delay_process(d, l, r);
  });
}

void BM_StereoReverb(benchmark::State& state) {
  ReverbConfig c;
  c.enabled = true;
  StereoReverb rev = stereo_reverb_new(kRate);
  reverb_set_params(rev, kRate, c);
  run(state, [&](auto l, auto r) {
    reverb_set_params(rev, kRate, c);
    reverb_process(rev, l, r);
  });
}

void BM_PdcDelayLine(benchmark::State& state) {
  PdcDelayLine line;
  // A 2048-frame delay, longer than the 512-frame block, so output comes from earlier blocks.
  set_pdc_delay(line, 2048);
  run(state, [&](auto l, auto r) {
    set_pdc_delay(line, 2048);
    pdc_process(line, l, r);
  });
}

void BM_SoftClip(benchmark::State& state) {
  run(state, [&](auto l, auto r) {
    for (std::size_t i = 0; i < l.size(); ++i) {
      // The gain of 4 drives the input past the clipper's normal range: a 0.3 sample enters as
      // 1.2.
      l[i] = soft_clip(l[i] * 4.0f);
      r[i] = soft_clip(r[i] * 4.0f);
    }
  });
}

BENCHMARK(BM_ParametricEq);
BENCHMARK(BM_NoiseGate);
BENCHMARK(BM_DeEsser);
BENCHMARK(BM_Compressor);
BENCHMARK(BM_StereoDelay);
BENCHMARK(BM_StereoReverb);
BENCHMARK(BM_PdcDelayLine);
BENCHMARK(BM_SoftClip);

}  // namespace
