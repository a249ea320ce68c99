#include "ui/timeline/track_header.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ui/timeline/lane_layout.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/hover_text.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/knob.hpp"
#include "ui/widgets/shortcut_text.hpp"
#include "ui/widgets/value_slider.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::timeline {

using toolkit::Color32;
using widgets::IconKind;

namespace {

constexpr float kNameFieldWidth = 140.0f;
constexpr float kNameTextSize = 13.0f;
constexpr float kRowButton = 18.0f;
constexpr float kToggleGap = 4.0f;
constexpr float kViewButtonW = 20.0f;
constexpr float kViewButtonH = 17.0f;
constexpr float kViewGroupMargin = 2.0f;
constexpr float kGainSliderWidth = 114.0f;
constexpr float kPanKnobSize = 26.0f;

// The right edge of the current window's content at the cursor's row.
float content_right() {
  return ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
}

// Lays out one item of `size` at `pos` and leaves the cursor after it.
void place_at(ImVec2 pos) {
  ImGui::SetCursorScreenPos(pos);
}

// Closes a row whose items were placed by hand: one row of `height`
// starting at `start`, so the next row follows below it.
void end_row(ImVec2 start, float height) {
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({1.0f, height});
}

// ---- one undo snapshot per gesture ----
//
// The controls edit the track in place while they are drawn, so the change
// is seen only after it happened. The gesture's snapshot must hold the value
// from before it: the old value is put back for the snapshot, then the new
// one again. A gesture is named by the GUI id of the control held: a drag
// or an editing of the name keeps its id active until release or blur; a
// click lands on the release frame, when the id was active the frame before.

ImGuiID gesture_key() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.ActiveId != 0 ? g.ActiveId : g.ActiveIdPreviousFrame;
}

// Forgets the gesture once its control is no longer held, so the next press
// on the same control is a gesture of its own.
void end_released_gesture(TimelineViewState& view) {
  if (view.header_gesture != 0 && view.header_gesture != ImGui::GetActiveID()) {
    view.header_gesture = 0;
  }
}

template <class T>
void snapshot_before_change(model::Timeline& project, std::size_t index, TimelineViewState& view,
                            T model::Track::*field, const T& before) {
  const ImGuiID key = gesture_key();
  if (key != 0 && key == view.header_gesture) {
    return;  // the gesture took its snapshot at its first change
  }
  model::Track& track = project.tracks[index];
  T after = std::move(track.*field);
  track.*field = before;
  model::push_undo_snapshot(project);
  track.*field = std::move(after);
  view.header_gesture = key;
}

bool any_effect_on(const model::TrackFxConfig& fx) noexcept {
  return fx.noise_reduction.enabled || fx.gate.enabled || fx.eq.enabled || fx.deesser.enabled ||
         fx.compressor.enabled || fx.delay.enabled || fx.reverb.enabled ||
         std::ranges::any_of(fx.au_plugins, &dsp::AuPluginSlot::enabled);
}

}  // namespace

std::vector<LocalText> track_header_texts() {
  return {kDeleteTrackHover,    kRecordArmHover,      kDspInspectorHover,
          kDspAuInspectorHover, kEnvelopeToggleHover, kEnvelopeToggleKeyframesHover};
}

float header_toggle_width(std::string_view label) noexcept {
  switch (toolkit::codepoint_count(label)) {
    case 0:
    case 1:
      return 21.0f;
    case 2:
      return 25.0f;
    case 3:
      return 29.0f;
    default:
      return 34.0f;
  }
}

HeaderToggleLook header_toggle_look(const toolkit::ThemePalette& pal, bool active,
                                    Color32 active_colour, bool hovered) noexcept {
  if (active) {
    // White on the colour, except on a near-white one (the selected track's
    // effects button takes the text colour, near-white in the dark theme).
    return {active_colour, toolkit::label_on(pal, active_colour), active_colour};
  }
  if (hovered) {
    return {pal.hover_bg, pal.text, pal.border_strong};
  }
  return {pal.surface, pal.text_dim, pal.border};
}

bool header_toggle_button(const toolkit::ThemePalette& pal, std::string_view label, bool active,
                          Color32 active_colour, std::string_view hover_text) {
  const ImVec2 size{header_toggle_width(label), kHeaderToggleHeight};
  const std::optional<widgets::WidgetItem> item = widgets::take_widget_item(size, "header_toggle");
  if (!item) {
    return false;
  }
  const toolkit::PointerResponse r = toolkit::pointer_response(item->id, item->rect);
  const HeaderToggleLook look = header_toggle_look(pal, active, active_colour, r.hovered);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  painter.rect_filled(item->rect.Min, item->rect.Max, look.fill, 4.0f);
  painter.rect(item->rect.Min, item->rect.Max, look.outline, 4.0f, 1.0f);
  widgets::draw_centred_text(painter, toolkit::FontFamily::Proportional, 9.5f,
                             item->rect.GetCenter(), look.text, label);
  if (r.hovered) {
    toolkit::show_hover_text(pal, item->id, true, widgets::platform_shortcut_text(hover_text));
  }
  widgets::record_widget("header_toggle", label, item->rect);
  return r.clicked;
}

