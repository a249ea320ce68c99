// The effects panel drawn headless with real ImGui and the real fonts in a
// 1400 x 860 window, at side-panel widths 310 and 430, with every card open
// and every effect on: the Track FX tab with a live spectrum under the EQ
// curve, and the Master Bus tab with a scope whose 96 pairs all draw. Reports CPU
// time per frame (NewFrame, the panel, Render); the goal is under 1 ms. Also
// the EQ response alone, and `update_project` on 32 tracks x 200 clips: a
// knob drag republishes the playback snapshot every frame, so that is the
// real cost of turning a knob.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "engine/audio_engine.hpp"
#include "model/tracks.hpp"
#include "ui/fx/eq_response_graph.hpp"
#include "ui/fx/fx_panel.hpp"
#include "ui/toolkit/headless.hpp"

namespace {

using namespace vorlane;

constexpr std::uint32_t kRate = 48000;

void all_on(dsp::TrackFxConfig& fx) {
  fx.noise_reduction.enabled = true;
  fx.gate.enabled = true;
  fx.eq.enabled = true;
  fx.eq.low_gain_db = -3.0f;
  fx.eq.mid_gain_db = 4.0f;
  fx.eq.high_gain_db = 2.0f;
  fx.deesser.enabled = true;
  fx.compressor.enabled = true;
  fx.delay.enabled = true;
  fx.reverb.enabled = true;
}

// Draws the panel at the side-panel width of the benchmark's argument until
// the benchmark stops; `master_tab` picks the tab.
void draw_panel(benchmark::State& state, model::Timeline& project, bool master_tab,
                const ui::fx::AnalyserSnapshot& readings) {
  const auto width = static_cast<float>(state.range(0));
  const std::vector<ui::toolkit::LocalText> texts = ui::fx::fx_panel_texts();
  ui::toolkit::HeadlessUi ui({1400.0f, 860.0f}, ui::toolkit::Language::En, texts);
  const ui::toolkit::ThemePalette palette = ui::toolkit::theme_palette(true);
  dsp::SpectrogramSettings spectrogram;
  ui::fx::FxPanelSections sections;
  sections.fill(true);
  ui.move_mouse({1200.0f, 400.0f});
  const auto body = [&](ui::toolkit::FrameInput&) {
    ImGui::SetNextWindowPos(ImVec2(1400.0f - width, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, 860.0f));
    ImGui::Begin("fx", nullptr, ImGuiWindowFlags_NoDecoration);
    ui::fx::show_track_fx_panel(project, palette, ui::toolkit::Language::En, std::nullopt,
                                spectrogram, master_tab, sections, readings);
    ImGui::End();
  };
  ui.bare_frame(body);
  for (auto _ : state) {
    ui.bare_frame(body);
  }
  state.counters["vertices"] = ui.draw_data()->TotalVtxCount;
}

void fill_spectrum(ui::fx::AnalyserSnapshot& readings) {
  for (std::size_t i = 0; i < readings.spectrum_db.size(); ++i) {
    readings.spectrum_db[i] = -30.0f - 20.0f * std::sin(static_cast<float>(i) * 0.2f);
  }
}

void BM_FxPanelDraw(benchmark::State& state) {
  model::Timeline project = model::new_project(kRate);
  project.tracks.push_back(model::make_new_track("Voice", 0));
  all_on(project.tracks[0].fx);
  auto profile = std::make_shared<dsp::NoiseProfile>();
  profile->fft_size = 2048;
  profile->sample_rate = kRate;
  for (std::size_t i = 0; i < 1025; ++i) {
    profile->bin_floor.push_back(0.5f / (1.0f + static_cast<float>(i) * 0.01f));
  }
  project.noise_profile = profile;
  ui::fx::AnalyserSnapshot readings;
  fill_spectrum(readings);
  readings.master_readings[0] = -4.5f;
  draw_panel(state, project, false, readings);
}
BENCHMARK(BM_FxPanelDraw)->Arg(310)->Arg(430)->Unit(benchmark::kMicrosecond);

void BM_MasterTabDraw(benchmark::State& state) {
  model::Timeline project = model::new_project(kRate);
  dsp::MasterBusConfig& m = project.master_fx;
  m.eq.enabled = true;
  m.compressor.enabled = true;
  m.limiter.enabled = true;
  m.mono_monitor = true;
  ui::fx::AnalyserSnapshot readings;
  fill_spectrum(readings);
  for (std::size_t i = 0; i < readings.scope_points.size(); ++i) {
    const float t = 0.2f * static_cast<float>(i);
    readings.scope_points[i] = {0.6f * std::sin(t), 0.4f * std::sin(t + 0.8f)};
  }
  readings.master_readings = {-2.0f, -3.5f, -1.2f, -15.2f, -14.1f, -1.3f, -0.4f, 0.62f, 1.5f};
  draw_panel(state, project, true, readings);
}
BENCHMARK(BM_MasterTabDraw)->Arg(310)->Arg(430)->Unit(benchmark::kMicrosecond);

void BM_EqResponse(benchmark::State& state) {
  const dsp::ParametricEqConfig eq{true, 85.0f, 150.0f,  -2.0f, 3200.0f,
                                   3.5f, 1.2f,  9000.0f, 2.0f,  18500.0f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui::fx::eq_response_db(eq, kRate));
  }
}
BENCHMARK(BM_EqResponse)->Unit(benchmark::kMicrosecond);

void BM_UpdateProjectAfterAKnobTurn(benchmark::State& state) {
  std::vector<float> samples(kRate, 0.1f);
  auto asset = model::write_sample_cache("bench", kRate, samples, samples);
  if (!asset) {
    state.SkipWithError("cannot write the asset");
    return;
  }
  model::Timeline project = model::new_project(kRate);
  for (int t = 0; t < 32; ++t) {
    model::Track track = model::make_new_track("Track " + std::to_string(t + 1), t);
    for (int c = 0; c < 200; ++c) {
      model::Clip clip;
      clip.id = model::next_id();
      clip.name = "Clip";
      clip.asset = *asset;
      clip.timeline_start = static_cast<std::uint64_t>(c) * kRate;
      clip.length = kRate / 2;
      track.clips.push_back(std::move(clip));
    }
    project.tracks.push_back(std::move(track));
  }
  engine::AudioEngine engine;
  engine.update_project(project);
  for (auto _ : state) {
    project.tracks[0].fx.compressor.makeup_gain_db += 0.01f;
    project.mark_edited();
    engine.update_project(project);
  }
}
BENCHMARK(BM_UpdateProjectAfterAKnobTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
