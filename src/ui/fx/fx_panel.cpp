/*
 * Draws the effects side panel each frame: a framed bar of two tabs, then a child scroll area
 * holding either the master chain or the shown track's rack. show_track_fx_panel first places the
 * tabs, putting their rects and hover into an FxTabRow and any click into master_tab. It then runs
 * fx_panel_frame and show_fx_panel, where the shown tab's cards edit the settings in place, set a
 * shared changed flag and may fill one pending request. Only after the scroll area closes are the
 * tabs painted, with labels and dots rebuilt from the edited settings, so placing must come before
 * painting within one window.
 */
#include "ui/fx/fx_panel.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "ui/fx/effect_presets.hpp"
#include "ui/fx/fx_summaries.hpp"
#include "ui/fx/master_bus_tab.hpp"
#include "ui/fx/master_meters.hpp"
#include "ui/fx/shown_track.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/fx/track_editors.hpp"
#include "ui/fx/track_rack.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::fx {

namespace {

constexpr float kTabLabelSize = 11.2f;
constexpr float kTabSpacing = 2.0f;
/// The scroll area's id: one for both tabs and every track, so its scroll
/// position stays when the user switches either.
constexpr const char* kScrollId = "fx_panel_scroll";

// The member pointer serves as the predicate through std::invoke, reading each slot's enabled
// flag; an empty slot list gives false.
bool any_slot_enabled(const std::vector<dsp::AuPluginSlot>& slots) {
  return std::ranges::any_of(slots, &dsp::AuPluginSlot::enabled);
}

// The count covers every slot, on or off: two slots give "Track FX (2 AU)", none gives the bare
// name.
std::string tab_label(std::string_view name, std::size_t slots) {
  return slots > 0 ? fmt::format("{} ({} AU)", name, slots) : std::string(name);
}

}  // namespace

bool track_fx_active(const dsp::TrackFxConfig& fx) noexcept {
  return fx.noise_reduction.enabled || fx.gate.enabled || fx.eq.enabled || fx.deesser.enabled ||
         fx.compressor.enabled || fx.delay.enabled || fx.reverb.enabled ||
         any_slot_enabled(fx.au_plugins);
}

bool master_fx_active(const dsp::MasterBusConfig& master) noexcept {
  return master.eq.enabled || master.compressor.enabled || master.limiter.enabled ||
         any_slot_enabled(master.au_plugins);
}

FxPanelTabs fx_panel_tabs(const model::Track* track, const dsp::MasterBusConfig& master) {
  FxPanelTabs tabs;
  // With no shown track the label carries no count and the dot stays off, while the master tab is
  // still worked out from its own settings.
  tabs.track_label = tab_label("Track FX", track != nullptr ? track->fx.au_plugins.size() : 0);
  tabs.master_label = tab_label("Master Bus", master.au_plugins.size());
  tabs.track_active = track != nullptr && track_fx_active(track->fx);
  tabs.master_active = master_fx_active(master);
  return tabs;
}

float fx_tab_width(float available) noexcept {
  // Worked: 300 points available gives (300 − 4) / 2 = 148 per tab; 100 gives 48, raised to 80, so
  // below 164 points the two tabs together are wider than the space.
  return std::max((available - 4.0f) / 2.0f, 80.0f);
}

void paint_fx_panel_tab(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                        const ImRect& rect, std::string_view label, bool selected, bool hovered,
                        bool active) {
  // The selected tab gets the surface fill and a strong border, a hovered one only the hover fill,
  // and any other no background, so the bar's sunken fill shows through.
  if (selected) {
    painter.rect_filled(rect.Min, rect.Max, palette.surface, 4.0f);
    painter.rect(rect.Min, rect.Max, palette.border_strong, 4.0f, 1.0f);
  } else if (hovered) {
    painter.rect_filled(rect.Min, rect.Max, palette.hover_bg, 4.0f);
  }
  widgets::draw_centred_text(painter, toolkit::FontFamily::Proportional, kTabLabelSize,
                             rect.GetCenter(), selected ? palette.text : palette.text_dim, label);
  if (active) {
    // The dot sits 9 points in from the right edge, on the centre line, whether or not the tab is
    // selected.
    painter.circle_filled(ImVec2(rect.Max.x - 9.0f, rect.GetCenter().y), 2.8f, palette.accent);
  }
}

FxTabRow show_fx_panel_tabs(float tab_width, bool& master_tab) {
  FxTabRow out;
  toolkit::HorizontalRow row(kFxTabHeight, kTabSpacing);
  for (std::size_t i = 0; i < 2; ++i) {
    // Index 0 is Track FX and 1 Master Bus. The rect comes from the row before the item is taken,
    // so both rects are set even when no item is granted; such a tab then stays unhovered and
    // takes no click.
    out.rects[i] = row.next(ImVec2(tab_width, kFxTabHeight));
    const auto item = widgets::take_widget_item(ImVec2(tab_width, kFxTabHeight), "fx_tab");
    if (!item) {
      continue;
    }
    const toolkit::PointerResponse r = toolkit::pointer_response(item->id, item->rect);
    out.hovered[i] = r.hovered;
    widgets::record_widget("fx_tab", i == 0 ? "Track FX" : "Master Bus", item->rect);
    if (r.clicked) {
      master_tab = i == 1;
    }
  }
  return out;
}

