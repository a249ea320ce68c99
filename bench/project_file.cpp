// Save and load of a project holding 1 GiB of audio, against copying the
// saved file with `cp` (the disk's own limit). Each figure is MB/s of the
// file's size (counter "MB/s"); compare the three in one run.
//
// The save forces its file to disk before the rename, so `cp` is measured
// both alone and followed by an fsync of the copy. A save replaces the
// project saved before it, so `cp` too copies over the copy of the previous
// round (truncating it is part of its time). The save lets go of the file it
// replaced on a thread of its own once the new one is on disk:
// BM_SaveProject/0 is the time until the save returns, BM_SaveProject/1 also
// waits until the replaced file's blocks are freed, the work `cp` does when
// it truncates.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "project/project_io.hpp"
#include "support/run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using vorlane::model::AssetHandle;
using vorlane::model::Timeline;

constexpr std::uint64_t kAudioBytes = 1ull << 30;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint64_t kFrames = kAudioBytes / (4 * kChannels);

fs::path bench_dir() {
  const char* t = std::getenv("TMPDIR");
  fs::path d = fs::path(t != nullptr && *t != '\0' ? t : "/tmp") / "vorlane-bench-project";
  fs::create_directories(d);
  return d;
}

// One project with one 1 GiB two-channel asset, made once.
const Timeline& big_project() {
  static const Timeline tl = [] {
    auto cache = vorlane::model::create_cache_file();
    if (!cache) {
      std::abort();
    }
    std::vector<float> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<float>(i % 977) * 1e-3f - 0.4f;
    }
    for (std::uint64_t done = 0; done < kAudioBytes; done += block.size() * 4) {
      if (::write(cache->fd(), block.data(), block.size() * 4) !=
          static_cast<ssize_t>(block.size() * 4)) {
        std::abort();
      }
    }
    // The cache file was written long before a save in real use: its own
    // write-back must not run during the timed saves.
    if (::fdatasync(cache->fd()) != 0) {
      std::abort();
    }
    auto asset = vorlane::model::open_sample_cache("big", std::nullopt, 48000, kChannels, kFrames,
                                                   std::move(*cache));
    if (!asset) {
      std::abort();
    }
    Timeline t = vorlane::model::new_project(48000);
    t.tracks.emplace_back();
    t.tracks[0].id = 1;
    t.tracks[0].name = "Big";
    vorlane::model::Clip clip;
    clip.asset = *asset;
    clip.id = 2;
    clip.length = kFrames;
    t.tracks[0].clips.push_back(std::move(clip));
    return t;
  }();
  return tl;
}

void report(benchmark::State& state, double seconds_total) {
  const double bytes = static_cast<double>(fs::file_size(bench_dir() / "big.vorlane"));
  state.counters["MB/s"] = bytes * static_cast<double>(state.iterations()) / seconds_total / 1e6;
}

void BM_SaveProject(benchmark::State& state) {
  const bool until_freed = state.range(0) != 0;
  const Timeline& tl = big_project();
  const fs::path target = bench_dir() / "big.vorlane";
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!vorlane::project::save_project(tl, target)) {
      state.SkipWithError("save failed");
      return;
    }
    if (until_freed) {
      vorlane::project::wait_for_released_files();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  // The next benchmark must not share the disk with the last release.
  vorlane::project::wait_for_released_files();
  report(state, total);
}

void BM_LoadProject(benchmark::State& state) {
  const fs::path target = bench_dir() / "big.vorlane";
  if (!fs::exists(target) && !vorlane::project::save_project(big_project(), target)) {
    state.SkipWithError("save failed");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto loaded = vorlane::project::load_project_file(target);
    if (!loaded) {
      state.SkipWithError("load failed");
      return;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  report(state, total);
}

bool run_cp(const fs::path& from, const fs::path& to) {
  return vorlane::test::run_tool({"cp", from.string(), to.string()}).exit_code == 0;
}

void BM_CopyWithCp(benchmark::State& state) {
  const bool with_fsync = state.range(0) != 0;
  const fs::path source = bench_dir() / "big.vorlane";
  if (!fs::exists(source) && !vorlane::project::save_project(big_project(), source)) {
    state.SkipWithError("save failed");
    return;
  }
  const fs::path copy = bench_dir() / "copy.vorlane";
  if (!fs::exists(copy) && !run_cp(source, copy)) {
    state.SkipWithError("cp failed");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!run_cp(source, copy)) {
      state.SkipWithError("cp failed");
      return;
    }
    if (with_fsync) {
      const int fd = ::open(copy.c_str(), O_RDONLY);
      ::fsync(fd);
      ::close(fd);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  fs::remove(copy);
  report(state, total);
}

BENCHMARK(BM_SaveProject)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CopyWithCp)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_LoadProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
