/*
 * Holds the effect preset tables, the functions that write them into track and master configs, and
 * the ImGui rows of chips that trigger them. Every chip goes through preset_chip, which places it
 * in a HorizontalRow, draws a chip_button and records the control under its card name. A click
 * makes the row function copy fixed records over the live config and raise `changed`. The apply_*
 * functions are plain data writes with no drawing, called from the header rows when their chips
 * are clicked. In the header rows, the colour bar comes first, then chips placed from the right,
 * then the name in what is left.
 */
#include "ui/fx/effect_presets.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "ui/fx/slot_headers.hpp"
#include "ui/fx/track_editors.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/track_colour.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::fx {

// The first field of each record is `enabled`, written as true, so choosing a preset also switches
// the EQ on. The table order is the chip order.
const std::array<EqPreset, 3> kEqPresets{{
    {"Voice", {true, 85.0f, 150.0f, -2.0f, 3200.0f, 3.5f, 1.2f, 9000.0f, 2.0f, 18500.0f}},
    {"Warm", {true, 30.0f, 110.0f, 4.5f, 450.0f, -2.0f, 1.0f, 8000.0f, 1.0f, 20000.0f}},
    {"Air", {true, 60.0f, 120.0f, 0.0f, 2400.0f, 1.5f, 1.0f, 10500.0f, 4.5f, 20000.0f}},
}};

const std::array<CompressorPreset, 2> kCompressorPresets{{
    {"Podcast", {true, -22.0f, 4.0f, 8.0f, 110.0f, 6.0f, 4.0f}},
    {"Limiter", {true, -10.0f, 12.0f, 1.5f, 60.0f, 2.0f, 3.0f}},
}};

const std::array<ReverbPreset, 3> kReverbPresets{{
    {"Room", {true, 0.42f, 0.55f, 22.0f, 0.75f, 0.16f}},
    {"Plate", {true, 0.68f, 0.30f, 16.0f, 0.95f, 0.24f}},
    {"Hall", {true, 0.84f, 0.52f, 32.0f, 1.0f, 0.30f}},
}};

// Only gate, EQ, de-esser and compressor are given. Noise reduction, delay, reverb and plug-in
// slots are not part of the chain.
const VocalChain kVocalChain{
    .gate = {true, -42.0f, -36.0f, 4.0f, 95.0f, 160.0f},
    .eq = {true, 85.0f, 150.0f, -1.5f, 3200.0f, 3.0f, 1.2f, 9500.0f, 1.5f, 18500.0f},
    .deesser = {true, 6500.0f, -24.0f, 8.0f},
    .compressor = {true, -21.0f, 3.5f, 8.0f, 110.0f, 6.0f, 3.5f},
};

// Each entry writes three master records whole. The table order is the order in which the chips
// are placed from the right.
const std::array<MasterPreset, 2> kMasterPresets{{
    {"Podcast",
     {true, 65.0f, 120.0f, 0.0f, 3000.0f, 1.5f, 1.0f, 10000.0f, 0.5f, 19000.0f},
     {true, -18.0f, 2.5f, 12.0f, 120.0f, 6.0f, 2.0f},
     {true, 1.5f, -1.0f, 70.0f, true}},
    {"Stream",
     {true, 30.0f, 90.0f, 0.5f, 2500.0f, 0.5f, 0.9f, 11000.0f, 1.0f, 20000.0f},
     {true, -14.0f, 2.0f, 25.0f, 140.0f, 6.0f, 1.5f},
     {true, 2.0f, -1.0f, 80.0f, true}},
}};

// Each label holds one text per language, and toolkit::tr picks the one for the current language
// when the row is drawn.
const toolkit::LocalText kTrackBypassLabel{"Tắt FX", "Bypass", "全オフ", "全关", "전체 끔"};
const toolkit::LocalText kMasterBypassLabel{"Tắt hết", "Bypass", "全オフ", "全关", "전체 끔"};
const toolkit::LocalText kVocalChainLabel{"Vocal 1-click", "Vocal Chain", "ボーカル", "一键人声",
                                          "보컬 프리셋"};

