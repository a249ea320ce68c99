#pragma once
// The Master Bus tab of the effects panel: the master presets, the stereo
// field and loudness card with the phase-correlation bar, and the true-peak
// limiter, master EQ and glue compressor cards. It edits the project's
// master chain in place, sets `changed` on every edit and writes its
// requests into `pending`; it keeps nothing of its own between frames.

#include <cstdint>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/fx_config.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::toolkit {
class Painter;
}

namespace vorlane::ui::fx {

void show_master_bus_tab(const toolkit::ThemePalette& palette, toolkit::Language language,
                         dsp::MasterBusConfig& master, std::uint32_t sample_rate,
                         bool& limiter_expanded, bool& master_eq_expanded,
                         bool& master_comp_expanded, const AnalyserSnapshot& readings,
                         bool& changed, FxPanelAction& pending);

// ---- phase correlation ------------------------------------------------------------

/// The bar's hover text: Vietnamese in every language (five equal variants,
/// so the glyph check covers it in every language's fonts).
extern const toolkit::LocalText kPhaseCorrelationHover;   ///< first line
extern const toolkit::LocalText kPhaseCorrelationHover2;  ///< second line

inline constexpr float kPhaseBarHeight = 19.0f;

/// What the bar shows for a correlation (clamped to -1..1 first).
struct PhaseBarLook {
  float value = 0.0f;              ///< the clamped correlation
  bool filled = false;             ///< beyond ±0.01
  toolkit::Color32 fill{};         ///< red below -0.05, amber below 0.15, else green
  std::string text;                ///< "+0.87", "-0.12"; never "-0.00"
  toolkit::Color32 text_colour{};  ///< red below -0.05
};
PhaseBarLook phase_bar_look(const toolkit::ThemePalette& palette, float correlation);

/// The bar into `rect`: the track from x0 + 41 to x1 - 45 with its
/// midpoint at the centre of max(width - 86, 20), the fill from the
/// midpoint, the centre tick, "PHASE" and the value.
void paint_phase_correlation_bar(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                                 const ImRect& rect, float correlation);

/// The bar as a row of the full available width, with its hover text.
void show_phase_correlation_bar(const toolkit::ThemePalette& palette, float correlation);

}  // namespace vorlane::ui::fx
