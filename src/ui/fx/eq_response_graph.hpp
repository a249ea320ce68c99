#pragma once
// The two displays of the effects panel: the EQ's frequency response over
// the live spectrum, with its three tone bands dragged on the curve, and the
// thin gain-reduction bar of a compressor or limiter.
//
// The geometry, the response, the spectrum points, the band pick and the
// drag step are pure functions; `paint_eq_graph` paints through a `Painter`;
// `eq_response_graph` runs the interaction and then paints. The band being
// dragged lives in ImGui's per-window state storage under the graph's id.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/fx_config.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::toolkit {
class Painter;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::fx {

/// Where the graph's scales lie inside its rectangle.
struct EqGraphGeometry {
  ImRect rect;
  float l = 0.0f;  ///< plot left
  float r = 0.0f;  ///< plot right
  float w = 0.0f;  ///< plot width
  float t = 0.0f;  ///< plot top (+18 dB)
  float b = 0.0f;  ///< gain base (-18 dB)
  float h = 0.0f;  ///< gain height
  float y = 0.0f;  ///< lower edge of the frequency grid and the spectrum

  /// 20 Hz .. 20 kHz, logarithmic; clamped.
  float x_of(float hz) const noexcept;
  /// -18 .. +18 dB; clamped.
  float y_of(float db) const noexcept;
  float zero_db_y() const noexcept { return b - h * 0.5f; }
};
EqGraphGeometry eq_graph_geometry(const ImRect& rect) noexcept;

inline constexpr std::size_t kEqCurvePoints = 112;

/// Frequency of curve point i: 20 x 1000^(i / 111) Hz.
float eq_curve_frequency(std::size_t i) noexcept;

/// The response in dB at the 112 curve frequencies: the sum of the five
/// sections of the EQ designed at `sample_rate`. Above just below half the
/// rate the value there holds flat (a low-rate project would otherwise show
/// the mirrored response).
std::array<float, kEqCurvePoints> eq_response_db(const dsp::ParametricEqConfig& eq,
                                                 std::uint32_t sample_rate);

/// The spectrum's 64 points; none while every level is at or below -84 dB.
std::optional<std::array<ImVec2, kAnalyserBands>> eq_spectrum_points(
    const EqGraphGeometry& g, std::span<const float, kAnalyserBands> spectrum_db);

/// Handle positions of bands 1, 2 and 3.
std::array<ImVec2, 3> eq_handle_positions(const EqGraphGeometry& g,
                                          const dsp::ParametricEqConfig& eq);

/// The band (1..3) whose handle is nearest to `p` and under 24 points away;
/// on equal distances the lower number. 0 for none.
int eq_pick_band(const std::array<ImVec2, 3>& handles, ImVec2 p) noexcept;

/// One drag frame of `band` at pointer `p`: switches the EQ on and writes the
/// band's frequency (within its range) and gain.
void eq_drag_step(dsp::ParametricEqConfig& eq, int band, const EqGraphGeometry& g,
                  ImVec2 p) noexcept;

/// Paints the graph in its order: background, grids, spectrum, curve fill,
/// curve, handles (`drag_band` highlighted, 0 for none), frame.
void paint_eq_graph(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                    const EqGraphGeometry& g, const dsp::ParametricEqConfig& eq,
                    std::uint32_t sample_rate, std::span<const float, kAnalyserBands> spectrum_db,
                    int drag_band);

/// The graph, `width` x `height` points at the cursor, over `spectrum_db`
/// (lowest band first) at the project's `sample_rate` (Hz, at least 8000).
/// True when a drag wrote `eq` this frame.
bool eq_response_graph(const toolkit::ThemePalette& palette, dsp::ParametricEqConfig& eq,
                       std::uint32_t sample_rate,
                       std::span<const float, kAnalyserBands> spectrum_db, float width,
                       float height);

// ---- gain-reduction meter --------------------------------------------------------

inline constexpr float kGainReductionMeterHeight = 18.0f;

/// The bar's share of the meter for a reduction in dB (24 dB full scale).
float gain_reduction_amount(float gain_reduction_db) noexcept;
/// "-6.0 dB", "+0.0 dB".
std::string gain_reduction_text(float gain_reduction_db);

void paint_gain_reduction_meter(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                                const ImRect& rect, float gain_reduction_db);

/// The meter, `width` x 18 points at the cursor, for a gain reduction in dB
/// (zero or negative: -6 means 6 dB taken off).
void gain_reduction_meter(const toolkit::ThemePalette& palette, float gain_reduction_db,
                          float width);

}  // namespace vorlane::ui::fx
