// The effects side panel drawn headless with real ImGui and the real fonts,
// 330 points wide. Master tab: every card open, every master effect on, and
// a scope of 96 pairs that all draw. Reports CPU time per frame (NewFrame,
// the panel, Render); the goal is under 1 ms.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "model/timeline.hpp"
#include "ui/fx/fx_panel.hpp"
#include "ui/toolkit/headless.hpp"

namespace {

using namespace vorlane;

void BM_MasterTabDraw(benchmark::State& state) {
  const std::vector<ui::toolkit::LocalText> texts = ui::fx::fx_panel_texts();
  ui::toolkit::HeadlessUi ui({330.0f, 1400.0f}, ui::toolkit::Language::En, texts);
  const ui::toolkit::ThemePalette palette = ui::toolkit::theme_palette(true);
  model::Timeline project = model::new_project(48000);
  dsp::MasterBusConfig& m = project.master_fx;
  m.eq.enabled = true;
  m.compressor.enabled = true;
  m.limiter.enabled = true;
  m.mono_monitor = true;
  ui::fx::FxPanelSections sections = ui::fx::kFxPanelSectionsAtStart;
  for (const auto s :
       {ui::fx::FxSection::Limiter, ui::fx::FxSection::MasterEq, ui::fx::FxSection::MasterComp}) {
    ui::fx::section_flag(sections, s) = true;
  }
  ui::fx::AnalyserSnapshot readings;
  for (std::size_t i = 0; i < readings.spectrum_db.size(); ++i) {
    readings.spectrum_db[i] = -30.0f - 0.5f * static_cast<float>(i);
  }
  for (std::size_t i = 0; i < readings.scope_points.size(); ++i) {
    const float t = 0.2f * static_cast<float>(i);
    readings.scope_points[i] = {0.6f * std::sin(t), 0.4f * std::sin(t + 0.8f)};
  }
  readings.master_readings = {-2.0f, -3.5f, -1.2f, -15.2f, -14.1f, -1.3f, -0.4f, 0.62f, 1.5f};
  dsp::SpectrogramSettings spectrogram;
  bool master_tab = true;
  ui.move_mouse({-100.0f, -100.0f});
  const auto body = [&](ui::toolkit::FrameInput&) {
    ui::fx::show_track_fx_panel(project, palette, ui::toolkit::Language::En, std::nullopt,
                                spectrogram, master_tab, sections, readings);
  };
  ui.frame(body);
  for (auto _ : state) {
    ui.frame(body);
  }
  state.counters["vertices"] = ui.draw_data()->TotalVtxCount;
}
BENCHMARK(BM_MasterTabDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
