// Sample-rate converter, time stretch and loudness measurement, each beside
// its peer library where there is one, so that ratios come from one run.
//
// Counters: out_fps = output frames per second of CPU time; rt = that as a
// multiple of real time at the output rate.

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/loudness.hpp"
#include "dsp/resampler.hpp"
#include "dsp/time_pitch.hpp"

namespace {

using namespace vorlane::dsp;

// Band-limited noise plus two tones: busy enough that no fast path applies.
std::vector<float> interleaved_signal(std::size_t frames, double rate) {
  // A fixed seed gives every run and every benchmark the same noise, so figures from different
  // runs can be compared.
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-0.3f, 0.3f);
  std::vector<float> v(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const auto tone = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t) +
                                         0.1 * std::sin(2.0 * std::numbers::pi * 5000.0 * t));
    // The left channel adds one noise draw and the right subtracts the next one, so the two
    // channels share the tone but carry independent noise.
    v[2 * i] = tone + u(gen);
    v[2 * i + 1] = tone - u(gen);
  }
  return v;
}

// Each call gets 1024 frames, which is 2048 interleaved floats.
constexpr std::size_t kCallFrames = 1024;

// kIsRate divides the summed count by the measured time. For example, 480000 output frames in 1 s
// at 48000 Hz give out_fps 480000 and rt 10.
void report(benchmark::State& state, std::uint64_t out_frames, double out_rate) {
  state.counters["out_fps"] =
      benchmark::Counter(static_cast<double>(out_frames), benchmark::Counter::kIsRate);
  state.counters["rt"] =
      benchmark::Counter(static_cast<double>(out_frames) / out_rate, benchmark::Counter::kIsRate);
}

// Args: input rate, output rate, mode (0 Fast, 1 Quality), inner loop
// (0 portable, 1 AVX2, 2 AVX-512; skipped where the CPU lacks it).
void BM_Resampler(benchmark::State& state) {
  const auto in_rate = static_cast<std::uint32_t>(state.range(0));
  const auto out_rate = static_cast<std::uint32_t>(state.range(1));
  const auto mode = static_cast<ResamplerMode>(state.range(2));
  const auto isa = static_cast<SincIsa>(state.range(3));
  if (!sinc_isa_supported(isa)) {
    state.SkipWithError("this CPU lacks the instruction set");
    return;
  }
  // Ten seconds of input, for example 441000 frames at 44100 Hz.
  const std::size_t frames = in_rate * 10;
  const std::vector<float> input = interleaved_signal(frames, in_rate);
  Resampler r(2, in_rate, out_rate, mode == ResamplerMode::Fast ? 512 : 1024, mode, isa);
  std::vector<float> out;
  // Reserves room for 4096 stereo frames so the timed loop starts with capacity already in place.
  out.reserve(8 * kCallFrames);
  std::uint64_t produced = 0;
  for (auto _ : state) {
    // pos counts floats. The last chunk is shorter: with 441000 frames (882000 floats), 430 full
    // calls cover 880640 floats and a final call takes 1360 floats, or 680 frames.
    for (std::size_t pos = 0; pos < input.size(); pos += 2 * kCallFrames) {
      const std::size_t n = std::min(2 * kCallFrames, input.size() - pos);
      r.process(std::span<const float>(input.data() + pos, n), out);
      produced += out.size() / 2;
      benchmark::DoNotOptimize(out.data());
    }
    // Flushing at the end of each pass adds the converter's tail frames to the output count.
    r.flush(out);
    produced += out.size() / 2;
  }
  // produced sums over all iterations, which matches kIsRate dividing by the total time.
  report(state, produced, out_rate);
}

