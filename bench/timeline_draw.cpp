// The timeline panel drawn headless with real ImGui and the real fonts: 32
// tracks of 200 clips each, spread over two hours of a 48 kHz project, in a
// 1400 x 860 window zoomed out to show all of it. Reports CPU time per frame
// (NewFrame, the panel, Render); the goal is under 4 ms. Every clip reads
// another part of one 60-second asset, so the 64-entry waveform cache cannot
// hold a frame's columns and every frame builds them again from the pyramid.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "model/navigation.hpp"
#include "model/tracks.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/headless.hpp"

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
    left[i] = static_cast<float>(0.6 * std::sin(2 * M_PI * 220 * t) * std::sin(0.7 * t));
    right[i] = left[i] * 0.5f;
  }
  auto asset = model::write_sample_cache("bench", kRate, left, right);
  return asset ? *asset : nullptr;
}

model::Timeline make_project(const model::AssetHandle& asset) {
  model::Timeline tl = model::new_project(kRate);
  const auto clip_frames = static_cast<std::uint64_t>(kProjectSeconds * kRate / kClipsPerTrack);
  for (int t = 0; t < kTracks; ++t) {
    model::Track track = model::make_new_track("Track " + std::to_string(t + 1), tl.tracks.size());
    for (int c = 0; c < kClipsPerTrack; ++c) {
      model::Clip clip;
      clip.id = model::next_id();
      clip.name = "Clip " + std::to_string(c + 1);
      clip.asset = asset;
      clip.timeline_start = static_cast<std::uint64_t>(c) * clip_frames;
      clip.length = clip_frames - kRate / 2;
      // Another asset range for every clip.
      clip.source_offset = static_cast<std::uint64_t>((t * 7 + c * 13) % 20) * kRate;
      clip.fade_in_frames = kRate;
      clip.fade_out_frames = kRate;
      track.clips.push_back(std::move(clip));
    }
    tl.tracks.push_back(std::move(track));
  }
  return tl;
}

void BM_TimelineDraw(benchmark::State& state) {
  const model::AssetHandle asset = make_asset();
  if (!asset) {
    state.SkipWithError("cannot write the asset");
    return;
  }
  model::Timeline project = make_project(asset);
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
    ui::timeline::show_timeline_panel(palette, ui::toolkit::Language::En, project, engine, view,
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
BENCHMARK(BM_TimelineDraw)->Unit(benchmark::kMillisecond);

}  // namespace
