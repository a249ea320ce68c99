/*
 * Holds the table of every track-rack knob and the functions that draw the rack's effect editors
 * from it. Each show_*_knobs function looks up its entries with track_knob and hands references to
 * the live settings to show_knob_row. That function lays out one knob per column, formats each
 * value with knob_value_text and reports which knob moved. The gate and de-esser headers share
 * sub_header, and its reset chip rewrites the config through write_default_gate or
 * write_default_deesser. The noise-profile row edits no settings; it records a requested action in
 * pending for the caller to carry out.
 */
#include "ui/fx/track_editors.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "dsp/numeric.hpp"
#include "ui/fx/fx_summaries.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/knob.hpp"
#include "ui/widgets/toggle_switch.hpp"

namespace vorlane::ui::fx {

namespace {
using enum KnobText;
using enum KnobRole;
}  // namespace

// The defaults equal the gate's, de-esser's and compressor's "Default" values
// and, for the EQ, the "Flat" values.
const std::array<KnobRowSpec, kTrackKnobCount> kTrackKnobs{{
    {"HPF", "high_pass_hz", 20.0f, 500.0f, 20.0f, true, false, HighPass, 28.0f, Secondary},
    {"LOW", "low_gain_db", -18.0f, 18.0f, 0.0f, false, true, SignedDb1, 28.0f, Primary},
    {"MID", "mid_gain_db", -18.0f, 18.0f, 0.0f, false, true, SignedDb1, 28.0f, Primary},
    {"HIGH", "high_gain_db", -18.0f, 18.0f, 0.0f, false, true, SignedDb1, 28.0f, Primary},
    {"LPF", "low_pass_hz", 2000.0f, 20000.0f, 20000.0f, true, false, LowPass, 28.0f, Secondary},
    {"THRESH", "threshold_db", -60.0f, 0.0f, -18.0f, false, false, Db1, 32.0f, Primary},
    {"RATIO", "ratio", 1.0f, 20.0f, 4.0f, true, false, Ratio1, 32.0f, Primary},
    {"MAKEUP", "makeup_gain_db", -6.0f, 24.0f, 0.0f, false, true, SignedDb1, 32.0f, Primary},
    {"ATTACK", "attack_ms", 0.5f, 100.0f, 10.0f, true, false, Ms1, 28.0f, Secondary},
    {"RELEASE", "release_ms", 10.0f, 1000.0f, 120.0f, true, false, Ms0, 28.0f, Secondary},
    {"KNEE", "knee_db", 0.0f, 12.0f, 6.0f, false, false, Db1, 28.0f, Secondary},
    {"THRESH", "threshold_db", -70.0f, -10.0f, -42.0f, false, false, Db0, 30.0f, Primary},
    {"RANGE", "range_db", -80.0f, 0.0f, -36.0f, false, false, Db0, 30.0f, Primary},
    {"HOLD", "hold_ms", 5.0f, 500.0f, 90.0f, true, false, Ms0, 30.0f, Secondary},
    {"FREQ", "freq_hz", 3500.0f, 10000.0f, 6500.0f, true, false, Frequency, 30.0f, Primary},
    {"THRESH", "threshold_db", -48.0f, -6.0f, -24.0f, false, false, Db0, 30.0f, Primary},
    {"MAX GR", "max_reduction_db", 0.0f, 24.0f, 9.0f, false, false, CutDb0, 30.0f, Primary},
    {"REDUCE", "reduction_db", 0.0f, 48.0f, 12.0f, false, false, CutDb0, 30.0f, Primary},
    {"SENS", "sensitivity", 0.5f, 6.0f, 2.0f, false, false, Factor2, 30.0f, Primary},
    {"SMOOTH", "freq_smoothing_bins", 0.0f, 6.0f, 2.0f, false, false, Bins, 30.0f, Secondary},
    {"TIME", "delay_ms", 10.0f, 1500.0f, 320.0f, true, false, Ms0, 28.0f, Primary},
    {"FDBK", "feedback", 0.0f, 0.88f, 0.35f, false, false, Percent, 28.0f, Primary},
    {"TONE", "tone_hz", 800.0f, 18000.0f, 6500.0f, true, false, Frequency, 28.0f, Secondary},
    {"MIX", "mix", 0.0f, 1.0f, 0.22f, false, false, Percent, 28.0f, Primary},
    {"SIZE", "room_size", 0.1f, 0.96f, 0.58f, false, false, Percent, 26.0f, Primary},
    {"DAMP", "damping", 0.0f, 1.0f, 0.45f, false, false, Percent, 26.0f, Secondary},
    {"PRE-D", "pre_delay_ms", 0.0f, 80.0f, 18.0f, false, false, Ms0, 26.0f, Secondary},
    {"WIDTH", "width", 0.0f, 1.0f, 0.85f, false, false, Percent, 26.0f, Secondary},
    {"MIX", "mix", 0.0f, 1.0f, 0.22f, false, false, Percent, 26.0f, Primary},
}};
// track_knob indexes the table by the enum's value, so entry order must match TrackKnob. This
// check catches only a count mismatch, not two swapped entries. Each row holds caption, field,
// min, max, default, logarithmic, bipolar, text rule, size in points and role.
static_assert(kTrackKnobs.size() == static_cast<std::size_t>(TrackKnob::ReverbMix) + 1);

const KnobRowSpec& track_knob(TrackKnob knob) noexcept {
  // There is no bounds check, so knob must be one of TrackKnob's named values.
  return kTrackKnobs[static_cast<std::size_t>(knob)];
}

std::string knob_value_text(KnobText text, float value) {
  switch (text) {
    case HighPass:
      // HPF's table minimum is 20 Hz, so the bottom of the dial up to 21 Hz reads OFF. For
      // example, 20.5 reads OFF and 40 reads as a frequency.
      return value <= 21.0f ? "OFF" : format_frequency(value);
    case LowPass:
      // LPF's table maximum is 20000 Hz, so the top 100 Hz of its 2000..20000 range reads OFF.
      return value >= 19900.0f ? "OFF" : format_frequency(value);
    case Frequency:
      return format_frequency(value);
    case SignedDb1:
      return format_signed(value, 1) + "dB";
    case Db1:
      return format_fixed(value, 1) + "dB";
    case Dbtp1:
      return format_fixed(value, 1) + "dBTP";
    case Db0:
      return format_fixed(value, 0) + "dB";
    case CutDb0:
      // One format, not "-" + string: GCC 12's -Wrestrict misreads the
      // prepend in an optimised build.
      return fmt::format("-{}dB", format_fixed(value, 0));
    case Ratio1:
      return format_fixed(value, 1) + ":1";
    case Ms1:
      return format_fixed(value, 1) + "ms";
    case Ms0:
      return format_fixed(value, 0) + "ms";
    case Percent:
      // The 0..1 amount is scaled before formatting, so FDBK's default 0.35 reads "35%" and its
      // 0.88 top reads "88%".
      return format_fixed(value * 100.0f, 0) + "%";
    case Factor2:
      return format_fixed(value, 2) + "x";
    case Bins:
      // SMOOTH reaches here with the stored count (own_text), not the dragged float, so the text
      // follows what is stored.
      return fmt::format("{} bin", dsp::saturate_round<std::uint64_t>(value));
  }
  // Reached only for a value outside the enumerators, and then gives an empty string.
  return {};
}

int show_knob_row(const toolkit::ThemePalette& palette, bool& changed,
                  const toolkit::EqualColumns& columns, std::initializer_list<KnobSlot> slots,
                  toolkit::Color32 primary, toolkit::Color32 secondary) {
  // This is the row's top-left corner. Every knob is placed at this y, and the cursor returns here
  // once all knobs are drawn.
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float bottom = start.y;
  // Stays -1 until a knob reports a change. If more than one reports in a frame, the last one
  // drawn wins.
  int changed_at = -1;
  std::size_t i = 0;
  for (const KnobSlot& slot : slots) {
    const KnobRowSpec& k = slot.spec;
    // Formatted before the knob moves: a drag shows the previous frame's value.
    const std::string text = knob_value_text(k.text, slot.own_text ? slot.shown : slot.value);
    widgets::KnobSpec spec{.value = slot.value,
                           .min = k.min,
                           .max = k.max,
                           .default_value = k.default_value,
                           .logarithmic = k.logarithmic,
                           .bipolar = k.bipolar,
                           .colour = knob_role_colour(k.role, primary, secondary),
                           .size = k.size,
                           .caption = k.caption,
                           .value_text = text,
                           .max_width = columns.width};
    // The knob's footprint width for this size within the column width, used to centre it. A width
    // of 40 in a column centred at x = 200 starts at x = 180.
    const float w = widgets::knob_size(k.size, true, columns.width).x;
    ImGui::SetCursorScreenPos(ImVec2(columns.column_centre(i) - w * 0.5f, start.y));
    // The slot index gives each knob its own ImGui ID scope, so widgets inside different knobs of
    // one row do not collide.
    ImGui::PushID(static_cast<int>(i));
    if (widgets::knob(palette, spec)) {
      changed = true;
      changed_at = static_cast<int>(i);
    }
    ImGui::PopID();
    // Tracks the lowest item edge, because knobs of different sizes end at different heights.
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    ++i;
  }
  // Each knob moved the cursor itself. Going back to the start and placing one Dummy as wide as
  // all the columns and as tall as the tallest knob is what leaves the cursor below the row.
  ImGui::SetCursorScreenPos(start);
  // The width runs from the row start to the left edge of a column past the last one, less one
  // spacing, which is the right edge of the last column. It is floored at zero.
  ImGui::Dummy(
      ImVec2(std::max(columns.column_left(columns.count) - columns.spacing - start.x, 0.0f),
             bottom - start.y));
  return changed_at;
}

// One string per supported language. toolkit::tr picks one at draw time.
const toolkit::LocalText kCaptureProfileLabel{
    "1. Lấy mẫu Noise Profile", "1. Capture Noise Profile", "1. ノイズプロファイル取得",
    "1. 采集噪声样本", "1. 노이즈 프로필 캡처"};
const toolkit::LocalText kApplyNoiseReductionLabel{"Áp dụng", "Apply", "適用", "应用", "적용"};

void write_default_gate(dsp::NoiseGateConfig& gate) noexcept {
  // The whole config is rebuilt, so any field not named takes the struct's own initialiser while
  // enabled is carried over. attack_ms and release_ms have no entry in kTrackKnobs, so they are
  // set here but have no knob in the gate row.
  gate = dsp::NoiseGateConfig{.enabled = gate.enabled,
                              .threshold_db = -42.0f,
                              .range_db = -36.0f,
                              .attack_ms = 4.0f,
                              .hold_ms = 90.0f,
                              .release_ms = 160.0f};
}

void write_default_deesser(dsp::DeEsserConfig& deesser) noexcept {
  // Follows the gate's pattern. The three values equal the FREQ, THRESH and MAX GR table defaults.
  deesser = dsp::DeEsserConfig{.enabled = deesser.enabled,
                               .freq_hz = 6500.0f,
                               .threshold_db = -24.0f,
                               .max_reduction_db = 9.0f};
}

namespace {

/// A sub-header row: switch, title, and the reset chip at the right edge.
/// Gives true when the reset chip was clicked.
bool sub_header(const toolkit::ThemePalette& palette, bool& changed, bool& enabled, bool on_copy,
                std::string_view title, std::string_view default_text) {
  // Order matters here. The switch takes the left slot, and the reset chip is placed from the
  // right before the title, so the title gets only the width left between them and is clipped to
  // row.remaining().
  toolkit::HorizontalRow row;
  row.next(ImVec2(widgets::kToggleWidth, widgets::kToggleHeight));
  if (widgets::toggle_switch(palette, enabled, palette.accent).changed) {
    changed = true;
  }
  record_card_control(title, "switch");
  row.next_from_right(widgets::chip_button_size(default_text));
  // on_copy is the on state copied before the row. It drives both the chip's last argument and the
  // title colour, so a toggle made this frame changes the row's look only from the next frame.
  const bool reset = widgets::chip_button(palette, default_text, false, on_copy);
  record_card_control(title, "Default");
  const toolkit::LabelStyle style{11.5f, on_copy ? palette.text : palette.text_muted};
  const ImVec2 size = toolkit::label_size(style, title);
  row.next(ImVec2(std::min(size.x, row.remaining()), size.y));
  toolkit::label(title, style);
  record_card_control(title, "title");
  // Only reports the click; the header functions write the defaults.
  return reset;
}

}  // namespace

void show_eq_knobs(const toolkit::ThemePalette& palette, bool& changed,
                   const toolkit::EqualColumns& columns, float& high_pass_hz, float& low_gain_db,
                   float& mid_gain_db, float& high_gain_db, float& low_pass_hz,
                   toolkit::Color32 primary, toolkit::Color32 secondary) {
  // The return value is ignored, since only the shared changed flag matters here. HPF and LPF take
  // the secondary colour and the three gains the primary, by their table roles.
  show_knob_row(palette, changed, columns,
                {{track_knob(TrackKnob::EqHighPass), high_pass_hz},
                 {track_knob(TrackKnob::EqLow), low_gain_db},
                 {track_knob(TrackKnob::EqMid), mid_gain_db},
                 {track_knob(TrackKnob::EqHigh), high_gain_db},
                 {track_knob(TrackKnob::EqLowPass), low_pass_hz}},
                primary, secondary);
}

void show_compressor_knobs(const toolkit::ThemePalette& palette, bool& changed,
                           const toolkit::EqualColumns& columns, float& threshold_db, float& ratio,
                           float& makeup_gain_db, toolkit::Color32 primary) {
  // Both colours are primary, so every knob in this row takes the primary colour whatever its
  // role.
  show_knob_row(palette, changed, columns,
                {{track_knob(TrackKnob::CompThreshold), threshold_db},
                 {track_knob(TrackKnob::CompRatio), ratio},
                 {track_knob(TrackKnob::CompMakeup), makeup_gain_db}},
                primary, primary);
}

void show_compressor_timing_knobs(const toolkit::ThemePalette& palette, bool& changed,
                                  const toolkit::EqualColumns& columns, float& attack_ms,
                                  float& release_ms, float& knee_db, toolkit::Color32 secondary) {
  // Both colours are secondary, which matches the Secondary role of all three timing entries.
  show_knob_row(palette, changed, columns,
                {{track_knob(TrackKnob::CompAttack), attack_ms},
                 {track_knob(TrackKnob::CompRelease), release_ms},
                 {track_knob(TrackKnob::CompKnee), knee_db}},
                secondary, secondary);
}

void show_gate_header(const toolkit::ThemePalette& palette, bool& changed,
                      dsp::NoiseGateConfig& gate, bool gate_on, std::string_view default_text) {
  if (sub_header(palette, changed, gate.enabled, gate_on, kGateTitle, default_text)) {
    write_default_gate(gate);
    // Set here because sub_header reports the reset chip but does not touch changed for it.
    changed = true;
  }
}

void show_gate_knobs(const toolkit::ThemePalette& palette, bool& changed,
                     const toolkit::EqualColumns& columns, float& threshold_db, float& range_db,
                     float& hold_ms, toolkit::Color32 primary, toolkit::Color32 secondary) {
  show_knob_row(palette, changed, columns,
                {{track_knob(TrackKnob::GateThreshold), threshold_db},
                 {track_knob(TrackKnob::GateRange), range_db},
                 {track_knob(TrackKnob::GateHold), hold_ms}},
                primary, secondary);
}

void show_deesser_header(const toolkit::ThemePalette& palette, bool& changed,
                         dsp::DeEsserConfig& deesser, bool deesser_on,
                         std::string_view default_text) {
  if (sub_header(palette, changed, deesser.enabled, deesser_on, kDeEsserTitle, default_text)) {
    write_default_deesser(deesser);
    // The same rule as the gate: the reset writes defaults and marks the track changed itself.
    changed = true;
  }
}

void show_deesser_knobs(const toolkit::ThemePalette& palette, bool& changed,
                        const toolkit::EqualColumns& columns, float& freq_hz, float& threshold_db,
                        float& max_reduction_db, toolkit::Color32 primary) {
  // Both colours are primary, so FREQ, THRESH and MAX GR all take the primary colour.
  show_knob_row(palette, changed, columns,
                {{track_knob(TrackKnob::DeEssFreq), freq_hz},
                 {track_knob(TrackKnob::DeEssThreshold), threshold_db},
                 {track_knob(TrackKnob::DeEssMaxReduction), max_reduction_db}},
                primary, primary);
}

void show_noise_profile_actions(const toolkit::ThemePalette& palette, bool& /*changed*/,
                                toolkit::Language language, FxPanelAction& pending,
                                bool has_profile) {
  // Both labels are looked up each frame, so a language switch shows at once.
  const std::string_view capture = toolkit::tr(language, kCaptureProfileLabel);
  const std::string_view apply = toolkit::tr(language, kApplyNoiseReductionLabel);
  toolkit::HorizontalRow row;
  // Copied into a std::string because ImGui takes a null-terminated string, which a string_view
  // need not be.
  const std::string capture_label(capture);
  const ImVec2 text = ImGui::CalcTextSize(capture_label.c_str());
  // Sized to the text plus frame padding on both sides at the standard frame height, so the row
  // reserves exactly the button's size.
  const ImVec2 button(text.x + 2.0f * ImGui::GetStyle().FramePadding.x, ImGui::GetFrameHeight());
  row.next(button);
  ImGui::PushID("capture");
  if (ImGui::Button(capture_label.c_str(), button)) {
    // pending is overwritten, not queued, so if both requests fire in one frame the Apply request
    // set below wins.
    pending = FxPanelAction{.code = static_cast<std::uint8_t>(FxPanelCode::CaptureNoiseProfile)};
  }
  ImGui::PopID();
  record_card_control("Noise Reduction", "Capture");
  row.next(widgets::chip_button_size(apply));
  // The painter's colours do not fade with the disabled block: the chip is
  // drawn at the style's disabled alpha itself.
  ImGui::BeginDisabled(!has_profile);
  const bool clicked = widgets::chip_button(palette, apply, false, true,
                                            has_profile ? 1.0f : ImGui::GetStyle().DisabledAlpha);
  ImGui::EndDisabled();
  record_card_control("Noise Reduction", "Apply");
  // The click counts only together with has_profile, so no Apply request is made without a
  // profile, whatever the chip reports while disabled.
  if (clicked && has_profile) {
    pending = FxPanelAction{.code = static_cast<std::uint8_t>(FxPanelCode::ApplyNoiseReduction)};
  }
}

void show_noise_reduction_knobs(const toolkit::ThemePalette& palette, bool& changed,
                                const toolkit::EqualColumns& columns, float& reduction_db,
                                float& sensitivity, std::uint64_t& freq_smoothing_bins,
                                float& smoothing_copy, toolkit::Color32 primary,
                                toolkit::Color32 secondary) {
  // SMOOTH drags the float copy but shows the stored count, passed as shown with own_text set.
  const int at = show_knob_row(palette, changed, columns,
                               {{track_knob(TrackKnob::NrReduce), reduction_db},
                                {track_knob(TrackKnob::NrSensitivity), sensitivity},
                                {track_knob(TrackKnob::NrSmooth), smoothing_copy,
                                 static_cast<float>(freq_smoothing_bins), true}},
                               primary, secondary);
  // SMOOTH is the third slot, so index 2 means the smoothing knob moved.
  if (at == 2) {
    // The dragged float becomes the stored whole count only here. The next frame's text then shows
    // that stored count.
    freq_smoothing_bins = dsp::saturate_round<std::uint64_t>(smoothing_copy);
  }
}

void show_delay_knobs(const toolkit::ThemePalette& palette, bool& changed,
                      const toolkit::EqualColumns& columns, float& delay_ms, float& feedback,
                      float& tone_hz, float& mix, toolkit::Color32 primary,
                      toolkit::Color32 secondary) {
  // TIME, FDBK and MIX take the primary colour, and TONE takes the secondary one, by their table
  // roles.
  show_knob_row(palette, changed, columns,
                {{track_knob(TrackKnob::DelayTime), delay_ms},
                 {track_knob(TrackKnob::DelayFeedback), feedback},
                 {track_knob(TrackKnob::DelayTone), tone_hz},
                 {track_knob(TrackKnob::DelayMix), mix}},
                primary, secondary);
}

void show_reverb_knobs(const toolkit::ThemePalette& palette, bool& changed,
                       const toolkit::EqualColumns& columns, float& room_size, float& damping,
                       float& pre_delay_ms, float& width, float& mix, toolkit::Color32 primary,
                       toolkit::Color32 secondary) {
  // SIZE and MIX take the primary colour. DAMP, PRE-D and WIDTH take the secondary one, by their
  // table roles.
  show_knob_row(palette, changed, columns,
                {{track_knob(TrackKnob::ReverbSize), room_size},
                 {track_knob(TrackKnob::ReverbDamping), damping},
                 {track_knob(TrackKnob::ReverbPreDelay), pre_delay_ms},
                 {track_knob(TrackKnob::ReverbWidth), width},
                 {track_knob(TrackKnob::ReverbMix), mix}},
                primary, secondary);
}

}  // namespace vorlane::ui::fx
