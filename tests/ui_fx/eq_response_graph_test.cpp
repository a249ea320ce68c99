// The EQ response graph's pure parts (geometry, response, spectrum, band
// pick and drag step), its painting through the recording painter, a drag
// over real ImGui frames, and the gain-reduction meter.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "dsp/parametric_eq.hpp"
#include "ui/fx/eq_response_graph.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {
namespace {

// Geometry of a 300 by 132 plot at the origin, shared by the pure checks; the frame tests instead
// build geometry from the rect the widget records, since the window places the graph elsewhere.
const EqGraphGeometry kGeom = eq_graph_geometry(ImRect(0.0f, 0.0f, 300.0f, 132.0f));

// One level for each analyser band; -96 keeps every band at or under the -84 dB cut, so no
// spectrum is drawn.
std::array<float, kAnalyserBands> levels(float db) {
  std::array<float, kAnalyserBands> a{};
  a.fill(db);
  return a;
}

// The curve runs from exactly 20 Hz to about 20 kHz, and x_of puts those ends on the left and
// right edges; 0 dB sits half the plot height above the bottom.
TEST(EqGraph, FrequenciesAndAFlatDisabledCurve) {
  EXPECT_FLOAT_EQ(eq_curve_frequency(0), 20.0f);
  EXPECT_NEAR(eq_curve_frequency(kEqCurvePoints - 1), 20000.0f, 0.5f);
  EXPECT_FLOAT_EQ(kGeom.x_of(20.0f), kGeom.l);
  EXPECT_FLOAT_EQ(kGeom.x_of(20000.0f), kGeom.r);
  // A 9 dB low gain on a disabled config must still give a flat 0 dB curve at every point.
  dsp::ParametricEqConfig eq{.enabled = false, .low_gain_db = 9.0f};
  for (const float v : eq_response_db(eq, 48000)) {
    EXPECT_EQ(v, 0.0f);
  }
  EXPECT_FLOAT_EQ(kGeom.y_of(0.0f), kGeom.b - kGeom.h / 2.0f);
}

// Checks the graph against the transfer function of the biquads that eq_set_params designs, at
// three curve points, to within 0.01 dB.
TEST(EqGraph, ResponseAgreesWithADirectEvaluation) {
  const dsp::ParametricEqConfig eq{true, 85.0f, 150.0f,  -4.0f, 3200.0f,
                                   6.0f, 1.2f,  9000.0f, 3.0f,  12000.0f};
  const std::array<float, kEqCurvePoints> db = eq_response_db(eq, 48000);
  dsp::ParametricEq design;
  dsp::eq_set_params(design, 48000.0f, eq);
  for (const std::size_t i : {std::size_t{10}, std::size_t{60}, std::size_t{100}}) {
    // w is the angular frequency normalised to the sample rate; z holds e^(-jw), so each section
    // below is the usual ratio of polynomials in z^-1.
    const double w = 2.0 * std::numbers::pi * eq_curve_frequency(i) / 48000.0;
    const std::complex<double> z = std::polar(1.0, -w);
    std::complex<double> h = 1.0;
    for (const dsp::Biquad& s : design.sections) {
      // Inactive sections are skipped, so they count as a gain of 1.
      if (s.active) {
        const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
        h *= (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
      }
    }
    EXPECT_NEAR(db[i], 20.0 * std::log10(std::abs(h)), 0.01) << i;
  }
}

// At 8 kHz the Nyquist limit is 4 kHz. at_top keeps the last point at or below 3990 Hz, every
// point above 4000 Hz must equal the final one, and points between 3990 and 4000 Hz go unchecked.
TEST(EqGraph, LowRateProjectsHoldTheCurveFlatAboveHalfTheRate) {
  const dsp::ParametricEqConfig eq{true, 20.0f, 120.0f,  0.0f, 1000.0f,
                                   0.0f, 1.0f,  3000.0f, 9.0f, 20000.0f};
  const std::array<float, kEqCurvePoints> db = eq_response_db(eq, 8000);
  float at_top = 0.0f;
  for (std::size_t i = 0; i < kEqCurvePoints; ++i) {
    if (eq_curve_frequency(i) <= 3990.0f) {
      at_top = db[i];
    } else if (eq_curve_frequency(i) > 4000.0f) {
      EXPECT_NEAR(db[i], db.back(), 1e-4f) << i;
    }
  }
  EXPECT_NEAR(db.back(), at_top, 0.5f);  // no mirrored dip back towards 0 dB
  // The boost must survive past Nyquist: the held value stays over 6 dB.
  EXPECT_GT(db.back(), 6.0f);
}

// A spectrum appears only when some band is strictly above -84: exactly -84 gives none. One band
// at -83 is enough, and it rises above the floor line kGeom.y.
TEST(EqGraph, SpectrumOnlyAboveMinus84) {
  EXPECT_FALSE(eq_spectrum_points(kGeom, levels(-84.0f)).has_value());
  EXPECT_FALSE(eq_spectrum_points(kGeom, levels(-96.0f)).has_value());
  std::array<float, kAnalyserBands> one = levels(-96.0f);
  one[30] = -83.0f;
  const auto p = eq_spectrum_points(kGeom, one);
  ASSERT_TRUE(p.has_value());
  EXPECT_LT((*p)[30].y, kGeom.y);
  // The bands still at -96 rest on the floor line.
  EXPECT_FLOAT_EQ((*p)[0].y, kGeom.y);
  // Each point sits at its band's centre: band 0 is half of a 1/64 slice of the width in from the
  // left edge.
  EXPECT_FLOAT_EQ((*p)[0].x, kGeom.l + 0.5f / 64.0f * kGeom.w);
}

TEST(EqGraph, BandPickAndDragStep) {
  // With a default config and the low and mid bands at 300 and 400 Hz, handles 1 and 2 sit close
  // together on the 0 dB line.
  dsp::ParametricEqConfig eq;  // bands at 0 dB
  eq.low_freq_hz = 300.0f;
  eq.mid_freq_hz = 400.0f;
  const std::array<ImVec2, 3> h = eq_handle_positions(kGeom, eq);
  // eq_pick_band counts bands from 1 and returns 0 for a miss.
  EXPECT_EQ(eq_pick_band(h, ImVec2(h[0].x + 1.0f, h[0].y)), 1);
  EXPECT_EQ(eq_pick_band(h, ImVec2(h[1].x + 1.0f, h[1].y)), 2);
  // The pick radius is strict: 24 points below handle 3 misses and 23.9 hits.
  EXPECT_EQ(eq_pick_band(h, ImVec2(h[2].x, h[2].y + 24.0f)), 0);
  EXPECT_EQ(eq_pick_band(h, ImVec2(h[2].x, h[2].y + 23.9f)), 3);

  // Equal distances: the lower band wins.
  const std::array<ImVec2, 3> near{ImVec2(100.0f, 50.0f), ImVec2(110.0f, 50.0f),
                                   ImVec2(105.0f, 55.0f)};
  // (105,50) is exactly 5 from all three handles, so the lowest band, 1, wins. At (106,50) the
  // distances are 6, 4 and about 5.1, so band 2 wins. At (105,53) they are about 5.83, 5.83 and 2,
  // so band 3 wins.
  EXPECT_EQ(eq_pick_band(near, ImVec2(105.0f, 50.0f)), 1);
  EXPECT_EQ(eq_pick_band(near, ImVec2(106.0f, 50.0f)), 2);
  EXPECT_EQ(eq_pick_band(near, ImVec2(105.0f, 53.0f)), 3);

  struct Case {
    int band;
    ImVec2 to;
    float freq;
    float gain;
  };
  // Targets far outside the plot are clamped. Band 2 dragged left stops at 250 Hz and band 1
  // dragged right stops at 400 Hz. Band 3 dragged above the top or below the bottom stops at +18
  // or -18 dB.
  const Case cases[] = {
      {2, ImVec2(-50.0f, kGeom.zero_db_y()), 250.0f, 0.0f},
      {1, ImVec2(900.0f, kGeom.zero_db_y()), 400.0f, 0.0f},
      {3, ImVec2(kGeom.x_of(5000.0f), -40.0f), 5000.0f, 18.0f},
      {3, ImVec2(kGeom.x_of(5000.0f), 400.0f), 5000.0f, -18.0f},
  };
  for (const Case& c : cases) {
    dsp::ParametricEqConfig e;
    eq_drag_step(e, c.band, kGeom, c.to);
    // Any drag step switches the EQ on, even one from a default, disabled config.
    EXPECT_TRUE(e.enabled);
    const float f = c.band == 1 ? e.low_freq_hz : c.band == 2 ? e.mid_freq_hz : e.high_freq_hz;
    const float g = c.band == 1 ? e.low_gain_db : c.band == 2 ? e.mid_gain_db : e.high_gain_db;
    // Frequencies are checked to 0.1 % of the expected value, so 5000 Hz may be off by 5 Hz.
    EXPECT_NEAR(f, c.freq, c.freq * 1e-3f) << c.band;
    EXPECT_NEAR(g, c.gain, 1e-3f) << c.band;
  }
}

// Each segment between neighbouring curve points is filled towards 0 dB. A flat curve gives
// kEqCurvePoints - 1 quads and no triangles, and a -96 spectrum adds no polygons.
TEST(EqGraph, ASegmentCrossingZeroIsFilledAsTwoTriangles) {
  toolkit::RecordingPainter painter;
  const toolkit::ThemePalette palette = toolkit::theme_palette(true);
  const dsp::ParametricEqConfig flat{.enabled = true};
  paint_eq_graph(painter, palette, kGeom, flat, 48000, levels(-96.0f), 0);
  EXPECT_TRUE(painter.of_kind(toolkit::PaintKind::TriangleFilled).empty());
  const std::size_t quads = painter.of_kind(toolkit::PaintKind::PolygonFilled).size();
  EXPECT_EQ(quads, kEqCurvePoints - 1);  // no spectrum at -96 dB

  painter.clear();
  // A -9 dB low and +9 dB high tilt crosses 0 dB once. That segment becomes two triangles, one on
  // each side of the line, so the quad count drops by one.
  dsp::ParametricEqConfig tilt{.enabled = true, .low_gain_db = -9.0f, .high_gain_db = 9.0f};
  paint_eq_graph(painter, palette, kGeom, tilt, 48000, levels(-96.0f), 0);
  const auto triangles = painter.of_kind(toolkit::PaintKind::TriangleFilled);
  ASSERT_EQ(triangles.size(), 2u);
  EXPECT_EQ(painter.of_kind(toolkit::PaintKind::PolygonFilled).size(), kEqCurvePoints - 2);
  // The fill is the accent colour at alpha 24.
  EXPECT_EQ(triangles[0]->color, toolkit::with_alpha(palette.accent, 24));
}

// Drags with real ImGui input. The first frame records the widget's rect under "eq_graph:", and
// the handles are then found through the same geometry functions.
TEST(EqGraph, DragsOverRealFrames) {
  toolkit::HeadlessUi ui(ImVec2(320.0f, 200.0f));
  const toolkit::ThemePalette palette = toolkit::theme_palette(false);
  dsp::ParametricEqConfig eq;  // off
  bool changed_any = false;
  int changed_frames = 0;
  const auto spectrum = levels(-96.0f);
  // changed_frames counts over both drags, so the final count of 1 means nothing in the first drag
  // and a single frame in the second reported a change.
  const auto body = [&](toolkit::FrameInput&) {
    if (eq_response_graph(palette, eq, 48000, spectrum, 300.0f, 132.0f)) {
      changed_any = true;
      ++changed_frames;
    }
  };
  ui.frame(body);
  const ImRect* r = ui.rect_of("eq_graph:");
  ASSERT_NE(r, nullptr);
  const EqGraphGeometry g = eq_graph_geometry(*r);
  // Far from every handle: nothing moves.
  const ImVec2 away(g.x_of(30.0f), g.t + 2.0f);
  ui.drag(away, ImVec2(away.x + 40.0f, away.y + 40.0f), 3, body);
  EXPECT_FALSE(changed_any);
  EXPECT_EQ(eq, dsp::ParametricEqConfig{});
  // From handle 2, one quick flick up to the top: the EQ switches on.
  const ImVec2 h2 = eq_handle_positions(g, eq)[1];
  // A single-step drag from handle 2 to 30 points above the top clamps the mid gain to +18 dB. It
  // also switches the EQ on and leaves the low gain alone.
  ui.drag(h2, ImVec2(h2.x, g.t - 30.0f), 1, body);
  EXPECT_TRUE(changed_any);
  EXPECT_TRUE(eq.enabled);
  EXPECT_FLOAT_EQ(eq.mid_gain_db, 18.0f);
  EXPECT_EQ(eq.low_gain_db, 0.0f);
  EXPECT_EQ(changed_frames, 1);
}

// The same flick of handle 2 with the right and the middle button must also switch the EQ on and
// reach +18 dB.
TEST(EqGraph, DragsWithAnyButton) {
  for (const int button : {ImGuiMouseButton_Right, ImGuiMouseButton_Middle}) {
    toolkit::HeadlessUi ui(ImVec2(320.0f, 200.0f));
    const toolkit::ThemePalette palette = toolkit::theme_palette(false);
    dsp::ParametricEqConfig eq;
    const auto spectrum = levels(-96.0f);
    const auto body = [&](toolkit::FrameInput&) {
      eq_response_graph(palette, eq, 48000, spectrum, 300.0f, 132.0f);
    };
    ui.frame(body);
    const EqGraphGeometry g = eq_graph_geometry(*ui.rect_of("eq_graph:"));
    const ImVec2 h2 = eq_handle_positions(g, eq)[1];
    ui.drag(h2, ImVec2(h2.x, g.t - 30.0f), 1, body, button);
    EXPECT_TRUE(eq.enabled) << button;
    EXPECT_FLOAT_EQ(eq.mid_gain_db, 18.0f) << button;
  }
}

// amount is the expected fraction of the bar, gr / -24 capped at 1: -6 dB gives 0.25 and -30 dB
// gives 1. The text always has a sign and one decimal.
TEST(GainReductionMeter, BarAndText) {
  struct Case {
    float gr;
    float amount;  ///< < 0: no bar
    const char* text;
  };
  // -0.09 prints as -0.1 dB yet draws no bar, while -0.1 draws one; positive values draw no bar.
  const Case cases[] = {{0.0f, -1.0f, "+0.0 dB"},         {-0.09f, -1.0f, "-0.1 dB"},
                        {-0.1f, 0.1f / 24.0f, "-0.1 dB"}, {-6.0f, 0.25f, "-6.0 dB"},
                        {-30.0f, 1.0f, "-30.0 dB"},       {3.0f, -1.0f, "+3.0 dB"}};
  const toolkit::ThemePalette palette = toolkit::theme_palette(true);
  const ImRect rect(10.0f, 0.0f, 110.0f, 18.0f);
  for (const Case& c : cases) {
    toolkit::RecordingPainter painter;
    paint_gain_reduction_meter(painter, palette, rect, c.gr);
    EXPECT_NE(painter.find_text(c.text), nullptr) << c.gr;
    const auto fills = painter.of_kind(toolkit::PaintKind::RectFilled);
    if (c.amount < 0.0f) {
      // Only the background fill is drawn when there is no bar.
      EXPECT_EQ(fills.size(), 1u) << c.gr;
      continue;
    }
    ASSERT_EQ(fills.size(), 2u) << c.gr;
    EXPECT_EQ(fills[1]->color, palette.warning);
    // The bar's right edge is 2 points inside the 110 edge, and the bar grows leftwards over at
    // most 96 points. At -6 dB it starts at 108 - 24 = 84.
    EXPECT_FLOAT_EQ(fills[1]->points[1].x, 108.0f);
    EXPECT_NEAR(fills[1]->points[0].x, 108.0f - 96.0f * c.amount, 1e-3f) << c.gr;
  }
}

}  // namespace
}  // namespace vorlane::ui::fx
