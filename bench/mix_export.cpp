// Offline mixdown and FLAC export speed.
// - BM_Mixdown8x10min: 8 tracks of 10 minutes at 48 kHz, EQ and compressor on
//   every track, master EQ, compressor and limiter on; the real-time factor is
//   reported as the counter "x_realtime". BM_Mixdown8x10minSequential: the
//   same with the tracks on the caller's thread only.
// - BM_FfmpegMixdown8x10min: the peer, ffmpeg's filter graph for the same mix
//   (per track a low shelf, a peak and a compressor; the sum through a
//   compressor and a limiter) on the same material, written to nowhere.
// - BM_FlacExport10min / BM_FlacCli10min: 10 minutes of stereo 24-bit through
//   our FLAC writer and through the `flac` encoder with the same settings
//   (level 5, blocks of 4096, no verification).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "media/export_writer.hpp"
#include "media/mix_renderer.hpp"
#include "support/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorlane::model;
using namespace vorlane::media;

constexpr std::uint32_t kRate = 48000;
// 600 s at 48000 Hz gives 28,800,000 frames per channel.
constexpr std::uint64_t kTenMinutes = 600ull * kRate;

// Fills n samples with a sine plus noise from a linear congruential generator seeded with 7,
// wrapping mod 2^32 through unsigned overflow, so every call with the same arguments gives the
// same samples. s >> 8 keeps the top 24 bits; dividing by 2^24 maps them into [0, 1), and the
// shift and the 0.05 factor put the noise in [-0.025, 0.025). The sine's index restarts every
// 48000 samples, which keeps its argument small over ten minutes.
std::vector<float> music_like(std::uint64_t n, float f) {
  std::vector<float> v(n);
  std::uint32_t s = 7;
  for (std::uint64_t i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    const float noise = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
    v[i] = 0.3f * std::sin(f * static_cast<float>(i % 48000)) + 0.05f * noise;
  }
  return v;
}

// One asset shared by every benchmark, written once on first use; the two channels get different
// sine factors, so left and right differ.
const AssetHandle& ten_minutes() {
  static const AssetHandle a = [] {
    const auto l = music_like(kTenMinutes, 0.0576f);
    const auto r = music_like(kTenMinutes, 0.0391f);
    return *write_sample_cache("bench", kRate, l, r);
  }();
  return a;
}

// Pulls `frames` frames from src in blocks of kExportBlockFrames, the last block shorter when
// frames is not a multiple: with a block of 4 and 10 frames, the spans are 4, 4 and 2. The output
// is dropped; DoNotOptimize keeps the fill from being optimized away.
class DiscardSink {
 public:
  static void pull(BlockSource& src, std::uint64_t frames) {
    std::vector<float> l(kExportBlockFrames), r(kExportBlockFrames);
    for (std::uint64_t done = 0; done < frames; done += kExportBlockFrames) {
      const std::size_t k = std::min<std::uint64_t>(kExportBlockFrames, frames - done);
      src.fill(std::span(l.data(), k), std::span(r.data(), k));
      benchmark::DoNotOptimize(l.data());
    }
  }
};

// Eight tracks, each with one clip of the same ten-minute asset and its own EQ and compressor,
// summed through the master EQ, compressor and limiter. Time is measured by hand around the
// construction of the mixdown and the pull, so x_realtime is 600 s times the iterations over the
// seconds taken: 2 iterations in 6 s give 200.
void mixdown_8x10min(benchmark::State& state, MixdownThreads threads) {
  Timeline tl = new_project();
  for (int i = 0; i < 8; ++i) {
    Track t;
    t.id = next_id();
    Clip c;
    c.asset = ten_minutes();
    c.id = next_id();
    c.length = kTenMinutes;
    t.clips.push_back(c);
    t.fx.eq.enabled = true;
    t.fx.eq.low_gain_db = 3.0f;
    t.fx.eq.mid_gain_db = -2.0f;
    t.fx.compressor.enabled = true;
    tl.tracks.push_back(std::move(t));
  }
  tl.master_fx.eq.enabled = true;
  tl.master_fx.compressor.enabled = true;
  tl.master_fx.limiter.enabled = true;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    Mixdown mix(tl, 0, kTenMinutes, threads);
    DiscardSink::pull(mix, kTenMinutes);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["x_realtime"] = 600.0 * static_cast<double>(state.iterations()) / seconds;
}

