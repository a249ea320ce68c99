/*
 * Draws and edits a three-band parametric EQ as one ImGui widget, and adds a separate
 * gain-reduction meter. eq_graph_geometry turns the widget rect into a plot area whose x_of and
 * y_of map frequency (logarithmic, 20 Hz to 20 kHz) and gain (±18 dB) to pixels. Each frame,
 * eq_response_graph reads the pointer and picks a band when a drag starts, keeping it in ImGui
 * state storage under the item id across frames. While dragging, it moves that band with
 * eq_drag_step and then paints through paint_eq_graph. paint_eq_graph stacks the grid, the live
 * spectrum, the response curve from eq_response_db (the biquad sections' magnitudes summed in dB)
 * and the numbered handles.
 */
#include "ui/fx/eq_response_graph.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"
#include "dsp/parametric_eq.hpp"
#include "ui/fx/fx_summaries.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/redraw.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::fx {

namespace {

constexpr float kMinHz = 20.0f;
constexpr float kMaxHz = 20000.0f;
// This is ln(1000), the natural log of the 20 kHz / 20 Hz span, so x_of maps that span to 0..1.
constexpr float kLnThousand = 6.9077554f;
constexpr float kGainRange = 18.0f;
// A press farther than this from every handle picks no band.
constexpr float kPickRadius = 24.0f;
constexpr float kHandleRadius = 7.0f;
// Spectrum levels are scaled from this floor (bottom) up to 0 dB (top).
constexpr float kSpectrumFloorDb = -84.0f;
constexpr float kLabelSize = 8.5f;

// Member pointers let one table drive both reading and writing a band's frequency and gain. The
// min and max clamp a dragged frequency, and the label is drawn on the handle.
struct Band {
  float dsp::ParametricEqConfig::*freq;
  float dsp::ParametricEqConfig::*gain;
  float min_hz;
  float max_hz;
  std::string_view label;
};
// Table index + 1 is the band number used by picking, dragging and storage, where 0 means no band.
constexpr std::array<Band, 3> kBands{{
    {&dsp::ParametricEqConfig::low_freq_hz, &dsp::ParametricEqConfig::low_gain_db, 40.0f, 400.0f,
     "1"},
    {&dsp::ParametricEqConfig::mid_freq_hz, &dsp::ParametricEqConfig::mid_gain_db, 250.0f, 6000.0f,
     "2"},
    {&dsp::ParametricEqConfig::high_freq_hz, &dsp::ParametricEqConfig::high_gain_db, 2500.0f,
     16000.0f, "3"},
}};

struct Tick {
  float hz;
  std::string_view label;
};
constexpr std::array<Tick, 8> kTicks{{{50.0f, "50"},
                                      {100.0f, "100"},
                                      {250.0f, "250"},
                                      {500.0f, "500"},
                                      {1000.0f, "1k"},
                                      {2500.0f, "2.5k"},
                                      {5000.0f, "5k"},
                                      {10000.0f, "10k"}}};

/// |H|^2 in dB of one section at angular frequency w.
double section_db(const dsp::Biquad& s, double w) {
  // Inactive sections add 0 dB, so they drop out of the sum.
  if (!s.active) {
    return 0.0;
  }
  const double c1 = std::cos(w);
  const double c2 = std::cos(2.0 * w);
  const double s1 = std::sin(w);
  const double s2 = std::sin(2.0 * w);
  // These are the real and imaginary parts of numerator and denominator at z⁻¹ = e^(−jw), with the
  // imaginary signs dropped because only squares are used. Both the denominator and the ratio are
  // floored at 1e-12, so the result never falls below -120 dB and never divides by zero.
  const double nr = s.b0 + s.b1 * c1 + s.b2 * c2;
  const double ni = s.b1 * s1 + s.b2 * s2;
  const double dr = 1.0 + s.a1 * c1 + s.a2 * c2;
  const double di = s.a1 * s1 + s.a2 * s2;
  const double h2 = (nr * nr + ni * ni) / std::max(dr * dr + di * di, 1e-12);
  return 10.0 * std::log10(std::max(h2, 1e-12));
}

/// The spectrum's colours, given premultiplied, as the straight colours
/// ImGui blends.
struct SpectrumColours {
  toolkit::Color32 fill;
  toolkit::Color32 line;
};
SpectrumColours spectrum_colours(bool dark) {
  return dark ? SpectrumColours{toolkit::from_premultiplied({24, 25, 26, 34}),
                                toolkit::from_premultiplied({73, 75, 77, 95})}
              : SpectrumColours{toolkit::from_premultiplied({9, 9, 10, 28}),
                                toolkit::from_premultiplied({29, 29, 32, 90})};
}

void centred_text(toolkit::Painter& painter, float size, ImVec2 centre, toolkit::Color32 colour,
                  std::string_view text) {
  widgets::draw_centred_text(painter, toolkit::FontFamily::Monospace, size, centre, colour, text);
}

/// Fills between the curve and the 0 dB line. A segment that crosses the
/// line would be a self-crossing quadrilateral, which a convex fill draws
/// wrongly: it is split at the crossing into two triangles.
void fill_to_zero(toolkit::Painter& painter, ImVec2 a, ImVec2 b, float zero,
                  toolkit::Color32 colour) {
  const float da = a.y - zero;
  const float db = b.y - zero;
  if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
    // t is where the segment crosses the zero line: da -10 and db 30 give t = 10/40 = 0.25, a
    // quarter of the way from a to b.
    const float t = da / (da - db);
    const ImVec2 cross(a.x + t * (b.x - a.x), zero);
    painter.triangle_filled(a, cross, ImVec2(a.x, zero), colour);
    painter.triangle_filled(cross, b, ImVec2(b.x, zero), colour);
    return;
  }
  // Endpoints on the same side, or touching the line, give a convex quad that can be filled
  // directly.
  const ImVec2 quad[4] = {a, b, ImVec2(b.x, zero), ImVec2(a.x, zero)};
  painter.convex_polygon_filled(quad, colour);
}

}  // namespace

