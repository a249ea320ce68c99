// Baking a language's fonts: what a switch to that language does between two
// frames (read the font files, bake every size of both families over the
// glyphs the language draws, let the files go). Counters: glyphs baked and
// the atlas's size in MB (one byte per pixel).

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <vector>

#include "ui/shell/frame/ui_texts.hpp"
#include "ui/toolkit/fonts.hpp"

namespace {

using vorlane::ui::toolkit::Language;

void BM_BakeFonts(benchmark::State& state) {
  const auto lang = static_cast<Language>(state.range(0));
  const std::vector<vorlane::ui::toolkit::LocalText> texts = vorlane::ui::shell::all_ui_texts();
  ImFontAtlas atlas;
  for (auto _ : state) {
    vorlane::ui::toolkit::FontSet set = vorlane::ui::toolkit::load_fonts(atlas, lang, texts);
    benchmark::DoNotOptimize(set.fonts[0].data());
  }
  int glyphs = 0;
  for (const ImFont* f : atlas.Fonts) {
    glyphs += f->Glyphs.Size;
  }
  state.counters["glyphs"] = glyphs;
  state.counters["atlas_MB"] = static_cast<double>(atlas.TexWidth) * atlas.TexHeight / 1e6;
}

// English (the Latin atlas), Japanese, Chinese, Korean, every script.
BENCHMARK(BM_BakeFonts)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(255)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