void BM_Mixdown8x10min(benchmark::State& state) {
  mixdown_8x10min(state, MixdownThreads::Parallel);
}
BENCHMARK(BM_Mixdown8x10min)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Mixdown8x10minSequential(benchmark::State& state) {
  mixdown_8x10min(state, MixdownThreads::Sequential);
}
BENCHMARK(BM_Mixdown8x10minSequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Reads the asset's interleaved samples, left at even and right at odd indices, from a running
// frame position. It holds a reference, so the asset must outlive the source, and callers must not
// ask for more frames than the asset holds.
class AssetSource final : public BlockSource {
 public:
  explicit AssetSource(const AssetHandle& a) : a_(a) {}
  void fill(std::span<float> left, std::span<float> right) override {
    const auto s = a_->samples();
    for (std::size_t i = 0; i < left.size(); ++i) {
      left[i] = s[2 * (pos_ + i)];
      right[i] = s[2 * (pos_ + i) + 1];
    }
    pos_ += left.size();
  }

 private:
  const AssetHandle& a_;
  std::size_t pos_ = 0;
};

// One temporary directory per process, shared by every export benchmark.
fs::path bench_dir() {
  static const fs::path dir = [] {
    char tmpl[] = "/tmp/vorlane-bench-XXXXXX";
    return fs::path(mkdtemp(tmpl));
  }();
  return dir;
}

void BM_FlacExport10min(benchmark::State& state) {
  const auto& a = ten_minutes();
  for (auto _ : state) {
    // A new source on each iteration starts again at frame 0.
    AssetSource src(a);
    auto r = write_export_file(bench_dir() / "ours.flac", ExportFlac{}, kRate, kTenMinutes, src);
    if (!r) {
      state.SkipWithError(r.error().display().c_str());
      return;
    }
  }
}
BENCHMARK(BM_FlacExport10min)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FlacCli10min(benchmark::State& state) {
  // The input WAV is written once, before timing, as 24-bit integers so flac encodes the same
  // depth as our writer.
  const fs::path wav = bench_dir() / "in24.wav";
  {
    AssetSource src(ten_minutes());
    if (!write_export_file(wav, ExportWav{WavSampleType::Int24}, kRate, kTenMinutes, src)) {
      state.SkipWithError("could not write the input");
      return;
    }
  }
  for (auto _ : state) {
    // -f overwrites, -s silences progress, -5 sets the level and -b takes kFlacBlockSize, so both
    // encoders use the same block size.
    const auto r =
        vorlane::test::run_tool({"flac", "-f", "-s", "-5", "-b", std::to_string(kFlacBlockSize),
                                 "-o", (bench_dir() / "cli.flac").string(), wav.string()});
    if (r.exit_code != 0) {
      state.SkipWithError("flac failed");
      return;
    }
  }
}
BENCHMARK(BM_FlacCli10min)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FfmpegMixdown8x10min(benchmark::State& state) {
  const fs::path wav = bench_dir() / "in_f32.wav";
  {
    AssetSource src(ten_minutes());
    if (!write_export_file(wav, ExportWav{WavSampleType::Float32}, kRate, kTenMinutes, src)) {
      state.SkipWithError("could not write the input");
      return;
    }
  }
  // asplit copies the input into streams s0 to s7; each goes through a +3 dB low shelf at 120 Hz,
  // a -2 dB peak at 1 kHz and a compressor into t0 to t7. amix with normalize=0 sums them without
  // dividing by the input count, then a compressor and alimiter at 0.89 feed [out].
  std::string graph = "[0:a]asplit=8";
  for (int i = 0; i < 8; ++i) {
    graph += "[s" + std::to_string(i) + "]";
  }
  graph += ";";
  std::string mix;
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    graph += "[s" + n +
             "]lowshelf=f=120:g=3,equalizer=f=1000:t=q:w=1:g=-2,"
             "acompressor=threshold=-18dB:ratio=4:attack=10:release=120:knee=2[t" +
             n + "];";
    mix += "[t" + n + "]";
  }
  graph += mix +
           "amix=inputs=8:normalize=0,acompressor=threshold=-18dB:ratio=4:attack=10:release=120:"
           "knee=2,alimiter=limit=0.89[out]";
  double seconds = 0;
  for (auto _ : state) {
    // The time includes ffmpeg's process start and its read of the WAV file.
    const auto t0 = std::chrono::steady_clock::now();
    const auto r =
        vorlane::test::run_tool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav.string(),
                                 "-filter_complex", graph, "-map", "[out]", "-f", "null", "-"});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.exit_code != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
  }
  state.counters["x_realtime"] = 600.0 * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_FfmpegMixdown8x10min)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
