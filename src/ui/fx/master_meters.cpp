/*
 * Turns one frame's analyser snapshot into the master card's meters: a mid/side stereo scope of
 * the latest sample pairs, and two framed boxes of true-peak and loudness readouts. Pure helpers
 * compute sizes, scope coordinates, texts and colours. master_meter_look gathers them into a
 * MasterMeterLook, which the show_* functions lay out in the current ImGui window.
 * show_stereo_field_row places the scope square and then a group beside it holding both boxes. The
 * header row is drawn separately and is the only part that changes caller state (the pending
 * action and the mono flag). Controls are recorded by rectangle under the card title so tests can
 * find them.
 */
#include "ui/fx/master_meters.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ui/fx/fx_summaries.hpp"
#include "ui/fx/slot_headers.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::fx {

const toolkit::LocalText kResetMetersLabel{"Đặt lại đo", "Reset Meters", "リセット", "重置表头",
                                           "미터 초기화"};
const toolkit::LocalText kMonoOnLabel{"MONO BẬT", "MONO ON", "MONO オン", "MONO 开", "MONO 켜짐"};
const toolkit::LocalText kMonoOnHover{
    "Đang kiểm âm Mono — Click để quay về Stereo", "Mono Check active — Click to return to Stereo",
    "モノラル監視中 — クリックでステレオへ戻す", "正在单声道监听 — 点击恢复立体声",
    "모노 체크 켜짐 — 클릭하여 스테레오로 복귀"};
const toolkit::LocalText kLatencyHover{
    "Plugin Delay Compensation: tự động bù độ trễ giữa các track & Master Limiter.",
    "Plugin Delay Compensation: auto-aligns track & Master Limiter latencies.",
    "プラグイン遅延補正 (PDC): トラックとマスターリミッターの遅延を自動補正します。",
    "插件延迟补偿 (PDC)：自动对齐各轨道与母带限制器延迟。",
    "플러그인 지연 보정 (PDC): 트랙과 마스터 리미터 지연을 자동 정렬합니다."};

namespace {

using toolkit::Color32;
using toolkit::FontFamily;

constexpr float kScopeRounding = 6.0f;
constexpr float kDotRadius = 1.35f;
/// |left| and |right| at or below this count as silence for the trace.
constexpr float kScopeSilence = 0.002f;
constexpr float kHoldOverDb = -0.1f;
// Below this, latency shows as "PDC 0ms" in the muted colour; at or above it, the formatted value
// is shown in the accent colour.
constexpr float kLatencyShownMs = 0.05f;

constexpr float kTitleSize = 12.0f;
constexpr float kMonoTextSize = 9.0f;
constexpr float kCaptionSize = 8.5f;
constexpr float kPeakSize = 9.5f;
constexpr float kValueSize = 12.0f;
constexpr float kShortTermSize = 9.5f;
constexpr float kLatencySize = 8.8f;
constexpr float kColumnSpacing = 4.0f;

// The placeholder wins at or below kNoSignalDb, so exactly -69.5 reads "--.-" while -69.4 shows
// its number. The text is formatted by the caller either way.
std::string no_signal_or(float db, std::string text) {
  return db <= kNoSignalDb ? std::string("--.-") : std::move(text);
}

/// Text left-aligned at `x`, centred vertically on `y`.
void text_mid_left(toolkit::Painter& p, float size, float x, float y, Color32 c,
                   std::string_view text) {
  // Subtracts half the measured height so that y is the text's vertical middle rather than its
  // top.
  const ImVec2 s = p.text_size(FontFamily::Monospace, size, text);
  p.text(FontFamily::Monospace, size, ImVec2(x, y - s.y * 0.5f), c, text);
}

/// Text right-aligned at `x`, centred vertically on `y`.
void text_mid_right(toolkit::Painter& p, float size, float x, float y, Color32 c,
                    std::string_view text) {
  // Shifts left by the full measured width so the text ends at x.
  const ImVec2 s = p.text_size(FontFamily::Monospace, size, text);
  p.text(FontFamily::Monospace, size, ImVec2(x - s.x, y - s.y * 0.5f), c, text);
}

/// The hover text of the item `id`, once the theme's delay has passed. Never
/// a format string.
void hover_text(ImGuiID id, bool hovered, std::string_view text) {
  // Reads ImGui's internal context because HoveredId and HoveredIdTimer let the tooltip wait for
  // the theme delay, which the plain hovered flag cannot. The id check keeps the tooltip away
  // while another item holds the hover.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (hovered && g.HoveredId == id && g.HoveredIdTimer >= toolkit::kTooltipDelaySeconds) {
    // The view is copied into a std::string because a string_view need not be null-terminated;
    // passing it through "%s" keeps any '%' in a translation literal.
    const std::string shown(text);
    ImGui::SetTooltip("%s", shown.c_str());
  }
}

