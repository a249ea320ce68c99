// Imports against ffmpeg decoding the same file to raw f32:
// - a 10-minute 44.1 kHz stereo MP3 into a 48 kHz project (decode, convert,
//   cache, pyramid), ffmpeg converting to 48 kHz with its own converter;
// - a 1-hour 48 kHz stereo 16-bit WAV into a 48 kHz project (no conversion).
//   The import runs in a child process so that its peak resident memory can be
//   reported on its own (counter "peak_rss_MB").

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/media_import.hpp"
#include "support/run_tool.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& bench_dir() {
  static const fs::path dir = [] {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(t != nullptr && *t != '\0' ? t : "/tmp") + "/vorlane-bench-XXXXXX";
    return fs::path(mkdtemp(tmpl.data()));
  }();
  return dir;
}

const fs::path& mp3_file() {
  static const fs::path path = [] {
    const fs::path p = bench_dir() / "ten_minutes.mp3";
    vorlane::test::run_tool({"ffmpeg",
                             "-nostdin",
                             "-v",
                             "error",
                             "-y",
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=frequency=440:sample_rate=44100:duration=600",
                             "-f",
                             "lavfi",
                             "-i",
                             "anoisesrc=color=pink:sample_rate=44100:duration=600:a=0.1",
                             "-filter_complex",
                             "[0][1]amerge=inputs=2",
                             "-ac",
                             "2",
                             "-c:a",
                             "libmp3lame",
                             "-b:a",
                             "192k",
                             p.string()});
    return p;
  }();
  return path;
}

void BM_ImportMp3(benchmark::State& state) {
  const fs::path& file = mp3_file();
  for (auto _ : state) {
    auto asset = vorlane::media::import_audio_file(file, 48000);
    if (!asset) {
      state.SkipWithError(asset.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(asset);
  }
}
BENCHMARK(BM_ImportMp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegDecodeMp3(benchmark::State& state) {
  const fs::path& file = mp3_file();
  const std::string out = (file.parent_path() / "decoded.f32").string();
  for (auto _ : state) {
    const auto r = vorlane::test::run_tool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i",
                                            file.string(), "-ar", "48000", "-f", "f32le", out});
    if (r.exit_code != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
  }
}
BENCHMARK(BM_FfmpegDecodeMp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const fs::path& hour_wav() {
  static const fs::path path = [] {
    const fs::path p = bench_dir() / "one_hour.wav";
    vorlane::test::run_tool({"ffmpeg",
                             "-nostdin",
                             "-v",
                             "error",
                             "-y",
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=frequency=440:sample_rate=48000:duration=3600",
                             "-f",
                             "lavfi",
                             "-i",
                             "anoisesrc=color=pink:sample_rate=48000:duration=3600:a=0.1",
                             "-filter_complex",
                             "[0][1]amerge=inputs=2",
                             "-ac",
                             "2",
                             "-c:a",
                             "pcm_s16le",
                             p.string()});
    return p;
  }();
  return path;
}

// Peak resident memory of this process in MB since the last reset.
double peak_rss_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stod(line.substr(6)) / 1024.0;
    }
  }
  return 0.0;
}

// Lets the peak resident memory start again from the current one.
void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ImportWavHour(benchmark::State& state) {
  const fs::path& file = hour_wav();
  double peak = 0;
  for (auto _ : state) {
    reset_peak_rss();
    {
      auto asset = vorlane::media::import_audio_file(file, 48000);
      if (!asset) {
        state.SkipWithError(asset.error().display().c_str());
        return;
      }
      peak = std::max(peak, peak_rss_mb());
    }
  }
  state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_ImportWavHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FfmpegDecodeWavHour(benchmark::State& state) {
  const fs::path& file = hour_wav();
  const std::string out = (file.parent_path() / "hour.f32").string();
  for (auto _ : state) {
    const auto r = vorlane::test::run_tool(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.string(), "-f", "f32le", out});
    if (r.exit_code != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
  }
  fs::remove(out);
}
BENCHMARK(BM_FfmpegDecodeWavHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
