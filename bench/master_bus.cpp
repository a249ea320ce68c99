// One 512-frame stereo block at 48 kHz through the master bus with EQ,
// compressor and true-peak limiter on. Reports ns per block (the benchmark
// time) and the real-time factor: block duration / processing time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/master_bus.hpp"
#include "dsp/soft_clip.hpp"

namespace {

using namespace vorlane::dsp;

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 512;

void BM_MasterBus(benchmark::State& state) {
  MasterBusConfig c;
  c.eq.enabled = true;
  c.eq.high_pass_hz = 30;
  c.eq.mid_gain_db = 2;
  c.eq.high_gain_db = 1.5f;
  c.compressor.enabled = true;
  c.limiter.enabled = true;
  c.limiter.input_drive_db = 6;
  MasterBus bus = master_bus_new(kRate);
  master_bus_set_params(bus, kRate, c);
  std::vector<float> sl(kBlock * 64), sr(kBlock * 64);
  std::mt19937 rng(1);
  std::normal_distribution<float> n(0.0f, 0.3f);
  for (std::size_t i = 0; i < sl.size(); ++i) {
    sl[i] = 0.5f * std::sin(0.02f * float(i)) + n(rng);
    sr[i] = 0.5f * std::sin(0.021f * float(i)) + n(rng);
  }
  std::vector<float> l(kBlock), r(kBlock);
  std::size_t block = 0;
  for (auto _ : state) {
    const std::size_t off = (block++ % 64) * kBlock;
    std::copy_n(sl.begin() + off, kBlock, l.begin());
    std::copy_n(sr.begin() + off, kBlock, r.begin());
    master_bus_set_params(bus, kRate, c);
    master_bus_process(bus, l, r);
    for (std::size_t i = 0; i < kBlock; ++i) {
      l[i] = soft_clip(l[i]);
      r[i] = soft_clip(r[i]);
    }
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["rt_factor"] = benchmark::Counter(
      double(kBlock) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MasterBus);

}  // namespace