void paint_fx_panel_tabs(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                         const FxTabRow& row, const FxPanelTabs& tabs, bool master_tab) {
  paint_fx_panel_tab(painter, palette, row.rects[0], tabs.track_label, !master_tab, row.hovered[0],
                     tabs.track_active);
  paint_fx_panel_tab(painter, palette, row.rects[1], tabs.master_label, master_tab, row.hovered[1],
                     tabs.master_active);
}

void show_fx_panel(model::Timeline& project, const toolkit::ThemePalette& palette,
                   toolkit::Language language, model::Track* track,
                   dsp::SpectrogramSettings& spectrogram, bool master_tab,
                   FxPanelSections& sections, const AnalyserSnapshot& readings,
                   FxPanelAction& pending) {
  bool changed = false;
  if (master_tab) {
    // The expanded flags go by reference, so a card opened or closed here writes straight into the
    // App's shared FxPanelSections.
    show_master_bus_tab(palette, language, project.master_fx, project.sample_rate,
                        section_flag(sections, FxSection::Limiter),
                        section_flag(sections, FxSection::MasterEq),
                        section_flag(sections, FxSection::MasterComp), readings, changed, pending);
  } else {
    show_track_rack(palette, language, project, track, spectrogram, sections, readings, changed,
                    pending);
  }
  // One revision per frame however many edits: the engine rebuilds its
  // playback snapshot when the revision moves. No undo step is taken.
  if (changed) {
    project.mark_edited();
  }
}

void fx_panel_frame(model::Timeline& project, const toolkit::ThemePalette& palette,
                    toolkit::Language language, model::Track* track,
                    dsp::SpectrogramSettings& spectrogram, bool master_tab,
                    FxPanelSections& sections, const AnalyserSnapshot& readings,
                    FxPanelAction& pending) {
  toolkit::FrameScope frame(toolkit::FrameSpec{.margins = {0.0f, 6.0f, 0.0f, 6.0f}},
                            ImGui::GetContentRegionAvail().x);
  show_fx_panel(project, palette, language, track, spectrogram, master_tab, sections, readings,
                pending);
}

FxPanelAction show_track_fx_panel(model::Timeline& project, const toolkit::ThemePalette& palette,
                                  toolkit::Language language,
                                  std::optional<std::uint64_t> selected_track,
                                  dsp::SpectrogramSettings& spectrogram, bool& master_tab,
                                  FxPanelSections& sections, const AnalyserSnapshot& readings) {
  FxPanelAction pending;
  // The track may be null, which fx_panel_tabs shows as a plain Track FX tab with no dot.
  model::Track* track = shown_track(project, selected_track);
  FxTabRow tab_row;
  {
    // The bar's frame closes at the end of this block, so it wraps only the tabs; their width is
    // read inside it, after its 2-point margins.
    toolkit::FrameScope bar(toolkit::FrameSpec{.fill = palette.sunken_bg,
                                               .stroke_width = 1.0f,
                                               .stroke = palette.border,
                                               .rounding = 6.0f,
                                               .margins = {2.0f, 2.0f, 2.0f, 2.0f}},
                            ImGui::GetContentRegionAvail().x);
    tab_row = show_fx_panel_tabs(fx_tab_width(ImGui::GetContentRegionAvail().x), master_tab);
  }
  toolkit::vertical_space(6.0f);

  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  // Size 0, 0 takes the rest of the window. NoScrollWithMouse stops ImGui's own wheel scrolling,
  // so the step below is the only one and the wheel is not applied twice.
  ImGui::BeginChild(kScrollId, ImVec2(0.0f, 0.0f), false,
                    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
  // Our own wheel step, the same as every other scrolling view.
  const float wheel = ImGui::GetIO().MouseWheel;
  // ChildWindows lets the wheel scroll this area while the pointer is over a nested child too; a
  // positive (upward) wheel lowers the scroll position.
  if (wheel != 0.0f && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
    ImGui::SetScrollY(ImGui::GetScrollY() - wheel * toolkit::kWheelPointsPerNotch);
  }
  fx_panel_frame(project, palette, language, track, spectrogram, master_tab, sections, readings,
                 pending);
  ImGui::EndChild();
  ImGui::PopStyleColor();

  // Labels and dots as the settings stand after this frame's edits.
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  // After EndChild the current window is the panel again, so the tabs are painted on its draw
  // list, over the bar frame drawn earlier.
  paint_fx_panel_tabs(painter, palette, tab_row, fx_panel_tabs(track, project.master_fx),
                      master_tab);
  return pending;
}

std::vector<toolkit::LocalText> fx_panel_texts() {
  return {kOffText,
          kProfiledText,
          kDefaultLabel,
          kNoTrackTitle,
          kNoTrackHint,
          kNoiseProfileHint,
          kAddPluginLabel,
          kCaptureProfileLabel,
          kApplyNoiseReductionLabel,
          kTrackBypassLabel,
          kMasterBypassLabel,
          kVocalChainLabel,
          kCollapsedArrow,
          kResetMetersLabel,
          kMonoOnLabel,
          kMonoOnHover,
          kLatencyHover,
          kPhaseCorrelationHover,
          kPhaseCorrelationHover2};
}

}  // namespace vorlane::ui::fx
