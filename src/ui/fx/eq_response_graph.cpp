#include "ui/fx/eq_response_graph.hpp"

namespace vorlane::ui::fx {

bool eq_response_graph(const toolkit::ThemePalette&, dsp::ParametricEqConfig&, std::uint32_t,
                       std::span<const float, kAnalyserBands>, float, float) {
  return false;
}

void gain_reduction_meter(const toolkit::ThemePalette&, float, float) {}

}  // namespace vorlane::ui::fx
