/*
 * Draws the Master Bus tab and its phase correlation bar. show_master_bus_tab bundles the frame's
 * shared references into a MasterTab and runs, top to bottom, the preset row, four rack cards
 * (stereo field, limiter, master EQ, master compressor) and the add-plug-in row. Each card edits
 * the master settings in place, sets the shared changed flag and may fill the pending request. The
 * phase bar is split three ways: phase_bar_look turns a reading into a clamped value, colours and
 * text, a painter draws it, and a widget places it, records its rect and shows a delayed two-line
 * tooltip.
 */
#include "ui/fx/master_bus_tab.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "ui/fx/effect_presets.hpp"
#include "ui/fx/eq_response_graph.hpp"
#include "ui/fx/fx_summaries.hpp"
#include "ui/fx/master_editors.hpp"
#include "ui/fx/master_meters.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/fx/track_rack.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::fx {

namespace {
// The tooltip joins these two lines with a newline when it shows.
constexpr std::string_view kPhaseHoverLine1 =
    "Phase Correlation (-1.0 lệch pha ngược .. +1.0 đồng pha / Mono)";
constexpr std::string_view kPhaseHoverLine2 =
    "Vùng đỏ (< 0) có nguy cơ triệt tiêu âm thanh khi nghe trên loa Mono.";
}  // namespace

// Two texts, so the glyph check sees no line break (no font draws one).
const toolkit::LocalText kPhaseCorrelationHover{
    kPhaseHoverLine1, kPhaseHoverLine1, kPhaseHoverLine1, kPhaseHoverLine1, kPhaseHoverLine1};
const toolkit::LocalText kPhaseCorrelationHover2{
    kPhaseHoverLine2, kPhaseHoverLine2, kPhaseHoverLine2, kPhaseHoverLine2, kPhaseHoverLine2};

// ---- phase correlation ------------------------------------------------------------

PhaseBarLook phase_bar_look(const toolkit::ThemePalette& palette, float correlation) {
  // A NaN reading shows as no correlation rather than poisoning the layout.
  const float c = std::isnan(correlation) ? 0.0f : std::clamp(correlation, -1.0f, 1.0f);
  // Bands: below -0.05 both the fill and the number are danger; from -0.05 to under 0.15 the fill
  // is warning; from 0.15 up it is success. A reading of 0.10 gives a warning fill and "+0.10";
  // 0.005 leaves the bar unfilled, as filled needs more than 0.01 either way.
  PhaseBarLook look;
  look.value = c;
  look.filled = std::fabs(c) > 0.01f;
  look.fill = c < -0.05f ? palette.danger : (c < 0.15f ? palette.warning : palette.success);
  look.text = format_signed(c, 2);
  look.text_colour = c < -0.05f ? palette.danger : palette.text;
  return look;
}

void paint_phase_correlation_bar(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                                 const ImRect& rect, float correlation) {
  const PhaseBarLook look = phase_bar_look(palette, correlation);
  const float x0 = rect.Min.x;
  const float x1 = rect.Max.x;
  const float cy = rect.GetCenter().y;
  painter.rect_filled(rect.Min, rect.Max, palette.sunken_bg, 4.0f);
  // 41 points on the left hold the caption and 45 on the right the value; h is half the track, at
  // least 10, and m is its centre. Worked: width 286 gives h = 100 and m = x0 + 141, the track
  // ends at x0 + 241, and a reading of -0.5 fills from m − 50 to m.
  const float h = std::max(x1 - x0 - 86.0f, 20.0f) * 0.5f;
  const float m = x0 + 41.0f + h;
  painter.rect_filled(ImVec2(x0 + 41.0f, cy - 3.5f), ImVec2(x1 - 45.0f, cy + 3.5f), palette.bg,
                      2.0f);
  if (look.filled) {
    const float end = m + h * look.value;
    // min and max order the ends, so a negative reading fills leftward from the centre.
    painter.rect_filled(ImVec2(std::min(m, end), cy - 3.5f), ImVec2(std::max(m, end), cy + 3.5f),
                        look.fill, 2.0f);
  }
  painter.line(ImVec2(m, cy - 5.5f), ImVec2(m, cy + 5.5f), palette.border_strong, 1.0f);
  const ImVec2 caption = painter.text_size(toolkit::FontFamily::Monospace, 8.5f, "PHASE");
  painter.text(toolkit::FontFamily::Monospace, 8.5f, ImVec2(x0 + 5.0f, cy - caption.y * 0.5f),
               palette.text_muted, "PHASE");
  const ImVec2 value = painter.text_size(toolkit::FontFamily::Monospace, 9.5f, look.text);
  painter.text(toolkit::FontFamily::Monospace, 9.5f,
               ImVec2(x1 - 5.0f - value.x, cy - value.y * 0.5f), look.text_colour, look.text);
  painter.rect(rect.Min, rect.Max, palette.border, 4.0f, 1.0f);
}