std::string fx_button_label(const model::Track& track) {
  if (track.fx.au_plugins.empty()) {
    return "FX";
  }
  return fmt::format("FX·{}", track.fx.au_plugins.size());
}

FxButtonState fx_button_state(const model::Track& track, bool selected,
                              const toolkit::ThemePalette& pal) noexcept {
  if (any_effect_on(track.fx)) {
    return {true, pal.accent};
  }
  return {selected, pal.text};
}

std::string fx_hover_text(const model::Track& track, toolkit::Language language) {
  const auto& slots = track.fx.au_plugins;
  if (slots.empty()) {
    return std::string(tr(language, kDspInspectorHover));
  }
  std::string names;
  for (const dsp::AuPluginSlot& slot : slots) {
    if (!names.empty()) {
      names += ", ";
    }
    names += slot.name;
  }
  return fmt::format("{} ({}): {}", tr(language, kDspAuInspectorHover), slots.size(), names);
}

std::string_view envelope_hover_text(const model::Track& track, toolkit::Language language) {
  return tr(language,
            track.volume_automation.empty() ? kEnvelopeToggleHover : kEnvelopeToggleKeyframesHover);
}

std::string pan_text(float pan) {
  if (std::fabs(pan) < 0.03f) {
    return "C";
  }
  if (pan < 0.0f) {
    return fmt::format("L{:.0f}", -100.0f * pan);
  }
  return fmt::format("R{:.0f}", 100.0f * pan);
}

std::string gain_text(float gain_db) {
  // + 0.0f turns a negative zero into "+0.0".
  return fmt::format("{:+.1f}", gain_db + 0.0f);
}

// ---- the rows ----

void show_track_row_menu(model::Timeline& project, std::size_t index,
                         const toolkit::ThemePalette& pal, toolkit::Language language,
                         TimelineViewState& view, RowRequests& requests) {
  end_released_gesture(view);
  model::Track& track = project.tracks[index];
  const std::size_t track_count = project.tracks.size();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = content_right();

  // Name field, edited in place. One editing, from focus to blur, is one
  // undo step: without it an undo of an earlier edit would drop the text.
  ImFont* font = toolkit::font_for(toolkit::FontFamily::Proportional, kNameTextSize);
  ImGui::PushFont(font);
  ImGui::SetWindowFontScale(kNameTextSize / font->FontSize);
  ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imvec4(pal.text));
  ImGui::SetNextItemWidth(kNameFieldWidth);
  const std::string name_before = track.name;
  ImGui::InputText("##track_name", &track.name);
  if (ImGui::IsItemActivated()) {
    view.selected_track = track.id;
  }
  if (track.name != name_before) {
    snapshot_before_change(project, index, view, &model::Track::name, name_before);
    requests.changed = true;
  }
  toolkit::record_widget_rect("track_name", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
  const float row_h = std::max(ImGui::GetItemRectSize().y, kRowButton);
  ImGui::PopStyleColor();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();

  // Right to left: delete, move down, move up.
  const float y = start.y + 0.5f * (row_h - kRowButton);
  float x = right - kRowButton;
  place_at({x, y});
  if (widgets::icon_row_button(pal, IconKind::Cross, kRowButton, kRowButton, false, std::nullopt,
                               tr(language, kDeleteTrackHover))
          .clicked) {
    requests.delete_track = track.id;
  }
  if (index + 1 < track_count) {
    x -= kRowButton + 2.0f;
    place_at({x, y});
    if (widgets::icon_row_button(pal, IconKind::ChevronDown, kRowButton, kRowButton, false,
                                 std::nullopt, kMoveDownHover)
            .clicked) {
      requests.move_down = track.id;
    }
  }
  if (index > 0) {
    x -= kRowButton + 2.0f;
    place_at({x, y});
    if (widgets::icon_row_button(pal, IconKind::ChevronUp, kRowButton, kRowButton, false,
                                 std::nullopt, kMoveUpHover)
            .clicked) {
      requests.move_up = track.id;
    }
  }
  end_row(start, row_h);
}

