/*
 * Draws the effect rack of one track as a column of framed cards, or a short message when no track
 * is given. show_track_rack packs its references into a Rack, draws the track header, then runs
 * six effect cards, the spectrogram card and the Add Audio Unit row, in that order. Each effect
 * card draws its slot header first, writes any switch flip the header returns, and records the
 * knob colours into the Rack's report. It then stops if its section is collapsed, or draws
 * presets, graphs and knobs. Edits set the shared changed flag, and requests go into the single
 * pending action. The report of knob colours is what the function returns.
 */
#include "ui/fx/track_rack.hpp"

#include <algorithm>
#include <string>

#include "ui/fx/effect_presets.hpp"
#include "ui/fx/eq_response_graph.hpp"
#include "ui/fx/fx_summaries.hpp"
#include "ui/fx/noise_profile_plot.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/fx/spectrogram_rows.hpp"
#include "ui/fx/track_editors.hpp"
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::fx {

// Each LocalText holds one string per UI language, and toolkit::tr picks the one for the current
// language.
const toolkit::LocalText kNoTrackTitle{"Chưa chọn track", "No track selected", "トラック未選択",
                                       "未选择轨道", "선택된 트랙 없음"};
const toolkit::LocalText kNoTrackHint{
    "Mở tệp âm thanh hoặc tạo track để gắn Plugin AU, EQ, Compressor và khử nhiễu.",
    "Open an audio file or create a track to add AU plugins, EQ, Compressor, and Noise "
    "Reduction.",
    "音声を開くかトラックを追加して、AUプラグイン・EQ・コンプレッサー・ノイズ除去を設定できます。",
    "打开音频文件或创建轨道即可添加 AU 插件、均衡器、压缩与降噪。",
    "오디오를 열거나 트랙을 추가하여 AU 플러그인, EQ, 컴프레서 및 노이즈 제거를 적용하세요."};
const toolkit::LocalText kNoiseProfileHint{
    "Bôi đen đoạn nhiễu nền rồi bấm Lấy mẫu Noise Profile.",
    "Select a noise-only region, then click Capture Noise Profile.",
    "ノイズのみの区間を選択してからプロファイルを取得してください。",
    "请先框选一段纯底噪区域，再点击采集噪声样本。",
    "잡음만 있는 구간을 선택한 뒤 노이즈 프로필을 캡처하세요."};
const toolkit::LocalText kAddPluginLabel{"Thêm Audio Unit…", "Add Audio Unit…",
                                         "Audio Unit を追加…", "添加 Audio Unit…",
                                         "Audio Unit 추가…"};

KnobColours knob_colours(const toolkit::ThemePalette& palette, bool on) noexcept {
  return on ? KnobColours{palette.accent, palette.text_dim}
            : KnobColours{palette.text_muted, palette.text_muted};
}

toolkit::FrameSpec rack_card_style(const toolkit::ThemePalette& palette) noexcept {
  return toolkit::FrameSpec{.fill = palette.surface,
                            .stroke_width = 1.0f,
                            .stroke = palette.border,
                            .rounding = 7.0f,
                            .margins = {10.0f, 10.0f, 10.0f, 10.0f}};
}

namespace {

using toolkit::vertical_space;

/// What every card of one frame works with.
struct Rack {
  // Every field but language and report refers to the caller's state. A Rack lives only for one
  // call of show_track_rack, so these references never outlive what they point to.
  const toolkit::ThemePalette& palette;
  toolkit::Language language;
  // Cards read the project for its sample rate and its noise profile.
  model::Timeline& project;
  dsp::TrackFxConfig& fx;
  dsp::SpectrogramSettings& spectrogram;
  FxPanelSections& sections;
  const AnalyserSnapshot& readings;
  // Cards only ever set this to true and never clear it, so an edit in an early card still counts
  // after the later ones run.
  bool& changed;
  // A single action slot. Each write replaces the whole action, so when several requests happen in
  // one frame, the caller sees the last one.
  FxPanelAction& pending;
  // Filled in by colours() as the cards run, and returned by value at the end of show_track_rack.
  TrackRackFrame report;

  // Returns a reference to the stored flag, so a slot header that opens or closes the card writes
  // straight into the FxPanelSections the caller keeps across frames.
  bool& expanded(FxSection s) { return section_flag(sections, s); }
  // Clamped to at least 1, so a panel squeezed to zero or negative width still hands the graph and
  // the meter a positive width.
  float width() const { return std::max(ImGui::GetContentRegionAvail().x, 1.0f); }

  /// Writes a switch the header returned; gives the colours for the knob rows
  /// from the effect's on state after it.
  KnobColours apply(std::optional<bool> flipped, bool& enabled, RackEffect effect) {
    if (flipped) {
      enabled = *flipped;
      changed = true;
    }
    return colours(effect, enabled);
  }
  KnobColours colours(RackEffect effect, bool on) {
    const KnobColours c = knob_colours(palette, on);
    // Indexed by the enum's value, from Eq at 0 to Reverb at 6, over kRackEffectCount entries. A
    // later call for the same effect in the frame overwrites the earlier entry.
    report.knob_colours[static_cast<std::size_t>(effect)] = c;
    return c;
  }
};

void eq_card(Rack& r) {
  dsp::ParametricEqConfig& eq = r.fx.eq;
  bool& open = r.expanded(FxSection::Eq);
  // The header returns a value only when the switch was flipped this frame. It is also handed
  // changed and pending, and the open flag by reference.
  const auto flipped = show_eq_slot_header(r.palette, r.language, eq.enabled, open,
                                           eq_summary(eq, r.language), eq, r.changed, r.pending);
  KnobColours c = r.apply(flipped, eq.enabled, RackEffect::Eq);
  // A collapsed card stops here. apply has already written this effect's colours, so the report
  // has an entry for it either way.
  if (!open) {
    return;
  }
  vertical_space(4.0f);
  show_eq_presets(r.palette, r.language, eq, r.changed);
  vertical_space(5.0f);
  // The graph draws over the analyser's spectrum at the project's sample rate, 132 points tall. A
  // true return counts as a project edit.
  if (eq_response_graph(r.palette, eq, r.project.sample_rate, r.readings.spectrum_db, r.width(),
                        132.0f)) {
    r.changed = true;
  }
  // A drag on the graph switches the EQ on: the knobs below show it at once.
  c = r.colours(RackEffect::Eq, eq.enabled);
  vertical_space(7.0f);
  // Five equal columns, one per knob: high-pass, the low, mid and high gains, then low-pass.
  show_eq_knobs(r.palette, r.changed, toolkit::equal_columns(5), eq.high_pass_hz, eq.low_gain_db,
                eq.mid_gain_db, eq.high_gain_db, eq.low_pass_hz, c.primary, c.secondary);
}

void compressor_card(Rack& r) {
  dsp::CompressorConfig& comp = r.fx.compressor;
  bool& open = r.expanded(FxSection::Compressor);
  const auto flipped =
      show_compressor_slot_header(r.palette, r.language, comp.enabled, open,
                                  compressor_summary(comp, r.language), comp, r.changed, r.pending);
  const KnobColours c = r.apply(flipped, comp.enabled, RackEffect::Compressor);
  if (!open) {
    return;
  }
  vertical_space(4.0f);
  show_compressor_presets(r.palette, r.language, comp, r.changed);
  vertical_space(5.0f);
  // The meter reads 0 dB of reduction while the compressor is off, instead of the analyser's
  // value.
  gain_reduction_meter(r.palette, comp.enabled ? r.readings.track_comp_gr_db() : 0.0f, r.width());
  vertical_space(7.0f);
  // The level knobs take the primary colour and the timing knobs below take the secondary one, in
  // two rows of three.
  show_compressor_knobs(r.palette, r.changed, toolkit::equal_columns(3), comp.threshold_db,
                        comp.ratio, comp.makeup_gain_db, c.primary);
  vertical_space(4.0f);
  show_compressor_timing_knobs(r.palette, r.changed, toolkit::equal_columns(3), comp.attack_ms,
                               comp.release_ms, comp.knee_db, c.secondary);
}

void gate_deesser_card(Rack& r) {
  dsp::NoiseGateConfig& gate = r.fx.gate;
  dsp::DeEsserConfig& deesser = r.fx.deesser;
  bool& open = r.expanded(FxSection::GateDeEsser);
  // The shared header shows the slot as on when either half is on.
  const auto flipped = show_gate_deesser_slot_header(
      r.palette, r.language, gate.enabled || deesser.enabled, open,
      gate_deesser_summary(gate, deesser, r.language), r.changed, r.pending);
  // One flip sets both halves to the same state. For example, gate on with de-esser off becomes
  // both off if the flip returns false.
  if (flipped) {
    gate.enabled = *flipped;
    deesser.enabled = *flipped;
    r.changed = true;
  }
  // Each half's knobs follow its own switch, read just before its row.
  if (!open) {
    // The card is closed, yet both entries are still written, so the report covers all seven
    // effects in every frame.
    r.colours(RackEffect::Gate, gate.enabled);
    r.colours(RackEffect::DeEsser, deesser.enabled);
    return;
  }
  // Fetched once and handed to both half headers.
  const std::string_view default_text = toolkit::tr(r.language, kDefaultLabel);
  vertical_space(5.0f);
  show_gate_header(r.palette, r.changed, gate, gate.enabled, default_text);
  vertical_space(4.0f);
  // Read after show_gate_header, which gets gate.enabled by reference, so a toggle made there
  // colours this row at once.
  const KnobColours g = r.colours(RackEffect::Gate, gate.enabled);
  show_gate_knobs(r.palette, r.changed, toolkit::equal_columns(3), gate.threshold_db, gate.range_db,
                  gate.hold_ms, g.primary, g.secondary);
  vertical_space(6.0f);
  toolkit::separator();
  record_card_control(slot_header(FxSection::GateDeEsser).title, "divider");
  vertical_space(5.0f);
  show_deesser_header(r.palette, r.changed, deesser, deesser.enabled, default_text);
  vertical_space(4.0f);
  const KnobColours d = r.colours(RackEffect::DeEsser, deesser.enabled);
  show_deesser_knobs(r.palette, r.changed, toolkit::equal_columns(3), deesser.freq_hz,
                     deesser.threshold_db, deesser.max_reduction_db, d.primary);
}

void noise_reduction_card(Rack& r) {
  dsp::NoiseReductionConfig& nr = r.fx.noise_reduction;
  // A null profile means none has been captured. It chooses between the plot and the hint, and the
  // summary and the action row are given it too.
  const bool has_profile = r.project.noise_profile != nullptr;
  bool& open = r.expanded(FxSection::NoiseReduction);
  const auto flipped = show_noise_reduction_slot_header(
      r.palette, r.language, nr.enabled, open, noise_reduction_summary(nr, has_profile, r.language),
      r.changed, r.pending);
  const KnobColours c = r.apply(flipped, nr.enabled, RackEffect::NoiseReduction);
  if (!open) {
    return;
  }
  vertical_space(5.0f);
  if (has_profile) {
    show_noise_profile_plot(r.palette, *r.project.noise_profile);
  } else {
    toolkit::label_wrapped(toolkit::tr(r.language, kNoiseProfileHint),
                           {10.8f, r.palette.text_muted});
    record_card_control(slot_header(FxSection::NoiseReduction).title, "hint");
  }
  vertical_space(4.0f);
  // The profile actions raise their requests through pending and are told whether a profile
  // exists.
  show_noise_profile_actions(r.palette, r.changed, r.language, r.pending, has_profile);
  vertical_space(7.0f);
  // The knob edits a float; the count is stored rounded when it changes.
  float smoothing = static_cast<float>(nr.freq_smoothing_bins);
  show_noise_reduction_knobs(r.palette, r.changed, toolkit::equal_columns(3), nr.reduction_db,
                             nr.sensitivity, nr.freq_smoothing_bins, smoothing, c.primary,
                             c.secondary);
}

void delay_card(Rack& r) {
  dsp::DelayConfig& delay = r.fx.delay;
  bool& open = r.expanded(FxSection::Delay);
  const auto flipped =
      show_delay_slot_header(r.palette, r.language, delay.enabled, open,
                             delay_summary(delay, r.language), delay, r.changed, r.pending);
  const KnobColours c = r.apply(flipped, delay.enabled, RackEffect::Delay);
  if (!open) {
    return;
  }
  vertical_space(6.0f);
  // Four equal columns: time, feedback, tone and mix.
  show_delay_knobs(r.palette, r.changed, toolkit::equal_columns(4), delay.delay_ms, delay.feedback,
                   delay.tone_hz, delay.mix, c.primary, c.secondary);
}

void reverb_card(Rack& r) {
  dsp::ReverbConfig& reverb = r.fx.reverb;
  bool& open = r.expanded(FxSection::Reverb);
  const auto flipped =
      show_reverb_slot_header(r.palette, r.language, reverb.enabled, open,
                              reverb_summary(reverb, r.language), r.changed, r.pending);
  const KnobColours c = r.apply(flipped, reverb.enabled, RackEffect::Reverb);
  if (!open) {
    return;
  }
  vertical_space(5.0f);
  show_reverb_presets(r.palette, r.language, reverb, r.changed);
  vertical_space(6.0f);
  // Five equal columns: room size, damping, pre-delay, width and mix.
  show_reverb_knobs(r.palette, r.changed, toolkit::equal_columns(5), reverb.room_size,
                    reverb.damping, reverb.pre_delay_ms, reverb.width, reverb.mix, c.primary,
                    c.secondary);
}

/// The view settings have a changed flag of their own: they are the App's,
/// so they never count as a project edit.
bool spectrogram_card(Rack& r) {
  dsp::SpectrogramSettings& s = r.spectrogram;
  // A local flag rather than r.changed, so a spectrogram tweak never marks the project as edited.
  // show_track_rack turns a true return into ClearSpectrogramCache.
  bool changed = false;
  bool& open = r.expanded(FxSection::Spectrogram);
  show_spectrogram_slot_header(r.palette, r.language, open, spectrogram_summary(s), s, changed);
  if (open) {
    vertical_space(5.0f);
    show_spectrogram_fft_sizes(r.palette, s.fft_size, changed);
    vertical_space(4.0f);
    show_spectrogram_colormaps(r.palette, s.color_map, changed);
    vertical_space(6.0f);
    // The floor and ceiling sliders share one width, derived from the card's available width.
    const float slider_width = spectrogram_slider_width(ImGui::GetContentRegionAvail().x);
    show_spectrogram_floor(r.palette, s.floor_db, slider_width, changed);
    show_spectrogram_ceiling(r.palette, s.ceiling_db, slider_width, changed);
  }
  return changed;
}

void no_track(const toolkit::ThemePalette& palette, toolkit::Language language) {
  vertical_space(20.0f);
  const std::string_view title = toolkit::tr(language, kNoTrackTitle);
  const std::string_view hint = toolkit::tr(language, kNoTrackHint);
  constexpr float kTitleSize = 12.5f;
  constexpr float kHintSize = 11.5f;
  const toolkit::LabelStyle title_style{kTitleSize, palette.text_dim};
  const toolkit::LabelStyle hint_style{kHintSize, palette.text_muted};
  const ImVec2 title_size = toolkit::label_size(title_style, title);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The hint takes what is left beside the title, the 4-point gap and the item spacing. For
  // example, 300 available, a 100-wide title and a spacing of 8 leave 188. The value is clamped to
  // 1 so the wrap width stays positive.
  const float hint_width =
      std::max(ImGui::GetContentRegionAvail().x - title_size.x - 4.0f - spacing, 1.0f);
  const ImVec2 hint_size = toolkit::wrapped_label_size(hint_style, hint, hint_width);
  // The row is as tall as the taller of the title and the wrapped hint.
  toolkit::HorizontalRow row(std::max(title_size.y, hint_size.y));
  row.next(title_size);
  toolkit::label(title, title_style);
  record_card_control("rack", "no track");
  row.skip(4.0f);
  row.next(hint_size);
  toolkit::label_wrapped(hint, hint_style, hint_width);
  record_card_control("rack", "no track hint");
}

}  // namespace

void show_add_plugin_row(const toolkit::ThemePalette& palette, toolkit::Language language,
                         bool on_track, std::uint64_t track_id, FxPanelAction& pending) {
  const std::string_view text = toolkit::tr(language, kAddPluginLabel);
  constexpr float kIcon = 22.0f;
  constexpr float kTextSize = 11.5f;
  toolkit::HorizontalRow row(kIcon);
  row.next(ImVec2(kIcon, kIcon));
  bool clicked = widgets::icon_row_button(palette, widgets::IconKind::Plus, kIcon, kIcon, false,
                                          std::nullopt, text)
                     .clicked;
  const ImVec2 size = toolkit::label_size({kTextSize}, text);
  // The label gets no more than the space left in the row, so a narrow panel cuts it instead of
  // overflowing.
  const ImRect rect = row.next(ImVec2(std::min(size.x, row.remaining()), size.y));
  // When no item is returned, only the icon button responds to clicks.
  if (const auto item = widgets::take_widget_item(rect.GetSize(), "add_plugin_label")) {
    const toolkit::PointerResponse p = toolkit::pointer_response(item->id, item->rect);
    if (p.hovered) {
      toolkit::set_cursor(toolkit::CursorIcon::PointingHand);
    }
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    // The clip makes text wider than the item stop at its edge.
    dl.PushClipRect(item->rect.Min, item->rect.Max, true);
    toolkit::add_text(dl, toolkit::FontFamily::Proportional, kTextSize, item->rect.Min,
                      toolkit::to_imu32(p.hovered ? palette.text : palette.text_dim), text);
    dl.PopClipRect();
    record_card_control(on_track ? "rack" : "master", "Add Audio Unit");
    clicked = clicked || p.clicked;
  }
  if (clicked) {
    // The master bus is targeted with id 0 and on_track 0. A track passes its own id.
    pending = FxPanelAction{.code = static_cast<std::uint8_t>(FxPanelCode::OpenPluginBrowser),
                            .target_id = on_track ? track_id : 0,
                            .on_track = on_track ? 1u : 0u};
  }
}

TrackRackFrame show_track_rack(const toolkit::ThemePalette& palette, toolkit::Language language,
                               model::Timeline& project, model::Track* track,
                               dsp::SpectrogramSettings& spectrogram, FxPanelSections& sections,
                               const AnalyserSnapshot& readings, bool& changed,
                               FxPanelAction& pending) {
  // With no track, the default report comes back, with every KnobColours value-initialised.
  if (track == nullptr) {
    no_track(palette, language);
    return {};
  }
  // The cards work on track->fx through this binding, so they edit the track's chain in place.
  Rack r{palette,  language, project, track->fx, spectrogram,
         sections, readings, changed, pending,   {}};
  // The header gets references to the open flags of the EQ, Compressor and Gate & De-Esser
  // sections.
  show_track_rack_header(palette, language, track->name, track->color, track->fx, changed,
                         r.expanded(FxSection::Eq), r.expanded(FxSection::Compressor),
                         r.expanded(FxSection::GateDeEsser));
  vertical_space(12.0f);
  // rack_card pushes this id, so cards with widgets of the same label don't clash. The effect
  // cards take 0 to 5 and the spectrogram card takes 6.
  int id = 0;
  // The order of this list is the order of the cards on screen.
  for (void (*card)(Rack&) : {eq_card, compressor_card, gate_deesser_card, noise_reduction_card,
                              delay_card, reverb_card}) {
    rack_card(palette, id, [&] { card(r); });
    record_card_control("rack", "card " + std::to_string(id++));
    vertical_space(6.0f);
  }
  bool spectrogram_changed = false;
  rack_card(palette, id++, [&] { spectrogram_changed = spectrogram_card(r); });
  if (spectrogram_changed) {
    // This replaces anything a card put in pending this frame. A click on the add-plugin row below
    // can replace it in turn.
    pending = FxPanelAction{.code = static_cast<std::uint8_t>(FxPanelCode::ClearSpectrogramCache)};
  }
  vertical_space(6.0f);
  show_add_plugin_row(palette, language, true, track->id, pending);
  return r.report;
}

}  // namespace vorlane::ui::fx