float EqGraphGeometry::x_of(float hz) const noexcept {
  // The position is ln(hz/20) / ln(1000) across the width: 1000 Hz gives ln 50 / 6.908 ≈ 0.566.
  // Frequencies outside 20 Hz to 20 kHz stick to the edges.
  const float u = std::log(std::clamp(hz, kMinHz, kMaxHz) / kMinHz) / kLnThousand;
  return l + std::clamp(u, 0.0f, 1.0f) * w;
}

float EqGraphGeometry::y_of(float db) const noexcept {
  // Gain is clamped to ±18 and mapped upward from the bottom: -18 is at b, 0 is in the middle and
  // +6 is two thirds up.
  const float v = (std::clamp(db, -kGainRange, kGainRange) + kGainRange) / (2.0f * kGainRange);
  return b - std::clamp(v, 0.0f, 1.0f) * h;
}

EqGraphGeometry eq_graph_geometry(const ImRect& rect) noexcept {
  EqGraphGeometry g;
  g.rect = rect;
  // The curve area is inset 6 px at the sides and 8 px at top and bottom. y, 18 px above the
  // rect's bottom, is the spectrum's baseline and the end of the frequency grid lines, leaving
  // room for their labels.
  g.l = rect.Min.x + 6.0f;
  g.r = rect.Max.x - 6.0f;
  g.w = g.r - g.l;
  g.t = rect.Min.y + 8.0f;
  g.b = rect.Max.y - 8.0f;
  g.h = g.b - g.t;
  g.y = rect.Max.y - 18.0f;
  return g;
}

float eq_curve_frequency(std::size_t i) noexcept {
  // Points are log-spaced, with i = 0 giving 20 Hz and the last index giving 20 kHz. This needs
  // kEqCurvePoints of at least 2.
  return kMinHz * std::pow(1000.0f, static_cast<float>(i) / static_cast<float>(kEqCurvePoints - 1));
}

std::array<float, kEqCurvePoints> eq_response_db(const dsp::ParametricEqConfig& eq,
                                                 std::uint32_t sample_rate) {
  // A fresh ParametricEq is designed from the config at this rate on every call, so nothing is
  // cached between frames.
  dsp::ParametricEq design;
  const auto rate = static_cast<float>(sample_rate);
  dsp::eq_set_params(design, rate, eq);
  // Just below half the rate; above it the curve holds its last value.
  const double top_hz = 0.499 * static_cast<double>(rate);
  std::array<float, kEqCurvePoints> out{};
  for (std::size_t i = 0; i < kEqCurvePoints; ++i) {
    const double hz = std::min(static_cast<double>(eq_curve_frequency(i)), top_hz);
    const double w = dsp::kTwoPiDouble * hz / static_cast<double>(rate);
    double sum = 0.0;
    for (const dsp::Biquad& s : design.sections) {
      // The sections are in series, so summing their dB multiplies their magnitudes.
      sum += section_db(s, w);
    }
    out[i] = static_cast<float>(sum);
  }
  return out;
}