void show_track_header(model::Timeline& project, std::size_t index,
                       const toolkit::ThemePalette& pal, toolkit::Language language,
                       TimelineViewState& view, RowRequests& requests, TimelineAction& action) {
  end_released_gesture(view);
  model::Track& track = project.tracks[index];
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = content_right();
  const bool selected = view.selected_track == track.id;
  const float group_h = kViewButtonH + 2.0f * kViewGroupMargin;
  const float y = start.y + 0.5f * (group_h - kHeaderToggleHeight);
  float x = start.x;
  const auto next = [&](std::string_view label) {
    place_at({x, y});
    x += header_toggle_width(label) + kToggleGap;
  };

  next("R");
  if (header_toggle_button(pal, "R", track.armed, pal.danger, tr(language, kRecordArmHover))) {
    requests.arm = track.id;
  }
  next("M");
  if (header_toggle_button(pal, "M", track.muted, pal.warning, kMuteHover)) {
    track.muted = !track.muted;
    snapshot_before_change(project, index, view, &model::Track::muted, !track.muted);
    requests.changed = true;
  }
  next("S");
  if (header_toggle_button(pal, "S", track.solo, pal.info, kSoloHover)) {
    track.solo = !track.solo;
    snapshot_before_change(project, index, view, &model::Track::solo, !track.solo);
    requests.changed = true;
  }
  const std::string fx_label = fx_button_label(track);
  const FxButtonState fx = fx_button_state(track, selected, pal);
  // The plug-in names are joined only for a rack that has plug-ins.
  const std::string fx_names_hover =
      track.fx.au_plugins.empty() ? std::string() : fx_hover_text(track, language);
  next(fx_label);
  if (header_toggle_button(pal, fx_label, fx.active, fx.colour,
                           track.fx.au_plugins.empty() ? tr(language, kDspInspectorHover)
                                                       : std::string_view(fx_names_hover))) {
    view.selected_track = track.id;
    action = {TimelineActionCode::SelectTrack, track.id};
  }
  next("ENV");
  if (header_toggle_button(pal, "ENV", track.show_automation, pal.accent,
                           envelope_hover_text(track, language))) {
    // A display switch: no revision change.
    track.show_automation = !track.show_automation;
    view.selected_track = track.id;
  }

  // View-mode group at the right end, its buttons from the right leftwards.
  const float group_w = 3.0f * kViewButtonW + 2.0f * 1.0f + 2.0f * kViewGroupMargin;
  const ImVec2 g_min{right - group_w, start.y};
  const ImVec2 g_max{right, start.y + group_h};
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  painter.rect_filled(g_min, g_max, pal.sunken_bg, 5.0f);
  painter.rect(g_min, g_max, pal.border, 5.0f, 1.0f);
  struct ViewButton {
    IconKind icon;
    std::string_view hover;
    model::TrackViewMode mode;
  };
  constexpr ViewButton kViewButtons[] = {
      {IconKind::SplitView, kSplitViewHover, model::TrackViewMode::Split},
      {IconKind::Spectrogram, kSpectrogramViewHover, model::TrackViewMode::Spectrogram},
      {IconKind::Waveform, kWaveformViewHover, model::TrackViewMode::Waveform},
  };
  float bx = g_max.x - kViewGroupMargin - kViewButtonW;
  for (const ViewButton& b : kViewButtons) {
    place_at({bx, g_min.y + kViewGroupMargin});
    if (widgets::icon_row_button(pal, b.icon, kViewButtonW, kViewButtonH, track.view_mode == b.mode,
                                 std::nullopt, b.hover)
            .clicked) {
      // A display switch: no revision change.
      track.view_mode = b.mode;
    }
    bx -= kViewButtonW + 1.0f;
  }
  end_row(start, group_h);
}

void show_track_gain_pan(model::Timeline& project, std::size_t index,
                         const toolkit::ThemePalette& pal, TimelineViewState& view,
                         RowRequests& requests) {
  end_released_gesture(view);
  model::Track& track = project.tracks[index];
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = content_right();
  const ImVec2 knob = widgets::knob_size(kPanKnobSize, false);
  const ImVec2 slider = widgets::value_slider_size(kGainSliderWidth, true);
  const float label_size = 8.5f;
  const ImVec2 label_extent =
      toolkit::measure_text(toolkit::FontFamily::Proportional, label_size, kGainLabel);
  const float left_h = 2.0f + slider.y + 2.0f + label_extent.y;
  const float row_h = std::max(left_h, knob.y);

  // Gain: slider with its label under it, centred on the group.
  const float top = start.y + 0.5f * (row_h - left_h);
  place_at({start.x, top + 2.0f});
  const model::Rgb c = track_colour_drawn(track.color, pal.dark);
  const float gain_before = track.gain_db;
  if (widgets::value_slider(pal, track.gain_db, -36.0f, 12.0f, 0.0f, Color32{c.r, c.g, c.b, 255},
                            kGainSliderWidth, gain_text(track.gain_db)) &&
      track.gain_db != gain_before) {
    snapshot_before_change(project, index, view, &model::Track::gain_db, gain_before);
    requests.changed = true;
  }
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  painter.text(toolkit::FontFamily::Proportional, label_size,
               {start.x + 0.5f * (slider.x - label_extent.x), top + 2.0f + slider.y + 2.0f},
               pal.text_muted, kGainLabel);

  // Pan: a bipolar knob at the right end, centred vertically.
  place_at({right - knob.x, start.y + 0.5f * (row_h - knob.y)});
  const std::string pan_value = pan_text(track.pan);
  widgets::KnobSpec spec{.value = track.pan,
                         .min = -1.0f,
                         .max = 1.0f,
                         .default_value = 0.0f,
                         .logarithmic = false,
                         .bipolar = true,
                         .colour = pal.text_dim,
                         .size = kPanKnobSize,
                         .caption = {},
                         .value_text = pan_value};
  const float pan_before = track.pan;
  if (widgets::knob(pal, spec) && track.pan != pan_before) {
    snapshot_before_change(project, index, view, &model::Track::pan, pan_before);
    requests.changed = true;
  }
  end_row(start, row_h);
}

}  // namespace vorlane::ui::timeline