void show_phase_correlation_bar(const toolkit::ThemePalette& palette, float correlation) {
  const ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 1.0f), kPhaseBarHeight);
  const auto item = widgets::take_widget_item(size, "phase_bar");
  if (!item) {
    return;
  }
  const toolkit::PointerResponse r = toolkit::pointer_response(item->id, item->rect);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  paint_phase_correlation_bar(painter, palette, item->rect, correlation);
  toolkit::record_widget_rect(std::string(kStereoFieldTitle) + "/phase", item->rect);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // The tooltip needs all three: the item hovered, ImGui's hovered id being this item, and that
  // hover lasting past the toolkit's tooltip delay.
  if (r.hovered && g.HoveredId == item->id && g.HoveredIdTimer >= toolkit::kTooltipDelaySeconds) {
    const std::string text = std::string(kPhaseHoverLine1) + "\n" + std::string(kPhaseHoverLine2);
    ImGui::SetTooltip("%s", text.c_str());
  }
}

// ---- the tab ----------------------------------------------------------------------

namespace {

using toolkit::vertical_space;

/// What every card of one frame works with.
struct MasterTab {
  // References only: a MasterTab lives for one call of show_master_bus_tab, and changed and
  // pending belong to the caller, who reads them after the tab is drawn.
  const toolkit::ThemePalette& palette;
  toolkit::Language language;
  dsp::MasterBusConfig& master;
  std::uint32_t sample_rate;
  const AnalyserSnapshot& readings;
  bool& changed;
  FxPanelAction& pending;

  // Read at call time, so it follows the current indentation inside a card; never below 1.
  float width() const { return std::max(ImGui::GetContentRegionAvail().x, 1.0f); }

