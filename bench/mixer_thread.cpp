// One mixer fill cycle of 512 device frames at 48 kHz (equal project and
// device rates) with 32 tracks, every track effect on (noise reduction with a
// 2048-point profile) and the whole master chain on. Reports the time per
// 512-frame block and `budget`: that time as a fraction of the block's
// duration (10.67 ms). The goal: 32 fully loaded tracks under 0.25 of a core.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/mixer_thread.hpp"
#include "model/asset.hpp"

namespace {

using namespace vorlane;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kTracks = 32;

engine::PlaybackSnapshot loaded_project() {
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  const std::size_t frames = kRate * 20;
  std::vector<float> l(frames), r(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const float voice =
        0.3f * std::sin(0.03f * float(i)) * (0.6f + 0.4f * std::sin(0.0007f * float(i)));
    l[i] = voice + noise(rng);
    r[i] = voice + noise(rng);
  }
  auto asset = model::write_sample_cache("bench", kRate, l, r);
  if (!asset) {
    std::abort();
  }
  auto profile = std::make_shared<dsp::NoiseProfile>();
  profile->fft_size = 2048;
  profile->sample_rate = kRate;
  profile->bin_floor.resize(1025);
  for (std::size_t k = 0; k < 1025; ++k) {
    profile->bin_floor[k] = 0.5f / (1.0f + 0.01f * float(k));
  }

  engine::PlaybackSnapshot snap;
  snap.sample_rate = kRate;
  snap.noise_profile = profile;
  for (std::size_t t = 0; t < kTracks; ++t) {
    model::Track track;
    track.id = t + 1;
    track.gain_db = -12.0f;
    track.pan = (float(t) / kTracks) * 2.0f - 1.0f;
    model::Clip clip;
    clip.asset = *asset;
    clip.id = 100 + t;
    clip.timeline_start = 0;
    clip.length = frames;
    clip.fade_in_frames = 4800;
    clip.fade_out_frames = 4800;
    track.clips.push_back(clip);
    track.volume_automation = {{0, -6.0f}, {frames / 2, 0.0f}, {frames, -3.0f}};
    dsp::TrackFxConfig& c = track.fx;
    c.noise_reduction.enabled = true;
    c.gate.enabled = true;
    c.gate.threshold_db = -30;
    c.eq.enabled = true;
    c.eq.low_gain_db = 2;
    c.eq.mid_gain_db = -3;
    c.deesser.enabled = true;
    c.compressor.enabled = true;
    c.delay.enabled = true;
    c.reverb.enabled = true;
    snap.tracks.push_back(std::move(track));
  }
  snap.end_frame = engine::project_end_frame(snap.tracks);
  snap.loop_enabled = true;  // loop the whole project so the benchmark never stops
  snap.master_fx.eq.enabled = true;
  snap.master_fx.compressor.enabled = true;
  snap.master_fx.limiter.enabled = true;
  return snap;
}

void BM_MixerFillCycle32Tracks(benchmark::State& state) {
  auto shared = std::make_shared<engine::EngineShared>();
  engine::SnapshotLock lock(std::make_shared<const engine::PlaybackSnapshot>(loaded_project()));
  const auto sizing = engine::output_ring_sizing(kRate);
  auto [producer, consumer] = engine::ring_new<engine::RingFrame>(sizing.capacity);
  engine::MixerState mixer(kRate, sizing.target);
  engine::MixerLinks links{*shared, lock, nullptr, producer};
  shared->restart_at(0);
  shared->playing.store(true);
  mixer_pass(mixer, links);  // first cycle: strips made, converter decided
  ring_advance(consumer, ring_queued(consumer));

  for (auto _ : state) {
    mixer_pass(mixer, links);
    ring_advance(consumer, ring_queued(consumer));
  }
  const double block_seconds = 512.0 / kRate;
  state.counters["budget"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * block_seconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerFillCycle32Tracks)->Unit(benchmark::kMicrosecond);

}  // namespace
