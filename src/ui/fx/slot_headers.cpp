/*
 * Draws the header row of each effects-panel card from one kSlotHeaders row and applies its clicks
 * to records the caller passes in. Each public show_*_slot_header fills a HeaderInputs with that
 * card's targets and flags, then reaches show_slot_header through header. show_slot_header lays
 * out one HorizontalRow. The switch goes at the left, then the chips or the summary are placed
 * from the right edge, and the title goes into whatever room remains. Presses go through
 * press_button, which writes reset values, flips a delay or limiter flag, or stores a render
 * request. Each control's rectangle is recorded under its card's title.
 */
#include "ui/fx/slot_headers.hpp"

#include <string>

#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/hover_text.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/toggle_switch.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::fx {

const toolkit::LocalText kCollapsedArrow{"▸", "▸", "▸", "▸", "▸"};
const toolkit::LocalText kDefaultLabel{"Mặc định", "Default", "初期値", "默认", "기본값"};

namespace {

using B = HeaderButton;
using toolkit::Color32;
using toolkit::FontFamily;
// Marks cards that have no Render button; their descriptors hold None as the render code.
constexpr FxPanelCode kNoRender = FxPanelCode::None;

constexpr float kTitleSize = 12.2f;
constexpr float kSummarySize = 9.5f;
constexpr float kLogHzCaptionSize = 10.0f;

}  // namespace

// slot_header indexes this array by the FxSection value, so the rows must stay in FxSection order.
// For rows with an empty button list, button_count 0 means the default-filled button slots are
// never read.
const std::array<SlotHeaderDescriptor, kFxSectionCount> kSlotHeaders{{
    {"Parametric EQ",
     FxSection::Eq,
     true,
     {B::Reset, B::Render},
     2,
     HeaderReset::FlatEq,
     FxPanelCode::RenderEq},
    {"Compressor",
     FxSection::Compressor,
     true,
     {B::Reset, B::Render},
     2,
     HeaderReset::DefaultCompressor,
     FxPanelCode::RenderCompressor},
    {"Gate & De-Esser", FxSection::GateDeEsser, true, {}, 0, HeaderReset::None, kNoRender},
    {"Noise Reduction", FxSection::NoiseReduction, true, {}, 0, HeaderReset::None, kNoRender},
    {"Stereo Delay",
     FxSection::Delay,
     true,
     {B::Render, B::PingPong},
     2,
     HeaderReset::None,
     FxPanelCode::RenderDelay},
    {"Stereo Reverb",
     FxSection::Reverb,
     true,
     {B::Render},
     1,
     HeaderReset::None,
     FxPanelCode::RenderReverb},
    {"Spectrogram", FxSection::Spectrogram, false, {}, 0, HeaderReset::None, kNoRender},
    {"True-Peak Limiter (4×)",
     FxSection::Limiter,
     true,
     {B::Reset, B::Auto},
     2,
     HeaderReset::DefaultLimiter,
     kNoRender},
    {"Master EQ", FxSection::MasterEq, true, {B::Reset}, 1, HeaderReset::FlatEq, kNoRender},
    {"Master Glue Comp",
     FxSection::MasterComp,
     true,
     {B::Reset},
     1,
     HeaderReset::DefaultCompressor,
     kNoRender},
}};

const SlotHeaderDescriptor& slot_header(FxSection section) noexcept {
  // The section's numeric value is the row index. A value outside 0..kFxSectionCount−1 would read
  // past the array.
  return kSlotHeaders[static_cast<std::size_t>(section)];
}

std::string_view header_button_label(const SlotHeaderDescriptor& header, HeaderButton button,
                                     toolkit::Language language) {
  // The Reset caption depends on the card: "Flat" for the EQ resets, and the translated Default
  // text for the compressor and limiter resets.
  switch (button) {
    case HeaderButton::Reset:
      return header.reset == HeaderReset::FlatEq ? "Flat" : toolkit::tr(language, kDefaultLabel);
    case HeaderButton::Render:
      return "Render";
    case HeaderButton::PingPong:
      return "Ping-Pong";
    case HeaderButton::Auto:
      return "Auto";
  }
  // Reached only for a value outside the four enumerators, giving an empty label.
  return {};
}