std::optional<std::array<ImVec2, kAnalyserBands>> eq_spectrum_points(
    const EqGraphGeometry& g, std::span<const float, kAnalyserBands> spectrum_db) {
  // When every band is at or below the floor, there is no spectrum, and nothing is drawn.
  if (std::none_of(spectrum_db.begin(), spectrum_db.end(),
                   [](float v) { return v > kSpectrumFloorDb; })) {
    return std::nullopt;
  }
  std::array<ImVec2, kAnalyserBands> points{};
  const float span = std::max(g.y - g.t, 12.0f);
  for (std::size_t i = 0; i < kAnalyserBands; ++i) {
    // Bands sit at their centres, spread evenly across the width by index, not by the graph's log
    // frequency axis.
    const float x = g.l + (static_cast<float>(i) + 0.5f) / static_cast<float>(kAnalyserBands) * g.w;
    // Heights are measured up from the spectrum baseline over at least 12 px: -42 dB gives level
    // 0.5.
    const float level =
        std::clamp((spectrum_db[i] - kSpectrumFloorDb) / -kSpectrumFloorDb, 0.0f, 1.0f);
    points[i] = ImVec2(x, g.y - level * span);
  }
  return points;
}

std::array<ImVec2, 3> eq_handle_positions(const EqGraphGeometry& g,
                                          const dsp::ParametricEqConfig& eq) {
  std::array<ImVec2, 3> out{};
  for (std::size_t i = 0; i < kBands.size(); ++i) {
    // Positions go through x_of and y_of, so settings outside the axes show their handle pinned at
    // the edge.
    out[i] = ImVec2(g.x_of(eq.*kBands[i].freq), g.y_of(eq.*kBands[i].gain));
  }
  return out;
}

int eq_pick_band(const std::array<ImVec2, 3>& handles, ImVec2 p) noexcept {
  // Starts as "none" with the pick radius as the distance to beat. For example, distances of 30,
  // 10 and 10 px pick band 2.
  int best = 0;
  float best_d = kPickRadius;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const float d = std::hypot(handles[i].x - p.x, handles[i].y - p.y);
    if (d < best_d) {  // strictly nearer: equal distances keep the lower band
      best = static_cast<int>(i) + 1;
      best_d = d;
    }
  }
  return best;
}

void eq_drag_step(dsp::ParametricEqConfig& eq, int band, const EqGraphGeometry& g,
                  ImVec2 p) noexcept {
  // Band 0 (no pick) and any out-of-range number leave the config untouched.
  if (band < 1 || band > 3) {
    return;
  }
  // Dragging a handle switches the EQ on, even if it was bypassed.
  eq.enabled = true;
  // This is the inverse of x_of and y_of, with the pointer beyond the plot clamped to its edges.
  // At the horizontal middle, u 0.5 gives 20 × √1000 ≈ 632 Hz, which band 1 then clamps to 400. v
  // 0.75 gives 0.75 × 36 - 18 = 9 dB.
  const float u = std::max((p.x - g.l) / std::max(g.w, 1.0f), 0.0f);
  const float v = std::max((g.b - p.y) / std::max(g.h, 1.0f), 0.0f);
  const float hz = kMinHz * std::pow(1000.0f, std::min(u, 1.0f));
  const float db =
      std::clamp(std::min(v, 1.0f) * 2.0f * kGainRange - kGainRange, -kGainRange, kGainRange);
  const Band& b = kBands[static_cast<std::size_t>(band - 1)];
  eq.*b.freq = std::clamp(hz, b.min_hz, b.max_hz);
  eq.*b.gain = db;
}