/// Records a control of the card by its rectangle, for tests.
void record_rect(std::string_view control, const ImRect& rect) {
  // Ids take the form "<card title>/<control>", e.g. "Stereo Field & Loudness/scope".
  toolkit::record_widget_rect(std::string(kStereoFieldTitle) + "/" + std::string(control), rect);
}

/// A monospace label (see `toolkit::label`).
ImRect mono_label(std::string_view text, float size, Color32 colour, bool strong = false) {
  return toolkit::label(text, toolkit::LabelStyle{size, colour, strong, FontFamily::Monospace});
}

ImVec2 mono_size(std::string_view text, float size, bool strong = false) {
  // Only the size is wanted here, so the colour is left default.
  return toolkit::label_size(toolkit::LabelStyle{size, {}, strong, FontFamily::Monospace}, text);
}

toolkit::FrameSpec meter_box_style(const toolkit::ThemePalette& palette, Color32 outline) {
  return toolkit::FrameSpec{.fill = palette.bg,
                            .stroke_width = 1.0f,
                            .stroke = outline,
                            .rounding = 5.0f,
                            .margins = {7.0f, 7.0f, 5.0f, 5.0f}};
}

}  // namespace

// ---- sizes and the scope's geometry --------------------------------------------

StereoFieldSizes stereo_field_sizes(float available_width) noexcept {
  // Example: 240 points gives a scope of clamp(105.6, 96, 122) = 105.6 and a column of 240 - 105.6
  // - 8 = 126.4. At 200 points the scope is raised to 96 and the column from 96 to 100.
  const float scope = std::clamp(0.44f * available_width, 96.0f, 122.0f);
  return {scope, std::max(available_width - scope - 8.0f, 100.0f)};
}

float scope_radius(float side) noexcept {
  // Leaves a 12-point margin for the axis labels, with 16 as the floor: side 100 gives 38, side 40
  // gives 16.
  return std::max(0.5f * side - 12.0f, 16.0f);
}

ImVec2 scope_point(float left, float right, ImVec2 centre, float radius) noexcept {
  // 0.70710677 is 1/sqrt(2), so this rotates the (left, right) plane by 45 degrees: side = (R -
  // L)/sqrt(2) and mid = (L + R)/sqrt(2), both scaled by the radius. Full-scale mono (1, 1) gives
  // mid = sqrt(2) * radius, which lies beyond the circle.
  const float k = 0.70710677f * radius;
  float side = (right - left) * k;
  float mid = (left + right) * k;
  const float rho = std::sqrt(side * side + mid * mid);
  // An outside point is scaled back along its own ray, so its direction is kept and only its
  // length is clipped to the radius.
  if (rho > radius) {
    side *= radius / rho;
    mid *= radius / rho;
  }
  // Screen y grows downward, so mid is subtracted to put in-phase mono at the top. Left only (1,
  // 0) gives side = -k and mid = +k, which lands upper left.
  return ImVec2(centre.x + side, centre.y - mid);
}

bool scope_has_trace(std::span<const std::array<float, 2>> points) noexcept {
  // An empty span yields false, so no trace is drawn until pairs arrive.
  return std::ranges::any_of(points, [](const std::array<float, 2>& p) {
    return std::fabs(p[0]) > kScopeSilence || std::fabs(p[1]) > kScopeSilence;
  });
}

