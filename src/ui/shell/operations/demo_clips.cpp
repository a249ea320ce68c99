/*
 * Builds the three demonstration assets and places them on the timeline. `synthesise` streams a
 * fill function block by block through a sink into a new cache file, then opens that file as a
 * stereo sample cache. `make_demo_assets` calls it for the chirp and the sine, asks media for the
 * noise, and gives up at the first failure. `add_demo_tracks` turns the three assets into tracks.
 * The sink opener is passed in, so callers choose where the blocks are written.
 */
#include "ui/shell/operations/demo_clips.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "dsp/numeric.hpp"
#include "media/generators.hpp"
#include "model/tracks.hpp"

namespace vorlane::ui::shell {

const toolkit::LocalText kDemoLoadedText{
    "Đã tải bản demo 3 track. Nhấn Space để phát.",
    "Loaded 3-Track Demo. Press Space to play.",
    "3トラックのデモを読み込みました。Spaceで再生します。",
    "已加载 3 轨演示。按 Space 播放。",
    "3트랙 데모를 불러왔습니다. Space를 눌러 재생하세요.",
};

namespace {

constexpr double kDemoSeconds = 5.0;

// Fills n interleaved stereo frames from frame i0 on.
using FrameFill = std::function<void(std::uint64_t i0, std::size_t n, float* block)>;

core::CoreResult<model::AssetHandle> synthesise(std::string name, std::uint32_t rate,
                                                std::uint64_t frames, const FrameFill& fill,
                                                const model::SinkOpener& open_sink) {
  auto file = model::create_cache_file();
  if (!file) {
    // Errors propagate unchanged; nothing has been written yet.
    return std::unexpected(file.error());
  }
  {
    auto sink = open_sink(*file);
    if (!sink) {
      return std::unexpected(sink.error());  // dropping `file` deletes it
    }
    model::CacheWriter writer(std::move(*sink));
    std::vector<float> block(model::kCacheBlockFrames * 2);
    // The last block is shorter: with 2048-frame blocks, 5000 frames are written as 2048, 2048 and
    // 904.
    for (std::uint64_t i0 = 0; i0 < frames; i0 += model::kCacheBlockFrames) {
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(model::kCacheBlockFrames, frames - i0));
      fill(i0, n, block.data());
      // Appends only `2 * n` floats, so a short last block writes no stale samples left in the
      // buffer.
      if (auto r = writer.append(std::span<const float>(block.data(), 2 * n)); !r) {
        return std::unexpected(r.error());
      }
    }
    if (auto r = writer.finish(); !r) {
      return std::unexpected(r.error());
    }
  }
  // Opened after the inner scope ends, so the writer and sink are destroyed before the cache file
  // is handed on.
  return model::open_sample_cache(std::move(name), std::nullopt, rate, 2, frames, std::move(*file));
}

}  // namespace

std::uint64_t demo_frames(std::uint32_t rate) noexcept {
  // `max(1, ...)` keeps at least one frame even at rate 0. At 48000 Hz the result is 240000
  // frames.
  return std::max<std::uint64_t>(
      1, dsp::saturate_round<std::uint64_t>(kDemoSeconds * static_cast<double>(rate)));
}

float demo_sine_sample(std::uint64_t i, std::uint32_t rate) noexcept {
  const double p = static_cast<double>(i) * 440.0 / static_cast<double>(rate);
  // The cycle count is reduced to its fraction before `sin`, so the argument stays small and
  // precise however large `i` grows.
  return static_cast<float>(0.4 * std::sin(dsp::kTwoPiDouble * (p - std::floor(p))));
}

std::optional<std::array<model::AssetHandle, 3>> make_demo_assets(
    std::uint32_t rate, const model::SinkOpener& open_sink) {
  // Assets are made at 8000 Hz or more; the demo follows so its five
  // seconds stay five seconds.
  rate = dsp::floor_rate(rate);
  const std::uint64_t n = demo_frames(rate);
  const double fr = static_cast<double>(rate);
  double phase = 0.0;
  FrameFill chirp = [&](std::uint64_t i0, std::size_t count, float* block) {
    for (std::size_t j = 0; j < count; ++j) {
      const double i = static_cast<double>(i0 + j);
      // The phase accumulates a frequency rising linearly from 200 Hz at frame 0 toward 4000 Hz at
      // frame `n`. Because `phase` lives outside the lambda, the blocks must be filled in order
      // from frame 0.
      phase += dsp::kTwoPiDouble * (200.0 + 3800.0 * i / static_cast<double>(n)) / fr;
      const auto v = static_cast<float>(0.35 * std::sin(phase));
      block[2 * j] = v;
      block[2 * j + 1] = v;
    }
  };
  FrameFill sine = [&](std::uint64_t i0, std::size_t count, float* block) {
    for (std::size_t j = 0; j < count; ++j) {
      const float v = demo_sine_sample(i0 + j, rate);
      block[2 * j] = v;
      block[2 * j + 1] = v;
    }
  };
  auto a = synthesise("Chirp Sweep (200Hz–4kHz)", rate, n, chirp, open_sink);
  if (!a) {
    // Returning here drops the handles already made.
    return std::nullopt;
  }
  auto b = synthesise("Warm A440 Sine", rate, n, sine, open_sink);
  if (!b) {
    return std::nullopt;
  }
  auto c = media::generate_noise_asset("Hiss Noise Floor", rate, 0.06f, 5.0f, open_sink);
  if (!c) {
    return std::nullopt;
  }
  return std::array<model::AssetHandle, 3>{std::move(*a), std::move(*b), std::move(*c)};
}

std::optional<std::uint64_t> add_demo_tracks(model::Timeline& project,
                                             const model::SinkOpener& open_sink) {
  auto assets = make_demo_assets(project.sample_rate, open_sink);
  if (!assets) {
    return std::nullopt;
  }
  std::uint64_t chirp_id = 0;
  for (std::size_t k = 0; k < assets->size(); ++k) {
    // Each asset becomes its own track, with its clip at frame 0; only the first id, the chirp's,
    // is kept.
    const std::uint64_t id = model::add_track(project, (*assets)[k], 0);
    if (k == 0) {
      chirp_id = id;
    }
  }
  if (model::Track* t = project.find_track(chirp_id)) {
    t->view_mode = model::TrackViewMode::Split;
  }
  return chirp_id;
}

std::vector<toolkit::LocalText> demo_clip_texts() {
  return {kDemoLoadedText};
}

}  // namespace vorlane::ui::shell
