// Resident memory of tracks as the editor holds them: the project and the
// engine's published snapshot with its track processors, on an output opened
// on a fake device (no mixer thread). Each figure is the growth of this
// process's resident set over what it held before (counters):
// - BM_EmptyTrack: 4096 new tracks added to a project and handed to the
//   engine; "KiB_per_track" (goal: under 16).
// - BM_OpenManyTracks: a saved project of 20,000 empty tracks opened (read
//   and handed to the engine); "added_MB" (goal: under 500), and the file's
//   size "file_MB".
// - BM_TracksOfFourClips: 16,384 tracks of 4 clips each (one shared asset)
//   handed to the engine; "added_MB" (goal: under 1024).
// One iteration each: run the binary several times for several figures.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_engine.hpp"
#include "engine/fake_device_layer.hpp"
#include "engine/output_stream.hpp"
#include "model/asset.hpp"
#include "model/timeline.hpp"
#include "model/tracks.hpp"
#include "project/project_io.hpp"

namespace {

using namespace vorlane;
namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 48000;

// Resident bytes of this process now.
double resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  double size = 0;
  double resident = 0;
  statm >> size >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The resident set before a measured step, with freed memory given back.
double baseline() {
  malloc_trim(0);
  return resident_bytes();
}

// An engine with an open output on a fake 48 kHz device, playing nothing.
struct Rig {
  std::shared_ptr<engine::FakeDeviceLayer> layer = std::make_shared<engine::FakeDeviceLayer>();
  engine::AudioEngine engine;

  Rig() {
    layer->add_output("Bench", kRate, 2);
    layer->default_output = 0;
    engine.devices = layer;
    engine::open_output(engine, std::nullopt, model::new_project(kRate));
    if (!engine.output) {
      std::abort();
    }
  }
};

model::Timeline empty_tracks(std::size_t n) {
  model::Timeline tl = model::new_project(kRate);
  tl.tracks.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    tl.tracks.push_back(model::make_new_track("Track " + std::to_string(i + 1), i));
  }
  tl.mark_edited();
  return tl;
}

void BM_EmptyTrack(benchmark::State& state) {
  constexpr std::size_t kTracks = 4096;
  Rig rig;
  double per_track = 0;
  for (auto _ : state) {
    const double before = baseline();
    const model::Timeline tl = empty_tracks(kTracks);
    rig.engine.update_project(tl);
    per_track = (resident_bytes() - before) / kTracks;
  }
  state.counters["KiB_per_track"] = per_track / 1024.0;
}
BENCHMARK(BM_EmptyTrack)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenManyTracks(benchmark::State& state) {
  constexpr std::size_t kTracks = 20000;
  const char* t = std::getenv("TMPDIR");
  const fs::path dir = fs::path(t != nullptr && *t != '\0' ? t : "/tmp") / "vorlane-bench-tracks";
  fs::create_directories(dir);
  const fs::path file = dir / "tracks.vorlane";
  if (!project::save_project(empty_tracks(kTracks), file)) {
    state.SkipWithError("save failed");
    return;
  }
  project::wait_for_released_files();
  Rig rig;
  double added = 0;
  for (auto _ : state) {
    const double before = baseline();
    auto tl = project::load_project_file(file);
    if (!tl) {
      state.SkipWithError("load failed");
      return;
    }
    tl->mark_edited();
    rig.engine.update_project(*tl);
    added = resident_bytes() - before;
  }
  state.counters["added_MB"] = added / 1e6;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenManyTracks)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TracksOfFourClips(benchmark::State& state) {
  constexpr std::size_t kTracks = 16384;
  constexpr std::uint64_t kClipFrames = kRate;
  const std::vector<float> left(kClipFrames, 0.25f);
  const std::vector<float> right(kClipFrames, -0.25f);
  auto asset = model::write_sample_cache("clip", kRate, left, right);
  if (!asset) {
    state.SkipWithError("asset failed");
    return;
  }
  Rig rig;
  double added = 0;
  for (auto _ : state) {
    const double before = baseline();
    model::Timeline tl = empty_tracks(kTracks);
    for (model::Track& track : tl.tracks) {
      for (std::uint64_t c = 0; c < 4; ++c) {
        model::Clip clip;
        clip.id = model::next_id();
        clip.name = "Clip";
        clip.asset = *asset;
        clip.timeline_start = c * 2 * kClipFrames;
        clip.length = kClipFrames;
        track.clips.push_back(std::move(clip));
      }
    }
    tl.mark_edited();
    rig.engine.update_project(tl);
    added = resident_bytes() - before;
  }
  state.counters["added_MB"] = added / 1e6;
}
BENCHMARK(BM_TracksOfFourClips)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
