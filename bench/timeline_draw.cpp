// The timeline panel drawn headless with real ImGui and the real fonts in a
// 1400 x 860 window zoomed out to show all of a two-hour 48 kHz project.
// Reports CPU time per frame (NewFrame, the panel, Render) and the vertices
// drawn; the goal is under 4 ms for each case:
// - Grid: 32 tracks of 200 clips each. Every clip reads another part of one
//   60-second asset, so the 64-entry waveform cache cannot hold a frame's
//   columns and every frame builds them again from the pyramid.
// - MillionClips: 1,000,000 clips on one track (about 700 per pixel column).
// - Markers: 200,000 markers over 4 tracks of one clip each.
// - Tracks: 16,384 tracks of 4 clips each (about 5 rows visible).

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "model/navigation.hpp"
#include "model/tracks.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/keymap_preset.hpp"

namespace {

using namespace vorlane;

constexpr std::uint32_t kRate = 48000;
constexpr int kTracks = 32;
constexpr int kClipsPerTrack = 200;
constexpr double kProjectSeconds = 2 * 3600.0;

model::AssetHandle make_asset() {
  std::vector<float> left(60 * kRate);
  std::vector<float> right(left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    left[i] =
        static_cast<float>(0.6 * std::sin(2 * std::numbers::pi * 220 * t) * std::sin(0.7 * t));
    right[i] = left[i] * 0.5f;
  }
  auto asset = model::write_sample_cache("bench", kRate, left, right);
  return asset ? *asset : nullptr;
}

model::Clip make_clip(const model::AssetHandle& asset, std::uint64_t start, std::uint64_t length,
                      std::uint64_t offset) {
  model::Clip clip;
  clip.id = model::next_id();
  clip.name = "Clip";
  clip.asset = asset;
  clip.timeline_start = start;
  clip.length = length;
  clip.source_offset = offset;
  clip.fade_in_frames = std::min<std::uint64_t>(kRate, length / 4);
  clip.fade_out_frames = clip.fade_in_frames;
  return clip;
}

// `tracks` tracks of `clips_per_track` clips each, evenly over the project.
model::Timeline make_grid(const model::AssetHandle& asset, int tracks, int clips_per_track) {
  model::Timeline tl = model::new_project(kRate);
  const auto clip_frames = static_cast<std::uint64_t>(kProjectSeconds * kRate / clips_per_track);
  for (int t = 0; t < tracks; ++t) {
    model::Track track = model::make_new_track("Track " + std::to_string(t + 1), tl.tracks.size());
    track.clips.reserve(static_cast<std::size_t>(clips_per_track));
    for (int c = 0; c < clips_per_track; ++c) {
      // Another asset range for every clip.
      const auto offset = static_cast<std::uint64_t>((t * 7 + c * 13) % 20) * kRate;
      const std::uint64_t gap = std::min<std::uint64_t>(kRate / 2, clip_frames / 8);
      track.clips.push_back(
          make_clip(asset, static_cast<std::uint64_t>(c) * clip_frames, clip_frames - gap, offset));
    }
    tl.tracks.push_back(std::move(track));
  }
  return tl;
}

model::Timeline make_markers(const model::AssetHandle& asset, int markers) {
  model::Timeline tl = make_grid(asset, 4, 1);
  const auto step = static_cast<std::uint64_t>(kProjectSeconds * kRate / markers);
  tl.markers.reserve(static_cast<std::size_t>(markers));
  for (int m = 0; m < markers; ++m) {
    model::Marker marker;
    marker.id = model::next_id();
    marker.frame = static_cast<std::uint64_t>(m) * step;
    // Formatted: g++ 12 at -O3 reports a false -Wrestrict on "M" + text.
    marker.name = fmt::format("M{}", m + 1);
    tl.markers.push_back(std::move(marker));
  }
  return tl;
}

enum class Case : int { Grid = 0, MillionClips = 1, Markers = 2, Tracks = 3 };

model::Timeline make_case(const model::AssetHandle& asset, Case c) {
  switch (c) {
    case Case::Grid:
      return make_grid(asset, 32, 200);
    case Case::MillionClips:
      return make_grid(asset, 1, 1000000);
    case Case::Markers:
      return make_markers(asset, 200000);
    case Case::Tracks:
      return make_grid(asset, 16384, 4);
  }
  return model::new_project(kRate);
}

void BM_TimelineDraw(benchmark::State& state) {
  const model::AssetHandle asset = make_asset();
  if (!asset) {
    state.SkipWithError("cannot write the asset");
    return;
  }
  model::Timeline project = make_case(asset, static_cast<Case>(state.range(0)));
  const std::vector<ui::toolkit::LocalText> texts = ui::timeline::timeline_texts();
  ui::toolkit::HeadlessUi ui({1400.0f, 860.0f}, ui::toolkit::Language::En, texts);
  // The OpenGL renderer draws large meshes with vertex offsets; so does the
  // headless frame here.
  ImGui::SetCurrentContext(ui.context());
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  const ui::toolkit::EngineView engine;
  ui::timeline::TimelineViewState view;
  ui::timeline::SpectrogramCache cache;
  ui::timeline::SpectrogramSettings settings;
  const ui::toolkit::ThemePalette palette = ui::toolkit::theme_palette(true);
  ui.move_mouse({700.0f, 400.0f});
  const auto body = [&](ui::toolkit::FrameInput&) {
    ui::timeline::show_timeline_panel(palette, ui::toolkit::Language::En,
                                      ui::toolkit::KeymapPreset::Vorlane, project, engine, view,
                                      cache, settings);
  };
  // Zoom to fit once the lane width is known.
  ui.frame(body);
  ui::timeline::zoom_to_fit(view, project);
  ui.frame(body);
  for (auto _ : state) {
    ui.frame(body);
  }
  state.counters["px_per_s"] = view.px_per_s;
  state.counters["vertices"] = ui.draw_data()->TotalVtxCount;
}
BENCHMARK(BM_TimelineDraw)->ArgName("case")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
