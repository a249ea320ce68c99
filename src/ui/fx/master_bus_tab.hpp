#pragma once
// The Master Bus tab of the effects panel: the master presets, the stereo
// field and loudness meters, and the true-peak limiter, master EQ and glue
// compressor cards. It edits the project's master chain in place, sets
// `changed` on every edit and writes its requests into `pending`.
//
// Not drawn yet: this is the signature the panel calls; the tab's content
// comes with the master chain.

#include <cstdint>

#include "dsp/fx_config.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

void show_master_bus_tab(const toolkit::ThemePalette& palette, toolkit::Language language,
                         dsp::MasterBusConfig& master, std::uint32_t sample_rate,
                         bool& limiter_expanded, bool& master_eq_expanded,
                         bool& master_comp_expanded, const AnalyserSnapshot& readings,
                         bool& changed, FxPanelAction& pending);

}  // namespace vorlane::ui::fx