// libsoxr at its high-quality setting, one thread, same calls.
void BM_Soxr(benchmark::State& state) {
  const auto in_rate = static_cast<double>(state.range(0));
  const auto out_rate = static_cast<double>(state.range(1));
  const std::size_t frames = static_cast<std::size_t>(in_rate) * 10;
  const std::vector<float> input = interleaved_signal(frames, in_rate);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
  // Holds 4096 stereo frames. soxr takes its capacity in frames, hence out.size() / 2.
  std::vector<float> out(2 * 8 * kCallFrames);
  std::uint64_t produced = 0;
  for (auto _ : state) {
    soxr_error_t err = nullptr;
    // A new converter is created in each iteration, so soxr's setup is timed, unlike the
    // Resampler, which is built once.
    soxr_t s = soxr_create(in_rate, out_rate, 2, &err, &io, &q, &rt);
    if (err != nullptr) {
      state.SkipWithError(err);
      return;
    }
    for (std::size_t pos = 0; pos < input.size(); pos += 2 * kCallFrames) {
      // soxr takes its length in frames, while the Resampler takes a count of floats.
      const std::size_t n = std::min(2 * kCallFrames, input.size() - pos) / 2;
      std::size_t done = 0;
      std::size_t got = 0;
      soxr_process(s, input.data() + pos, n, &done, out.data(), out.size() / 2, &got);
      produced += got;
      benchmark::DoNotOptimize(out.data());
    }
    std::size_t got = 0;
    // A null input marks the end of input, and the loop drains output until a call returns no
    // frames.
    do {
      soxr_process(s, nullptr, 0, nullptr, out.data(), out.size() / 2, &got);
      produced += got;
    } while (got > 0);
    soxr_delete(s);
  }
  report(state, produced, out_rate);
}

// 44056 -> 48000 Hz has 6000 phases: too many to keep a kernel per phase, so
// every output frame interpolates its own.
BENCHMARK(BM_Resampler)
    ->ArgNames({"in", "out", "quality", "isa"})
    ->ArgsProduct({{44100}, {48000}, {0, 1}, {0, 1, 2}})
    ->ArgsProduct({{48000}, {44100}, {0, 1}, {0, 1, 2}})
    ->ArgsProduct({{44056}, {48000}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soxr)
    ->ArgNames({"in", "out"})
    ->Args({44100, 48000})
    ->Args({48000, 44100})
    ->Args({44056, 48000})
    ->Unit(benchmark::kMillisecond);

constexpr std::uint32_t kLoudRate = 48000;
// 28,800,000 frames.
constexpr std::size_t kLoudFrames = std::size_t{kLoudRate} * 600;  // 10 minutes

struct LoudnessInput {
  std::vector<float> interleaved, left, right;
  // The interleaved copy feeds libebur128, and the planar copies feed measure_loudness.
  LoudnessInput() : interleaved(interleaved_signal(kLoudFrames, kLoudRate)) {
    left.resize(kLoudFrames);
    right.resize(kLoudFrames);
    for (std::size_t i = 0; i < kLoudFrames; ++i) {
      left[i] = interleaved[2 * i];
      right[i] = interleaved[2 * i + 1];
    }
  }
};

const LoudnessInput& loudness_input() {
  // Built once, on first use, outside any timed loop. Both loudness benchmarks read the same data.
  static const LoudnessInput in;
  return in;
}

void BM_MeasureLoudness(benchmark::State& state) {
  const LoudnessInput& in = loudness_input();
  for (auto _ : state) {
    benchmark::DoNotOptimize(measure_loudness(in.left, in.right, kLoudRate));
  }
}

void BM_Ebur128Integrated(benchmark::State& state) {
  const LoudnessInput& in = loudness_input();
  for (auto _ : state) {
    // The state is created per iteration in integrated-only mode, so its setup counts in the
    // timing.
    ebur128_state* st = ebur128_init(2, kLoudRate, EBUR128_MODE_I);
    ebur128_add_frames_float(st, in.interleaved.data(), kLoudFrames);
    double lufs = 0.0;
    ebur128_loudness_global(st, &lufs);
    benchmark::DoNotOptimize(lufs);
    ebur128_destroy(&st);
  }
}

BENCHMARK(BM_MeasureLoudness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ebur128Integrated)->Unit(benchmark::kMillisecond);

// 60 s of stereo at 48 kHz stretched by 1.25; rt = input seconds per second.
void BM_TimeStretch(benchmark::State& state) {
  const std::size_t frames = 48000 * 60;
  const std::vector<float> inter = interleaved_signal(frames, 48000);
  std::vector<float> l(frames), r(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    l[i] = inter[2 * i];
    r[i] = inter[2 * i + 1];
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(time_stretch(l, r, 48000, 1.25f));
  }
  // kIsIterationInvariantRate multiplies 60 by the iteration count before dividing by the time.
  state.counters["rt"] = benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TimeStretch)->Unit(benchmark::kMillisecond);

}  // namespace