void write_flat_eq(dsp::ParametricEqConfig& eq) noexcept {
  // Saved first because the whole record is reassigned below; any field not named in the
  // designated initialiser takes the struct's default.
  const bool enabled = eq.enabled;
  eq = dsp::ParametricEqConfig{.enabled = enabled,
                               .high_pass_hz = 20.0f,
                               .low_freq_hz = 120.0f,
                               .low_gain_db = 0.0f,
                               .mid_freq_hz = 1000.0f,
                               .mid_gain_db = 0.0f,
                               .mid_q = 1.0f,
                               .high_freq_hz = 8000.0f,
                               .high_gain_db = 0.0f,
                               .low_pass_hz = 20000.0f};
}

void write_default_compressor(dsp::CompressorConfig& compressor) noexcept {
  const bool enabled = compressor.enabled;
  compressor = dsp::CompressorConfig{.enabled = enabled,
                                     .threshold_db = -18.0f,
                                     .ratio = 4.0f,
                                     .attack_ms = 10.0f,
                                     .release_ms = 120.0f,
                                     .knee_db = 6.0f,
                                     .makeup_gain_db = 0.0f};
}

void write_default_limiter(dsp::TruePeakLimiterConfig& limiter) noexcept {
  const bool enabled = limiter.enabled;
  limiter = dsp::TruePeakLimiterConfig{.enabled = enabled,
                                       .input_drive_db = 0.0f,
                                       .ceiling_dbtp = -1.0f,
                                       .release_ms = 80.0f,
                                       .auto_release = true};
}