  /// Writes a switch the header returned; the knob colours then follow the
  /// effect's on state after it, in this same frame.
  KnobColours apply(std::optional<bool> flipped, bool& enabled) {
    // An empty optional means the header left the switch alone, and nothing is marked changed.
    if (flipped) {
      enabled = *flipped;
      changed = true;
    }
    return knob_colours(palette, enabled);
  }
};

// The stereo field card has no switch or expanded flag, so it is drawn in full every frame; its
// header writes the mono monitor flag directly.
void stereo_field_card(MasterTab& t) {
  show_stereo_field_header(t.palette, t.language, t.pending, t.master.mono_monitor, t.changed);
  vertical_space(5.0f);
  // The row is as high as the scope: it must not take the rest of the
  // scroll view, or the chain cards would start a whole view further down.
  show_stereo_field_row(t.palette, t.language, stereo_field_sizes(t.width()), t.readings);
  vertical_space(5.0f);
  show_phase_correlation_bar(t.palette, t.readings.correlation());
}

void limiter_card(MasterTab& t, bool& open) {
  dsp::TruePeakLimiterConfig& lim = t.master.limiter;
  const auto flipped =
      show_limiter_slot_header(t.palette, t.language, lim.enabled, open,
                               limiter_summary(lim, t.language), lim, t.changed, t.pending);
  const KnobColours c = t.apply(flipped, lim.enabled);
  if (!open) {
    return;
  }
  vertical_space(5.0f);
  // While the limiter is off the meter is given 0 dB, so the engine's reading is shown only while
  // the limiter is on.
  gain_reduction_meter(t.palette, lim.enabled ? t.readings.limiter_gr_db() : 0.0f, t.width());
  vertical_space(7.0f);
  show_limiter_knobs(t.palette, t.changed, toolkit::equal_columns(kLimiterKnobs),
                     lim.input_drive_db, lim.ceiling_dbtp, lim.release_ms, c.primary, c.secondary);
}

void master_eq_card(MasterTab& t, bool& open) {
  dsp::ParametricEqConfig& eq = t.master.eq;
  const auto flipped =
      show_master_eq_slot_header(t.palette, t.language, eq.enabled, open,
                                 eq_summary(eq, t.language), eq, t.changed, t.pending);
  // Only the write of a flip is needed here; the knob colours are taken after the graph.
  t.apply(flipped, eq.enabled);
  if (!open) {
    return;
  }
  vertical_space(5.0f);
  // The graph is 124 points high and drawn over the frame's spectrum; true means a drag wrote the
  // EQ, which counts as a change.
  if (eq_response_graph(t.palette, eq, t.sample_rate, t.readings.spectrum_db, t.width(), 124.0f)) {
    t.changed = true;
  }
  vertical_space(6.0f);
  // A band dragged on the graph switches the EQ on: the knobs follow it in
  // this same frame.
  const KnobColours c = knob_colours(t.palette, eq.enabled);
  show_master_eq_knobs(t.palette, t.changed, toolkit::equal_columns(kMasterEqKnobs),
                       eq.high_pass_hz, eq.low_gain_db, eq.mid_gain_db, eq.high_gain_db,
                       eq.low_pass_hz, c.primary, c.secondary);
}

void master_comp_card(MasterTab& t, bool& open) {
  dsp::CompressorConfig& comp = t.master.compressor;
  const auto flipped = show_master_comp_slot_header(t.palette, t.language, comp.enabled, open,
                                                    compressor_summary(comp, t.language), comp,
                                                    t.changed, t.pending);
  const KnobColours c = t.apply(flipped, comp.enabled);
  if (!open) {
    return;
  }
  vertical_space(5.0f);
  // As on the limiter, the master compressor's reduction reading is shown only while it is on, and
  // 0 dB otherwise.
  gain_reduction_meter(t.palette, comp.enabled ? t.readings.master_comp_gr_db() : 0.0f, t.width());
  vertical_space(7.0f);
  show_master_comp_knobs(t.palette, t.changed, toolkit::equal_columns(kMasterCompKnobs),
                         comp.threshold_db, comp.ratio, comp.attack_ms, comp.makeup_gain_db,
                         c.primary, c.secondary);
}

}  // namespace

void show_master_bus_tab(const toolkit::ThemePalette& palette, toolkit::Language language,
                         dsp::MasterBusConfig& master, std::uint32_t sample_rate,
                         bool& limiter_expanded, bool& master_eq_expanded,
                         bool& master_comp_expanded, const AnalyserSnapshot& readings,
                         bool& changed, FxPanelAction& pending) {
  // t holds references into the caller's state and is used only by the lambdas below, within this
  // call.
  MasterTab t{palette, language, master, sample_rate, readings, changed, pending};
  show_master_bus_presets(palette, language, master, changed, limiter_expanded);
  vertical_space(6.0f);
  // Each card goes through rack_card with its position 0 to 3; the gap after the stereo field is
  // 12 points, the others 6.
  rack_card(palette, 0, [&] { stereo_field_card(t); });
  vertical_space(12.0f);
  rack_card(palette, 1, [&] { limiter_card(t, limiter_expanded); });
  vertical_space(6.0f);
  rack_card(palette, 2, [&] { master_eq_card(t, master_eq_expanded); });
  vertical_space(6.0f);
  rack_card(palette, 3, [&] { master_comp_card(t, master_comp_expanded); });
  vertical_space(6.0f);
  show_add_plugin_row(palette, language, false, 0, pending);
}

}  // namespace vorlane::ui::fx