namespace {

// The Bypass values of the records without a reset of their own (the
// others are the "Flat" and "Default" resets), switched off.
const dsp::NoiseReductionConfig kBypassNoiseReduction{false, 12.0f, 2.0f, 2};
const dsp::DelayConfig kBypassDelay{false, 320.0f, 0.35f, 0.22f, true, 6500.0f};
const dsp::ReverbConfig kBypassReverb{false, 0.58f, 0.45f, 18.0f, 0.85f, 0.22f};

template <typename Record>
void reset_off(Record& record, void (*reset)(Record&) noexcept) {
  record.enabled = false;
  reset(record);
}

void switch_off(std::vector<dsp::AuPluginSlot>& slots) {
  // Slots keep their place and saved state; only their `enabled` flag is cleared.
  for (dsp::AuPluginSlot& slot : slots) {
    slot.enabled = false;
  }
}

/// One chip of a preset row: emphasised, never selected. True when clicked;
/// recorded as "<card>/<label>".
bool preset_chip(toolkit::HorizontalRow& row, const toolkit::ThemePalette& palette,
                 std::string_view card, std::string_view label, bool from_right) {
  // The chip's size comes from its label, so the row can place it before it is drawn, either from
  // the left or from the right edge.
  const ImVec2 size = widgets::chip_button_size(label);
  if (from_right) {
    row.next_from_right(size);
  } else {
    row.next(size);
  }
  const bool clicked = widgets::chip_button(palette, label, false, true);
  // Recorded after drawing, with the card name and the label as shown, so translated labels are
  // recorded in the current language.
  record_card_control(card, label);
  return clicked;
}

template <typename Preset, typename Record, std::size_t N, typename Member>
void preset_row(const toolkit::ThemePalette& palette, std::string_view card,
                const std::array<Preset, N>& presets, Member member, Record& record,
                bool& changed) {
  toolkit::HorizontalRow row;
  // Uses one chip per preset in table order. A click assigns the whole record through the member
  // pointer (for example &EqPreset::eq), overwriting every field, including `enabled`.
  for (const Preset& p : presets) {
    if (preset_chip(row, palette, card, p.name, false)) {
      record = p.*member;
      changed = true;
    }
  }
}

/// The 3.5 x 18 colour bar at the start of a caption row.
void colour_bar(toolkit::HorizontalRow& row, toolkit::Color32 colour) {
  // The rect comes from the row, and Dummy reserves it in ImGui's layout so the cursor moves past
  // it. The bar is then painted with 2 px rounding.
  const ImRect r = row.next(ImVec2(3.5f, 18.0f));
  ImGui::Dummy(r.GetSize());
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  painter.rect_filled(r.Min, r.Max, colour, 2.0f);
}

constexpr float kNameSize = 13.0f;
constexpr float kButtonGap = 4.0f;

}  // namespace

void apply_track_bypass(dsp::TrackFxConfig& fx) {
  switch_off(fx.au_plugins);
  // Noise reduction, delay and reverb have no reset function, so their bypass records are copied
  // whole. The other four go through reset_off.
  fx.noise_reduction = kBypassNoiseReduction;
  reset_off(fx.gate, write_default_gate);
  reset_off(fx.eq, write_flat_eq);
  reset_off(fx.deesser, write_default_deesser);
  reset_off(fx.compressor, write_default_compressor);
  fx.delay = kBypassDelay;
  fx.reverb = kBypassReverb;
}

void apply_vocal_chain(dsp::TrackFxConfig& fx) {
  // Each record is assigned whole from the table, which leaves it switched on. The other effects
  // and the slots keep their current values.
  fx.gate = kVocalChain.gate;
  fx.eq = kVocalChain.eq;
  fx.deesser = kVocalChain.deesser;
  fx.compressor = kVocalChain.compressor;
}

void apply_master_bypass(dsp::MasterBusConfig& master) {
  switch_off(master.au_plugins);
  // Only the limiter, EQ, compressor and plug-in slots are touched; every other master field is
  // left as it was.
  reset_off(master.limiter, write_default_limiter);
  reset_off(master.eq, write_flat_eq);
  reset_off(master.compressor, write_default_compressor);
}

void apply_master_preset(dsp::MasterBusConfig& master, const MasterPreset& preset) {
  // Copies the three records whole, each switched on as the table holds it.
  master.eq = preset.eq;
  master.compressor = preset.compressor;
  master.limiter = preset.limiter;
}

void show_eq_presets(const toolkit::ThemePalette& palette, toolkit::Language,
                     dsp::ParametricEqConfig& eq, bool& changed) {
  // The card's slot header title becomes the record name for the chips, so a click is recorded
  // under that title and the preset's name.
  preset_row(palette, slot_header(FxSection::Eq).title, kEqPresets, &EqPreset::eq, eq, changed);
}

void show_compressor_presets(const toolkit::ThemePalette& palette, toolkit::Language,
                             dsp::CompressorConfig& compressor, bool& changed) {
  preset_row(palette, slot_header(FxSection::Compressor).title, kCompressorPresets,
             &CompressorPreset::compressor, compressor, changed);
}