void paint_eq_graph(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                    const EqGraphGeometry& g, const dsp::ParametricEqConfig& eq,
                    std::uint32_t sample_rate, std::span<const float, kAnalyserBands> spectrum_db,
                    int drag_band) {
  const ImRect& rect = g.rect;
  // Everything is clipped to the widget. Later layers draw over earlier ones: background, grids,
  // spectrum, curve, then handles and border.
  painter.push_clip_rect(rect.Min, rect.Max);
  painter.rect_filled(rect.Min, rect.Max, palette.bg, 6.0f);
  // Frequency grid and its labels.
  for (const Tick& tick : kTicks) {
    const float x = g.x_of(tick.hz);
    painter.line(ImVec2(x, g.t), ImVec2(x, g.y), palette.grid_line, 0.6f);
    const ImVec2 size = painter.text_size(toolkit::FontFamily::Monospace, kLabelSize, tick.label);
    painter.text(toolkit::FontFamily::Monospace, kLabelSize,
                 ImVec2(x - size.x * 0.5f, rect.Max.y - 2.0f - size.y), palette.text_muted,
                 tick.label);
  }
  // Gain grid: -12, -6, 0, +6, +12 dB.
  for (int k = 1; k <= 5; ++k) {
    // The plot height is split into six 6 dB steps, and k = 3 is the 0 dB line, drawn stronger.
    const float y = g.b - static_cast<float>(k) * g.h / 6.0f;
    painter.line(ImVec2(g.l, y), ImVec2(g.r, y), k == 3 ? palette.border_strong : palette.grid_line,
                 0.8f);
  }
  // The live spectrum.
  if (const auto points = eq_spectrum_points(g, spectrum_db)) {
    const SpectrumColours c = spectrum_colours(palette.dark);
    for (std::size_t i = 0; i + 1 < points->size(); ++i) {
      const ImVec2 a = (*points)[i];
      const ImVec2 b = (*points)[i + 1];
      // Each pair of neighbouring points is filled down to the spectrum baseline, giving an area
      // under the line.
      const ImVec2 quad[4] = {a, b, ImVec2(b.x, g.y), ImVec2(a.x, g.y)};
      painter.convex_polygon_filled(quad, c.fill);
    }
    painter.polyline(*points, c.line, 1.0f, false);
  }
  // The response curve, its fill to 0 dB and its line.
  const std::array<float, kEqCurvePoints> db = eq_response_db(eq, sample_rate);
  std::array<ImVec2, kEqCurvePoints> curve{};
  for (std::size_t i = 0; i < kEqCurvePoints; ++i) {
    curve[i] = ImVec2(g.x_of(eq_curve_frequency(i)), g.y_of(db[i]));
  }
  // A bypassed EQ is drawn in muted colours with a fainter fill.
  const toolkit::Color32 fill = eq.enabled ? toolkit::with_alpha(palette.accent, 24)
                                           : toolkit::with_alpha(palette.text_muted, 14);
  for (std::size_t i = 0; i + 1 < kEqCurvePoints; ++i) {
    fill_to_zero(painter, curve[i], curve[i + 1], g.zero_db_y(), fill);
  }
  painter.polyline(curve, eq.enabled ? palette.accent : palette.text_muted, 1.8f, false);
  // Handles 1, 2, 3.
  const std::array<ImVec2, 3> handles = eq_handle_positions(g, eq);
  for (std::size_t i = 0; i < handles.size(); ++i) {
    // The handle being dragged is filled with the accent colour, and its number is drawn in white.
    const bool dragged = drag_band == static_cast<int>(i) + 1;
    painter.circle_filled(handles[i], kHandleRadius, dragged ? palette.accent : palette.surface);
    painter.circle(handles[i], kHandleRadius, eq.enabled ? palette.accent : palette.border_strong,
                   1.4f);
    const toolkit::Color32 number = dragged      ? widgets::kWhite
                                    : eq.enabled ? palette.text
                                                 : palette.text_muted;
    centred_text(painter, kLabelSize, handles[i], number, kBands[i].label);
  }
  painter.rect(rect.Min, rect.Max, palette.border, 6.0f, 1.0f);
  painter.pop_clip_rect();
}

