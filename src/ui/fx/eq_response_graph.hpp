#pragma once
// The two displays of the effects panel: the EQ's frequency response over
// the live spectrum, with its three tone bands dragged on the curve, and the
// thin gain-reduction bar of a compressor or limiter.
//
// Not drawn yet: these are the signatures the cards call; the bodies come
// with the graph and the meter.

#include <cstdint>
#include <span>

#include "dsp/fx_config.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

/// The graph, `width` x `height` points at the cursor, over `spectrum_db`
/// (lowest band first) at the project's `sample_rate` (Hz, at least 8000).
/// True when a drag wrote `eq` this frame.
bool eq_response_graph(const toolkit::ThemePalette& palette, dsp::ParametricEqConfig& eq,
                       std::uint32_t sample_rate,
                       std::span<const float, kAnalyserBands> spectrum_db, float width,
                       float height);

/// The meter, `width` x 18 points at the cursor, for a gain reduction in dB
/// (zero or negative: -6 means 6 dB taken off).
void gain_reduction_meter(const toolkit::ThemePalette& palette, float gain_reduction_db,
                          float width);

}  // namespace vorlane::ui::fx