void paint_stereo_scope(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                        const ImRect& square, std::span<const std::array<float, 2>> points) {
  // Everything drawn from here to pop_clip_rect is clipped to the square.
  painter.push_clip_rect(square.Min, square.Max);
  const ImVec2 c = square.GetCenter();
  // Uses the shorter side so the circle fits a rectangle that is not square.
  const float e = scope_radius(std::min(square.GetWidth(), square.GetHeight()));
  // k is the radius times 1/sqrt(2): the x and y offset where the 45-degree diagonals, the L and R
  // axes, meet the circle.
  const float k = 0.70710677f * e;
  const Color32 grid = toolkit::with_alpha(palette.border_strong, 115);
  painter.rect_filled(square.Min, square.Max, palette.bg, kScopeRounding);

  painter.circle(c, e, grid, 1.0f);
  painter.circle(c, e * 0.5f, grid, 0.8f);
  // The vertical mono axis uses the plain border colour; the horizontal side axis and the
  // diagonals use the faded grid colour.
  painter.line(ImVec2(c.x, c.y - e), ImVec2(c.x, c.y + e), palette.border, 0.8f);
  painter.line(ImVec2(c.x - e, c.y), ImVec2(c.x + e, c.y), grid, 0.8f);
  painter.line(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), grid, 0.8f);
  painter.line(ImVec2(c.x + k, c.y - k), ImVec2(c.x - k, c.y + k), grid, 0.8f);

  const Color32 label = palette.text_muted;
  // M sits at the top, L and R just outside the upper ends of the diagonals, and -S and +S at the
  // horizontal extremes, matching the sign of side in scope_point.
  widgets::draw_centred_text(painter, FontFamily::Monospace, 8.5f, ImVec2(c.x, square.Min.y + 7.0f),
                             label, "M");
  widgets::draw_centred_text(painter, FontFamily::Monospace, 8.5f,
                             ImVec2(c.x - k - 6.0f, c.y - k - 2.0f), label, "L");
  widgets::draw_centred_text(painter, FontFamily::Monospace, 8.5f,
                             ImVec2(c.x + k + 6.0f, c.y - k - 2.0f), label, "R");
  text_mid_left(painter, 7.5f, square.Min.x + 8.0f, c.y, label, "-S");
  text_mid_right(painter, 7.5f, square.Max.x - 8.0f, c.y, label, "+S");

  if (scope_has_trace(points)) {
    // The trail's alpha differs between dark and light palettes; the dots use the full accent
    // colour.
    const Color32 trail = toolkit::with_alpha(palette.accent, palette.dark ? 175 : 155);
    ImVec2 previous{};
    bool first = true;
    // Each point after the first is joined to its predecessor, so the trace is a polyline in
    // snapshot order with a dot at every pair.
    for (const auto& p : points) {
      const ImVec2 at = scope_point(p[0], p[1], c, e);
      if (!first) {
        painter.line(previous, at, trail, 1.0f);
      }
      painter.circle_filled(at, kDotRadius, palette.accent);
      previous = at;
      first = false;
    }
  }
  // The frame is drawn last so it sits above the trace and background.
  painter.rect(square.Min, square.Max, palette.border, kScopeRounding, 1.0f);
  painter.pop_clip_rect();
}

// ---- readouts ---------------------------------------------------------------------

std::string true_peak_text(float db) {
  return no_signal_or(db, format_signed(db, 1));
}

std::string true_peak_hold_text(float db) {
  return "MAX " + true_peak_text(db);
}

std::string integrated_text(float lufs) {
  return no_signal_or(lufs, format_fixed(lufs, 1));
}

std::string short_term_text(float lufs) {
  return "ST " + integrated_text(lufs);
}

std::string latency_text(float ms) {
  return ms >= kLatencyShownMs ? fmt::format("PDC {}ms", format_fixed(ms, 1))
                               : std::string("PDC 0ms");
}

Color32 true_peak_colour(const toolkit::ThemePalette& palette, float db) noexcept {
  // Muted for no signal, danger above -0.1 dB, otherwise dim: -3 reads dim and -0.05 reads red.
  if (db <= kNoSignalDb) {
    return palette.text_muted;
  }
  return db > kHoldOverDb ? palette.danger : palette.text_dim;
}

Color32 true_peak_hold_colour(const toolkit::ThemePalette& palette, float db) noexcept {
  // Checked from loudest down because the bands nest: above -0.1 is danger, above -1 (e.g. -0.5)
  // is warning, above the no-signal floor is normal text, and anything lower is muted.
  if (db > kHoldOverDb) {
    return palette.danger;
  }
  if (db > -1.0f) {
    return palette.warning;
  }
  return db > kNoSignalDb ? palette.text : palette.text_muted;
}

bool true_peak_hold_over(float db) noexcept {
  return db > kHoldOverDb;
}