bool eq_response_graph(const toolkit::ThemePalette& palette, dsp::ParametricEqConfig& eq,
                       std::uint32_t sample_rate,
                       std::span<const float, kAnalyserBands> spectrum_db, float width,
                       float height) {
  // No item means nothing is laid out or drawn this frame, and the result is false.
  const std::optional<widgets::WidgetItem> item =
      widgets::take_widget_item(ImVec2(width, height), "eq_graph");
  if (!item) {
    return false;
  }
  const toolkit::PointerResponse r =
      toolkit::pointer_response(item->id, item->rect, toolkit::PressButtons::Any);
  const EqGraphGeometry g = eq_graph_geometry(item->rect);
  ImGuiStorage& storage = *ImGui::GetStateStorage();
  bool changed = false;
  // Stored under the widget's id in ImGui's state storage, so the picked band survives until
  // release across frames.
  if (r.drag_started) {
    // The drag is reported once the pointer crossed the threshold: the band
    // is picked where the press began, so a quick flick still catches it.
    storage.SetInt(item->id, eq_pick_band(eq_handle_positions(g, eq), r.press_origin));
  }
  int band = storage.GetInt(item->id, 0);
  // On the release frame, a zero delta means no new position, so releasing alone neither writes
  // nor reports a change.
  const bool moved = !r.drag_stopped || r.delta.x != 0.0f || r.delta.y != 0.0f;
  // An invalid pointer position is never turned into a frequency or gain.
  if (r.dragged && moved && band != 0 && ImGui::IsMousePosValid(&r.pos)) {
    const bool was_on = eq.enabled;
    eq_drag_step(eq, band, g, r.pos);
    changed = true;
    if (!was_on) {
      // The card's header above drew the EQ off in this frame.
      toolkit::request_redraw();
    }
  }
  // Storage is cleared on release. The local band stays set on that frame only if a drag happened,
  // so the handle still paints as dragged once more.
  if ((r.drag_stopped || !r.held) && band != 0) {
    storage.SetInt(item->id, 0);
    if (!r.dragged) {
      band = 0;
    }
  }
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  paint_eq_graph(painter, palette, g, eq, sample_rate, spectrum_db, band);
  widgets::record_widget("eq_graph", "", item->rect);
  return changed;
}

float gain_reduction_amount(float gain_reduction_db) noexcept {
  // Only cuts count: -6 dB gives 0.25, -30 dB gives 1, and positive values give 0.
  return std::clamp(-gain_reduction_db, 0.0f, 24.0f) / 24.0f;
}

std::string gain_reduction_text(float gain_reduction_db) {
  // The sign and one decimal come from format_signed, and the unit is appended.
  return format_signed(gain_reduction_db, 1) + " dB";
}

void paint_gain_reduction_meter(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                                const ImRect& rect, float gain_reduction_db) {
  painter.rect_filled(rect.Min, rect.Max, palette.sunken_bg, 4.0f);
  painter.rect(rect.Min, rect.Max, palette.border, 4.0f, 1.0f);
  const float amount = gain_reduction_amount(gain_reduction_db);
  // The bar grows from the right edge inward, 2 px inside the border. Amounts of 0.004 or less
  // (about 0.1 dB) draw no bar.
  if (amount > 0.004f) {
    const float right = rect.Max.x - 2.0f;
    const float left = right - (right - (rect.Min.x + 2.0f)) * amount;
    painter.rect_filled(ImVec2(left, rect.Min.y + 2.0f), ImVec2(right, rect.Max.y - 2.0f),
                        palette.warning, 2.0f);
  }
  const float cy = rect.GetCenter().y;
  const ImVec2 gr = painter.text_size(toolkit::FontFamily::Monospace, 9.5f, "GR");
  painter.text(toolkit::FontFamily::Monospace, 9.5f, ImVec2(rect.Min.x + 8.0f, cy - gr.y * 0.5f),
               palette.text_muted, "GR");
  const std::string value = gain_reduction_text(gain_reduction_db);
  const ImVec2 size = painter.text_size(toolkit::FontFamily::Monospace, 10.0f, value);
  painter.text(toolkit::FontFamily::Monospace, 10.0f,
               ImVec2(rect.Max.x - 8.0f - size.x, cy - size.y * 0.5f), palette.text, value);
}

void gain_reduction_meter(const toolkit::ThemePalette& palette, float gain_reduction_db,
                          float width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // A collapsed or hidden window lays out and draws nothing.
  if (window->SkipItems) {
    return;
  }
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect rect(pos, ImVec2(pos.x + width, pos.y + kGainReductionMeterHeight));
  // ItemSize only advances the layout cursor. No item id is added, so the meter reserves space but
  // takes no pointer input.
  ImGui::ItemSize(rect.GetSize());
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  paint_gain_reduction_meter(painter, palette, rect, gain_reduction_db);
  widgets::record_widget("gr_meter", "", rect);
}

}  // namespace vorlane::ui::fx