void record_card_control(std::string_view card, std::string_view control) {
  const toolkit::ToolkitContext* tc = toolkit::toolkit_context();
  // Without a toolkit context or a rect log, nothing is recorded and no name string is built.
  if (tc == nullptr || tc->rect_log == nullptr) {
    return;
  }
  // For example, card "Compressor" and control "Render" give "Compressor/Render".
  std::string name(card);
  name += '/';
  name += control;
  toolkit::record_widget_rect(name, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
}

namespace {

/// The records a header's buttons may write; null where it has none.
struct HeaderTargets {
  dsp::ParametricEqConfig* eq = nullptr;
  dsp::CompressorConfig* compressor = nullptr;
  dsp::TruePeakLimiterConfig* limiter = nullptr;
  dsp::DelayConfig* delay = nullptr;
  dsp::SpectrogramSettings* spectrogram = nullptr;
};

/// What the user did with one header this frame.
struct HeaderInputs {
  std::optional<bool> on;  ///< none: no switch
  // References, so writes made inside show_slot_header reach the caller even though HeaderInputs
  // is passed by value.
  bool& expanded;
  std::string_view summary;
  HeaderTargets targets;
  bool& changed;
  // Null for Spectrogram, whose header raises no requests.
  FxPanelAction* pending;
};

/// A text that senses clicks, showing the pointing hand while hovered; cut
/// at the right of `rect` (never drawn past it). `hover`, when not empty,
/// shows in the hover-text box.
toolkit::PointerResponse clickable_text(const toolkit::ThemePalette& palette, std::string_view text,
                                        float size, Color32 colour, const ImRect& rect,
                                        std::string_view kind, std::string_view hover = {}) {
  const std::optional<widgets::WidgetItem> item = widgets::take_widget_item(rect.GetSize(), kind);
  // Without an item, nothing is drawn and the default response reports no hover and no click.
  if (!item) {
    return {};
  }
  const toolkit::PointerResponse r = toolkit::pointer_response(item->id, item->rect);
  if (r.hovered) {
    toolkit::set_cursor(toolkit::CursorIcon::PointingHand);
  }
  toolkit::show_hover_text(palette, item->id, r.hovered, hover);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // Clipping to the item rectangle cuts text that is wider than the room at its right edge.
  dl.PushClipRect(item->rect.Min, item->rect.Max, true);
  const ImVec2 extent = toolkit::measure_text(FontFamily::Proportional, size, text);
  // Left-aligned and centred vertically: the top sits half the text height above the rectangle's
  // middle.
  toolkit::add_text(dl, FontFamily::Proportional, size,
                    ImVec2(item->rect.Min.x, item->rect.GetCenter().y - extent.y * 0.5f),
                    toolkit::to_imu32(colour), text);
  dl.PopClipRect();
  return r;
}

void press_button(const SlotHeaderDescriptor& d, HeaderButton button, HeaderInputs& in) {
  HeaderTargets& t = in.targets;
  switch (button) {
    // The writer is chosen by the descriptor's reset kind and used only when the matching target
    // was supplied. Otherwise the press changes nothing and does not set changed.
    case HeaderButton::Reset:
      if (d.reset == HeaderReset::FlatEq && t.eq != nullptr) {
        write_flat_eq(*t.eq);
      } else if (d.reset == HeaderReset::DefaultCompressor && t.compressor != nullptr) {
        write_default_compressor(*t.compressor);
      } else if (d.reset == HeaderReset::DefaultLimiter && t.limiter != nullptr) {
        write_default_limiter(*t.limiter);
      } else {
        return;
      }
      in.changed = true;
      break;
    case HeaderButton::Render:
      if (in.pending != nullptr) {
        *in.pending = FxPanelAction{.code = static_cast<std::uint8_t>(d.render)};
      }
      break;
    case HeaderButton::PingPong:
      if (t.delay != nullptr) {
        t.delay->ping_pong = !t.delay->ping_pong;
        in.changed = true;
      }
      break;
    case HeaderButton::Auto:
      if (t.limiter != nullptr) {
        t.limiter->auto_release = !t.limiter->auto_release;
        in.changed = true;
      }
      break;
  }
}

// Only the two flag buttons show a selected state, mirroring the current flag value. Reset and
// Render never appear selected.
bool button_selected(HeaderButton button, const HeaderTargets& t) {
  if (button == HeaderButton::PingPong) {
    return t.delay != nullptr && t.delay->ping_pong;
  }
  if (button == HeaderButton::Auto) {
    return t.limiter != nullptr && t.limiter->auto_release;
  }
  return false;
}

/// Draws one header into a row of its own and applies its clicks.
std::optional<bool> show_slot_header(const SlotHeaderDescriptor& d,
                                     const toolkit::ThemePalette& palette,
                                     toolkit::Language language, HeaderInputs in) {
  toolkit::HorizontalRow row;
  std::optional<bool> flipped;

  // 1. The switch; from here on its new value is the effect's on state.
  bool on = true;
  if (d.has_switch) {
    // A switched card called without a value is treated as off.
    on = in.on.value_or(false);
    row.next(ImVec2(widgets::kToggleWidth, widgets::kToggleHeight));
    const bool was_on = on;
    if (widgets::toggle_switch(palette, on, palette.accent).changed) {
      flipped = on;
      // Turning an effect on opens its card; turning it off leaves the expanded state as it is.
      if (on && !was_on) {
        in.expanded = true;
      }
    }
    record_card_control(d.title, "switch");
  }

  // 2. The right-hand items, from the right edge leftwards, before the title
  // so that the title gets only the room they leave.
  if (in.expanded) {
    // Entry 0 is placed at the right edge and entry 1 to its left, because each next_from_right
    // call takes the space just left of the previous one.
    for (std::size_t i = 0; i < d.button_count; ++i) {
      const HeaderButton b = d.buttons[i];
      const std::string_view label = header_button_label(d, b, language);
      row.next_from_right(widgets::chip_button_size(label));
      if (widgets::chip_button(palette, label, button_selected(b, in.targets), on)) {
        // Applied in the same frame as the click, so the selected state and the changed flag are
        // current when the caller reads them.
        press_button(d, b, in);
      }
      record_card_control(d.title, label);
    }
    if (in.targets.spectrogram != nullptr) {
      dsp::SpectrogramSettings& s = *in.targets.spectrogram;
      // Placed before its caption so that the caption lands to the switch's left.
      row.next_from_right(ImVec2(widgets::kToggleWidth, widgets::kToggleHeight));
      if (widgets::toggle_switch(palette, s.log_frequency, palette.accent).changed) {
        in.changed = true;
      }
      record_card_control(d.title, "Log Hz");
      const toolkit::LabelStyle caption{kLogHzCaptionSize, palette.text_muted};
      row.next_from_right(toolkit::label_size(caption, "Log Hz"));
      toolkit::label("Log Hz", caption);
    }
  } else {
    // The width is capped at the space left in the row; clickable_text clips the rest. Clicking
    // the summary only expands the card, and collapsing is done through the title.
    const ImVec2 size = toolkit::label_size({kSummarySize}, in.summary);
    const ImRect r = row.next_from_right(ImVec2(std::min(size.x, row.remaining()), size.y));
    if (clickable_text(palette, in.summary, kSummarySize,
                       on ? palette.text_dim : palette.text_muted, r, "summary")
            .clicked) {
      in.expanded = true;
    }
    record_card_control(d.title, "summary");
  }

  // 3. The title in the room the right-hand items leave: one too long for it
  // ends in "…" and shows whole in the hover text.
  std::string title = std::string(in.expanded ? "▾" : toolkit::tr(language, kCollapsedArrow)) +
                      " " + std::string(d.title);
  const float room = row.remaining();
  const auto measure = [](std::string_view t) { return toolkit::label_size({kTitleSize}, t).x; };
  // Measured after the switch and the right-hand items have taken their space, so `room` is
  // exactly what is left for the title.
  const bool cut = measure(title) > room;
  if (cut) {
    // The shortened title ends in "…" and fits within `room` as judged by the same measuring
    // function.
    title = toolkit::truncate_to_width(title, room, measure);
  }
  const ImVec2 size = toolkit::label_size({kTitleSize}, title);
  const ImRect r = row.next(ImVec2(std::min(size.x, room), size.y));
  // Dimmed only when the card is both collapsed and off.
  const Color32 colour = in.expanded || on ? palette.text : palette.text_dim;
  // Hover text is offered only when the title was shortened, and then shows the full card title
  // without the arrow.
  const std::string_view hover = cut ? d.title : std::string_view();
  if (clickable_text(palette, title, kTitleSize, colour, r, "title", hover).clicked) {
    in.expanded = !in.expanded;
  }
  record_card_control(d.title, "title");
  // None unless the switch changed this frame. The caller writes this value into the effect's
  // enabled flag.
  return flipped;
}

std::optional<bool> header(FxSection s, const toolkit::ThemePalette& palette,
                           toolkit::Language language, HeaderInputs in) {
  return show_slot_header(slot_header(s), palette, language, in);
}

}  // namespace

std::optional<bool> show_eq_slot_header(const toolkit::ThemePalette& palette,
                                        toolkit::Language language, bool on, bool& expanded,
                                        std::string_view summary, dsp::ParametricEqConfig& eq,
                                        bool& changed, FxPanelAction& pending) {
  // Only the EQ target is set, so this card's Reset writes the flat EQ and its Render raises
  // RenderEq through `pending`.
  return header(FxSection::Eq, palette, language,
                {on, expanded, summary, {.eq = &eq}, changed, &pending});
}

std::optional<bool> show_compressor_slot_header(const toolkit::ThemePalette& palette,
                                                toolkit::Language language, bool on, bool& expanded,
                                                std::string_view summary,
                                                dsp::CompressorConfig& compressor, bool& changed,
                                                FxPanelAction& pending) {
  return header(FxSection::Compressor, palette, language,
                {on, expanded, summary, {.compressor = &compressor}, changed, &pending});
}

std::optional<bool> show_gate_deesser_slot_header(const toolkit::ThemePalette& palette,
                                                  toolkit::Language language, bool on,
                                                  bool& expanded, std::string_view summary,
                                                  bool& changed, FxPanelAction& pending) {
  // No targets are supplied: this card has no buttons, and only its switch and title react.
  return header(FxSection::GateDeEsser, palette, language,
                {on, expanded, summary, {}, changed, &pending});
}

std::optional<bool> show_noise_reduction_slot_header(const toolkit::ThemePalette& palette,
                                                     toolkit::Language language, bool on,
                                                     bool& expanded, std::string_view summary,
                                                     bool& changed, FxPanelAction& pending) {
  return header(FxSection::NoiseReduction, palette, language,
                {on, expanded, summary, {}, changed, &pending});
}

std::optional<bool> show_delay_slot_header(const toolkit::ThemePalette& palette,
                                           toolkit::Language language, bool on, bool& expanded,
                                           std::string_view summary, dsp::DelayConfig& delay,
                                           bool& changed, FxPanelAction& pending) {
  return header(FxSection::Delay, palette, language,
                {on, expanded, summary, {.delay = &delay}, changed, &pending});
}

std::optional<bool> show_reverb_slot_header(const toolkit::ThemePalette& palette,
                                            toolkit::Language language, bool on, bool& expanded,
                                            std::string_view summary, bool& changed,
                                            FxPanelAction& pending) {
  // Reverb's single Render button needs only `pending`, so no target is supplied.
  return header(FxSection::Reverb, palette, language,
                {on, expanded, summary, {}, changed, &pending});
}

std::optional<bool> show_spectrogram_slot_header(const toolkit::ThemePalette& palette,
                                                 toolkit::Language language, bool& expanded,
                                                 std::string_view summary,
                                                 dsp::SpectrogramSettings& settings,
                                                 bool& spectrogram_changed) {
  // The missing on value together with has_switch false means no switch is drawn, so this returns
  // none. The null pending means no request can be stored.
  return header(
      FxSection::Spectrogram, palette, language,
      {std::nullopt, expanded, summary, {.spectrogram = &settings}, spectrogram_changed, nullptr});
}

std::optional<bool> show_limiter_slot_header(const toolkit::ThemePalette& palette,
                                             toolkit::Language language, bool on, bool& expanded,
                                             std::string_view summary,
                                             dsp::TruePeakLimiterConfig& limiter, bool& changed,
                                             FxPanelAction& pending) {
  // The limiter target serves both Reset (default limiter values) and Auto (flipping
  // auto_release).
  return header(FxSection::Limiter, palette, language,
                {on, expanded, summary, {.limiter = &limiter}, changed, &pending});
}

std::optional<bool> show_master_eq_slot_header(const toolkit::ThemePalette& palette,
                                               toolkit::Language language, bool on, bool& expanded,
                                               std::string_view summary,
                                               dsp::ParametricEqConfig& eq, bool& changed,
                                               FxPanelAction& pending) {
  // Uses the same flat EQ reset as the track EQ but has no Render button, so `pending` is never
  // written.
  return header(FxSection::MasterEq, palette, language,
                {on, expanded, summary, {.eq = &eq}, changed, &pending});
}

std::optional<bool> show_master_comp_slot_header(const toolkit::ThemePalette& palette,
                                                 toolkit::Language language, bool on,
                                                 bool& expanded, std::string_view summary,
                                                 dsp::CompressorConfig& compressor, bool& changed,
                                                 FxPanelAction& pending) {
  return header(FxSection::MasterComp, palette, language,
                {on, expanded, summary, {.compressor = &compressor}, changed, &pending});
}

}  // namespace vorlane::ui::fx
