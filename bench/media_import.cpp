// Import of a 10-minute 44.1 kHz stereo MP3 into a 48 kHz project (decode,
// convert, cache, pyramid) against ffmpeg decoding the same file to raw f32 at
// 48 kHz with its own converter.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/media_import.hpp"
#include "support/run_tool.hpp"

namespace {

namespace fs = std::filesystem;

// Builds the test file once per process, on first call: a 10-minute 440 Hz sine and 10 minutes of
// pink noise at 44.1 kHz are merged into two channels and encoded at 192 kbit/s with libmp3lame;
// every later call returns the same path.
const fs::path& mp3_file() {
  static const fs::path path = [] {
    // mkdtemp replaces the six X's in place with a new directory's name, so the template must be a
    // writable array and not a string literal.
    char tmpl[] = "/tmp/vorlane-bench-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path p = dir / "ten_minutes.mp3";
    // -nostdin keeps ffmpeg from reading the terminal, -v error keeps it quiet, and -y overwrites
    // an existing file.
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

// Imports into a 48000 Hz project, so the 44.1 kHz file is resampled, as in the ffmpeg run's -ar
// 48000; the first failure ends the benchmark with the error's display text.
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
// UseRealTime reports wall-clock time, which counts any work done on other threads.
BENCHMARK(BM_ImportMp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference run: ffmpeg decodes and resamples the same file to raw little-endian 32-bit float,
// overwriting decoded.f32 next to it on each iteration; a nonzero exit code ends the benchmark.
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

}  // namespace