MasterMeterLook master_meter_look(const toolkit::ThemePalette& palette,
                                  const AnalyserSnapshot& readings) {
  // Each reading is fetched once and used for both its text and its colour, so the two always
  // agree.
  const float peak = readings.true_peak_db();
  const float hold = readings.true_peak_hold_db();
  const float integrated = readings.integrated_lufs();
  const float latency = readings.latency_ms();
  return MasterMeterLook{
      .peak = true_peak_text(peak),
      .peak_colour = true_peak_colour(palette, peak),
      .hold = true_peak_hold_text(hold),
      .hold_colour = true_peak_hold_colour(palette, hold),
      .peak_box_outline = true_peak_hold_over(hold) ? palette.danger : palette.border,
      .integrated = integrated_text(integrated),
      .integrated_colour = integrated <= kNoSignalDb ? palette.text_muted : palette.text,
      .short_term = short_term_text(readings.short_term_lufs()),
      .latency = latency_text(latency),
      .latency_colour = latency >= kLatencyShownMs ? palette.accent : palette.text_muted,
  };
}

// ---- in the current window ----------------------------------------------------------

void show_stereo_field_header(const toolkit::ThemePalette& palette, toolkit::Language language,
                              FxPanelAction& pending, bool& mono_monitor, bool& changed) {
  const toolkit::LabelStyle title_style{kTitleSize, palette.text, true};
  const ImVec2 title = toolkit::label_size(title_style, kStereoFieldTitle);
  // The row is as tall as the larger of the title and a frame, so the chip buttons fit beside the
  // title.
  toolkit::HorizontalRow row(std::max(title.y, ImGui::GetFrameHeight()));
  row.next(title);
  toolkit::label(kStereoFieldTitle, title_style);
  record_card_control(kStereoFieldTitle, "title");

  const std::string_view reset = toolkit::tr(language, kResetMetersLabel);
  // The chip is measured before it is placed so that next_from_right can right-align it.
  const ImVec2 chip = widgets::chip_button_size(
      toolkit::measure_text(FontFamily::Proportional, widgets::kChipTextSize, reset),
      ImGui::GetStyle().FramePadding, ImGui::GetFrameHeight());
  row.next_from_right(chip);
  if (widgets::chip_button(palette, reset, false, true)) {
    // Only the request is stored here; the meters are reset wherever pending is consumed.
    pending = FxPanelAction{.code = static_cast<std::uint8_t>(FxPanelCode::ResetMeters)};
  }
  // Without the mono check, the row ends after the reset chip.
  if (!mono_monitor) {
    return;
  }
  const std::string_view mono = toolkit::tr(language, kMonoOnLabel);
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const ImVec2 text = toolkit::measure_text(FontFamily::Monospace, kMonoTextSize, mono);
  // Given the reset chip's height so the row's items line up.
  row.next_from_right(ImVec2(text.x + 2.0f * padding.x, chip.y));
  const auto item = widgets::take_widget_item(ImVec2(text.x + 2.0f * padding.x, chip.y), "mono");
  // With no item returned, the mono button is neither drawn nor clickable this frame.
  if (!item) {
    return;
  }
  const toolkit::PointerResponse r = toolkit::pointer_response(item->id, item->rect);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  painter.rect_filled(item->rect.Min, item->rect.Max, palette.accent, 4.0f);
  widgets::draw_centred_text(painter, FontFamily::Monospace, kMonoTextSize, item->rect.GetCenter(),
                             widgets::kWhite, mono);
  hover_text(item->id, r.hovered, toolkit::tr(language, kMonoOnHover));
  record_rect("mono", item->rect);
  // A click can only switch the check off; changed tells the caller that the config was edited.
  if (r.clicked) {
    mono_monitor = false;
    changed = true;
  }
}

void show_true_peak_readout(const toolkit::ThemePalette& palette, const MasterMeterLook& look) {
  const ImVec2 caption = mono_size("TRUE PEAK", kCaptionSize);
  const ImVec2 value = mono_size(look.peak, kPeakSize);
  // Caption at the left and value at the right edge of the box.
  toolkit::HorizontalRow row(std::max(caption.y, value.y));
  row.next(caption);
  mono_label("TRUE PEAK", kCaptionSize, palette.text_muted);
  row.next_from_right(value);
  mono_label(look.peak, kPeakSize, look.peak_colour);
  record_card_control(kStereoFieldTitle, "true peak");
}

