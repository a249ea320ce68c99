#pragma once
// The effects side panel: a bar of two tabs ("Track FX", "Master Bus") over
// one scroll area holding the track rack of the shown track or the master
// chain. Drawn every frame from explicit state; it edits the project's
// effect settings in place, raises the project's revision once at the end of
// a frame in which anything changed (no undo step), and hands back at most
// one request for the App to carry out after it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/spectrogram.hpp"
#include "model/timeline.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/fx/fx_sections.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::toolkit {
class Painter;
}

namespace vorlane::ui::fx {

/// The side panel's content. `master_tab` false shows the Track FX tab.
FxPanelAction show_track_fx_panel(model::Timeline& project, const toolkit::ThemePalette& palette,
                                  toolkit::Language language,
                                  std::optional<std::uint64_t> selected_track,
                                  dsp::SpectrogramSettings& spectrogram, bool& master_tab,
                                  FxPanelSections& sections, const AnalyserSnapshot& readings);

// ---- tab bar ------------------------------------------------------------------

/// Labels and "active" dots of the two tabs.
struct FxPanelTabs {
  std::string track_label;   ///< "Track FX" or "Track FX (2 AU)"
  std::string master_label;  ///< "Master Bus" or "Master Bus (1 AU)"
  bool track_active = false;
  bool master_active = false;
};

/// Any effect or plug-in slot of the track switched on.
bool track_fx_active(const dsp::TrackFxConfig& fx) noexcept;
/// Any of the master EQ, compressor, limiter or plug-in slots switched on
/// (the mono monitor does not count).
bool master_fx_active(const dsp::MasterBusConfig& master) noexcept;

/// The tabs for the shown track (null: none) and the master bus.
FxPanelTabs fx_panel_tabs(const model::Track* track, const dsp::MasterBusConfig& master);

inline constexpr float kFxTabHeight = 23.0f;

/// Each tab's width inside the bar: max((available − 4) / 2, 80).
float fx_tab_width(float available) noexcept;

/// Paints one tab into `rect`.
void paint_fx_panel_tab(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                        const ImRect& rect, std::string_view label, bool selected, bool hovered,
                        bool active);

/// Where the two tabs lie and which is hovered.
struct FxTabRow {
  std::array<ImRect, 2> rects{};  ///< Track FX, Master Bus
  std::array<bool, 2> hovered{};
};

/// The two tabs' places, `tab_width` x 23 each, 2 points apart, and their
/// clicks: a click switches `master_tab`. They are painted by
/// `paint_fx_panel_tabs` once the rack has drawn, so an effect switched on in
/// this frame already lights its tab's dot.
FxTabRow show_fx_panel_tabs(float tab_width, bool& master_tab);

/// Paints both tabs (`master_tab` selects the second).
void paint_fx_panel_tabs(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                         const FxTabRow& row, const FxPanelTabs& tabs, bool master_tab);

// ---- the scroll area's content ------------------------------------------------

/// The shown tab, then the change rule: a set `changed` raises the project's
/// revision once and marks it modified.
void show_fx_panel(model::Timeline& project, const toolkit::ThemePalette& palette,
                   toolkit::Language language, model::Track* track,
                   dsp::SpectrogramSettings& spectrogram, bool master_tab,
                   FxPanelSections& sections, const AnalyserSnapshot& readings,
                   FxPanelAction& pending);

/// `show_fx_panel` inside a frame with no fill and margins 0, 6, 0, 6
/// (left, right, top, bottom).
void fx_panel_frame(model::Timeline& project, const toolkit::ThemePalette& palette,
                    toolkit::Language language, model::Track* track,
                    dsp::SpectrogramSettings& spectrogram, bool master_tab,
                    FxPanelSections& sections, const AnalyserSnapshot& readings,
                    FxPanelAction& pending);

/// Every text table of the panel, for the glyph coverage of the fonts.
std::vector<toolkit::LocalText> fx_panel_texts();

}  // namespace vorlane::ui::fx
