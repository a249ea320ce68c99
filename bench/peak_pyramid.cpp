// Peak pyramid build on one hour of stereo at 48 kHz, against a plain read
// of the same bytes (the memory-bandwidth limit of any one-pass build). The
// build on one thread shows the kernels' own speed: on a machine busy with
// other work the parallel figure mostly shows how much CPU the workers got.

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/peak_pyramid.hpp"

namespace {

constexpr std::size_t kFrames = std::size_t{48000} * 3600;

const std::vector<float>& hour_of_stereo() {
  static const std::vector<float> data = [] {
    std::vector<float> d(kFrames * 2);
    std::uint32_t x = 12345;
    for (float& s : d) {
      x = x * 1664525u + 1013904223u;
      s = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    }
    return d;
  }();
  return data;
}

void BM_BuildPeakPyramid(benchmark::State& state) {
  const auto& d = hour_of_stereo();
  for (auto _ : state) {
    auto p = vorlane::model::build_peak_pyramid(d, 2);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(d.size() * sizeof(float)));
}
BENCHMARK(BM_BuildPeakPyramid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildPeakPyramidOneThread(benchmark::State& state) {
  const auto& d = hour_of_stereo();
  const oneapi::tbb::global_control one(oneapi::tbb::global_control::max_allowed_parallelism, 1);
  for (auto _ : state) {
    auto p = vorlane::model::build_peak_pyramid(d, 2);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(d.size() * sizeof(float)));
}
BENCHMARK(BM_BuildPeakPyramidOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRead(benchmark::State& state) {
  const auto& d = hour_of_stereo();
  const std::size_t words = d.size() * sizeof(float) / sizeof(std::uint64_t);
  for (auto _ : state) {
    const auto* p = reinterpret_cast<const unsigned char*>(d.data());
    std::uint64_t acc[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i + 4 <= words; i += 4) {
      for (int k = 0; k < 4; ++k) {
        std::uint64_t w;
        std::memcpy(&w, p + (i + static_cast<std::size_t>(k)) * 8, 8);
        acc[k] ^= w;
      }
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(d.size() * sizeof(float)));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