void show_reverb_presets(const toolkit::ThemePalette& palette, toolkit::Language,
                         dsp::ReverbConfig& reverb, bool& changed) {
  preset_row(palette, slot_header(FxSection::Reverb).title, kReverbPresets, &ReverbPreset::reverb,
             reverb, changed);
}

float rack_name_width(float available) noexcept {
  // Leaves 142 px of the row for the rest of the header, with a floor of 50 px. Available 400
  // gives 258, and available 150 gives 50.
  return std::max(available - 142.0f, 50.0f);
}

void show_rack_track_name(const toolkit::ThemePalette& palette, std::string_view name,
                          float width) {
  // Cuts the name by measuring candidate texts in the proportional font at the name size.
  const std::string shown = toolkit::truncate_to_width(name, width, [](std::string_view t) {
    return toolkit::measure_text(toolkit::FontFamily::Proportional, kNameSize, t).x;
  });
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // The Dummy makes an 18 px-high item, so IsItemHovered just after it tests the name's own area.
  ImGui::Dummy(ImVec2(width, 18.0f));
  const bool hovered = ImGui::IsItemHovered();
  const toolkit::LabelStyle style{kNameSize, palette.text};
  const ImVec2 size = toolkit::label_size(style, shown);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  dl.PushClipRect(start, ImVec2(start.x + width, start.y + 18.0f), true);
  // Centres the label vertically in the 18 px row: a 15 px-high label starts 1.5 px down. The clip
  // rect keeps any overhang inside `width`.
  toolkit::add_label_text(dl, ImVec2(start.x, start.y + (18.0f - size.y) * 0.5f), style, shown);
  dl.PopClipRect();
  record_card_control("rack", "name");
  if (hovered) {
    // A track name is outside text: never a format string.
    ImGui::SetTooltip("%s", std::string(name).c_str());
  }
}

void show_track_rack_header(const toolkit::ThemePalette& palette, toolkit::Language language,
                            std::string_view track_name, model::Rgb track_colour,
                            dsp::TrackFxConfig& fx, bool& changed, bool& eq_expanded,
                            bool& compressor_expanded, bool& gate_deesser_expanded) {
  // Read before anything is placed, so the name width depends only on the full row and not on the
  // chip widths.
  const float available = ImGui::GetContentRegionAvail().x;
  toolkit::HorizontalRow row(18.0f, kButtonGap);
  colour_bar(row, widgets::opaque_colour(widgets::track_colour_drawn(track_colour, palette.dark)));
  record_card_control("rack", "colour");
  // Bypass is placed from the right first, then Vocal Chain. Both are placed before the name takes
  // its slot.
  if (preset_chip(row, palette, "rack", toolkit::tr(language, kTrackBypassLabel), true)) {
    apply_track_bypass(fx);
    changed = true;
  }
  if (preset_chip(row, palette, "rack", toolkit::tr(language, kVocalChainLabel), true)) {
    apply_vocal_chain(fx);
    // Opens the three cards whose settings the chain just wrote, so the new values are in view.
    eq_expanded = true;
    compressor_expanded = true;
    gate_deesser_expanded = true;
    changed = true;
  }
  const float width = rack_name_width(available);
  row.next(ImVec2(width, 18.0f));
  show_rack_track_name(palette, track_name, width);
}

void show_master_bus_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                             dsp::MasterBusConfig& master, bool& changed, bool& limiter_expanded) {
  // Bypass is placed from the right first, then the presets in table order. Each preset chip also
  // opens the limiter card.
  toolkit::HorizontalRow row(18.0f, kButtonGap);
  colour_bar(row, palette.accent);
  if (preset_chip(row, palette, "Master Bus", toolkit::tr(language, kMasterBypassLabel), true)) {
    apply_master_bypass(master);
    changed = true;
  }
  for (std::size_t i = 0; i < kMasterPresets.size(); ++i) {
    if (preset_chip(row, palette, "Master Bus", kMasterPresets[i].name, true)) {
      apply_master_preset(master, kMasterPresets[i]);
      limiter_expanded = true;
      changed = true;
    }
  }
  const toolkit::LabelStyle style{kNameSize, palette.text};
  // The caption is placed after every chip, so row.remaining() already excludes them. Capping the
  // width there stops the caption from running into the chips.
  const ImVec2 size = toolkit::label_size(style, "Master Bus");
  row.next(ImVec2(std::min(size.x, row.remaining()), size.y));
  toolkit::label("Master Bus", style);
}

}  // namespace vorlane::ui::fx