void show_true_peak_hold_readout(const toolkit::ThemePalette& palette,
                                 const MasterMeterLook& look) {
  const ImVec2 value = mono_size(look.hold, kValueSize, true);
  const ImVec2 unit = mono_size("dBTP", kCaptionSize);
  toolkit::HorizontalRow row(std::max(value.y, unit.y));
  // Value and unit are both placed from the left, so the unit follows the value.
  row.next(value);
  mono_label(look.hold, kValueSize, look.hold_colour, true);
  record_card_control(kStereoFieldTitle, "hold");
  row.next(unit);
  mono_label("dBTP", kCaptionSize, palette.text_muted);
}

void show_integrated_readout(const toolkit::ThemePalette& palette, const MasterMeterLook& look) {
  const ImVec2 caption = mono_size("INT", kCaptionSize);
  const ImVec2 value = mono_size(look.integrated, kValueSize, true);
  const ImVec2 unit = mono_size("LUFS", kCaptionSize);
  // The unit has the caption's size and font, so its height is already covered by the caption.
  toolkit::HorizontalRow row(std::max(caption.y, value.y));
  row.next(caption);
  mono_label("INT", kCaptionSize, palette.text_muted);
  row.next(value);
  mono_label(look.integrated, kValueSize, look.integrated_colour, true);
  record_card_control(kStereoFieldTitle, "integrated");
  row.next_from_right(unit);
  mono_label("LUFS", kCaptionSize, palette.text_muted);
}

void show_short_term_readout(const toolkit::ThemePalette& palette, toolkit::Language language,
                             const MasterMeterLook& look) {
  const ImVec2 value = mono_size(look.short_term, kShortTermSize);
  const ImVec2 latency = mono_size(look.latency, kLatencySize);
  toolkit::HorizontalRow row(std::max(value.y, latency.y));
  row.next(value);
  mono_label(look.short_term, kShortTermSize, palette.text_dim);
  record_card_control(kStereoFieldTitle, "short term");
  row.next_from_right(latency);
  // The latency text is a widget item rather than a plain label so that it can carry a hover
  // tooltip.
  const auto item = widgets::take_widget_item(latency, "latency");
  if (!item) {
    return;
  }
  const toolkit::PointerResponse r = toolkit::pointer_response(item->id, item->rect);
  // Drawn at the item's corner with add_label_text because the item has already taken the layout
  // space.
  toolkit::add_label_text(
      *ImGui::GetWindowDrawList(), item->rect.Min,
      toolkit::LabelStyle{kLatencySize, look.latency_colour, false, FontFamily::Monospace},
      look.latency);
  hover_text(item->id, r.hovered, toolkit::tr(language, kLatencyHover));
  record_rect("latency", item->rect);
}

void show_master_meter_cards(const toolkit::ThemePalette& palette, toolkit::Language language,
                             float column_width, const MasterMeterLook& look) {
  // Sets the vertical spacing to 4 points between the boxes and their rows; this push must be
  // matched by the pop after both scopes close.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                      ImVec2(ImGui::GetStyle().ItemSpacing.x, kColumnSpacing));
  {
    // The braces end each FrameScope before the next box begins; end() returns the box rectangle
    // for recording.
    toolkit::FrameScope box(meter_box_style(palette, look.peak_box_outline), column_width);
    show_true_peak_readout(palette, look);
    show_true_peak_hold_readout(palette, look);
    record_rect("true peak box", box.end());
  }
  {
    toolkit::FrameScope box(meter_box_style(palette, palette.border), column_width);
    show_integrated_readout(palette, look);
    show_short_term_readout(palette, language, look);
    record_rect("loudness box", box.end());
  }
  ImGui::PopStyleVar();
}

void show_stereo_field_row(const toolkit::ThemePalette& palette, toolkit::Language language,
                           const StereoFieldSizes& sizes, const AnalyserSnapshot& readings) {
  const ImVec2 square(sizes.scope, sizes.scope);
  if (const auto item = widgets::take_widget_item(square, "stereo_scope")) {
    toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
    paint_stereo_scope(painter, palette, item->rect, readings.scope_points);
    record_rect("scope", item->rect);
  }
  // Leaves a 6-point gap between the scope and the meter column.
  ImGui::SameLine(0.0f, 6.0f);
  // The group makes both boxes stack vertically as one item to the right of the scope.
  ImGui::BeginGroup();
  // The look is built from the snapshot on every call; nothing is cached between frames.
  show_master_meter_cards(palette, language, sizes.column, master_meter_look(palette, readings));
  ImGui::EndGroup();
}

}  // namespace vorlane::ui::fx
