// The master meters' pure parts: the row's sizes, where a sample pair lands
// on the scope, when the scope draws a trace, and the readouts' texts and
// colours.

#include <gtest/gtest.h>

#include <cmath>

#include "ui/fx/master_meters.hpp"
#include "ui/toolkit/painter.hpp"

namespace vorlane::ui::fx {
namespace {

using toolkit::PaintKind;

// In every case from 250 up, the expected column is width minus scope minus 8: 250 − 110 − 8 =
// 132, 400 − 122 − 8 = 270, 2000 − 122 − 8 = 1870. At 200 and at 0 that sum drops below 100, so
// the expected column is the floor of 100 and the scope stays at its least, 96.
TEST(StereoFieldSizes, ScopeWithin96To122AndColumnAtLeast100) {
  struct Case {
    float width, scope, column;
  };
  for (const Case c : {Case{200, 96, 100}, Case{250, 110, 132}, Case{400, 122, 270},
                       Case{0, 96, 100}, Case{2000, 122, 1870}}) {
    const StereoFieldSizes s = stereo_field_sizes(c.width);
    EXPECT_FLOAT_EQ(s.scope, c.scope) << c.width;
    EXPECT_FLOAT_EQ(s.column, c.column) << c.width;
  }
  // A 110 square gives radius 43, but a 20 square still gives 16, more than half its side, so
  // small squares hit a lower bound instead of scaling.
  EXPECT_FLOAT_EQ(scope_radius(110.0f), 43.0f);
  EXPECT_FLOAT_EQ(scope_radius(20.0f), 16.0f);
}

TEST(StereoScope, PairsLandOnTheirAxesAndStayInsideTheCircle) {
  const ImVec2 c(100.0f, 50.0f);
  const float e = 40.0f;
  // k is E/√2. In the cases below, a pair lands at x = (r − l)·k and y = −(l + r)·k from the
  // centre. For l = 0.5, r = 0, that gives x = −0.5k and y = −0.5k.
  const float k = 0.70710677f * e;
  struct Case {
    float l, r, x, y;
  };
  // Full-scale mono and the out-of-phase pair would reach √2·E by that formula, so they test that
  // points past the circle are pulled back onto it, not drawn outside.
  const Case cases[] = {
      {1.0f, 1.0f, c.x, c.y - e},                    // full-scale mono: top of the circle
      {0.5f, 0.5f, c.x, c.y - k},                    // 0.707 E above the centre
      {0.5f, 0.0f, c.x - 0.5f * k, c.y - 0.5f * k},  // left only: upper-left diagonal
      {0.0f, 0.5f, c.x + 0.5f * k, c.y - 0.5f * k},  // right only: upper-right
      {1.0f, -1.0f, c.x - e, c.y},                   // out of phase, beyond: on the circle
      {0.0f, 0.0f, c.x, c.y},
  };
  for (const Case& t : cases) {
    const ImVec2 p = scope_point(t.l, t.r, c, e);
    EXPECT_NEAR(p.x, t.x, 1e-4f) << t.l << "," << t.r;
    EXPECT_NEAR(p.y, t.y, 1e-4f) << t.l << "," << t.r;
    // This holds for every case, including the clamped ones, with a 1e-4 tolerance for float
    // rounding.
    EXPECT_LE(std::hypot(p.x - c.x, p.y - c.y), e + 1e-4f);
  }
}

// The expected results put the silence band at about 0.002: pairs at 0.002 and 0.0015 draw no
// trace, while 0.0021 does.
TEST(StereoScope, NoTraceWhileEveryPairIsNearSilence) {
  const toolkit::ThemePalette dark = toolkit::theme_palette(true);
  const ImRect square(ImVec2(0, 0), ImVec2(110, 110));
  std::array<std::array<float, 2>, kAnalyserScopePoints> points{};
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Alternating signs keep every pair at exactly 0.002 in magnitude, so no single pair leaves
    // the band.
    points[i] = {(i % 2 == 0 ? 0.002f : -0.002f), 0.0015f};
  }
  EXPECT_FALSE(scope_has_trace(points));
  toolkit::RecordingPainter quiet;
  paint_stereo_scope(quiet, dark, square, points);
  EXPECT_TRUE(quiet.of_kind(PaintKind::CircleFilled).empty());
  // The grid alone: two rings and four lines, the ring colour at alpha 115.
  ASSERT_EQ(quiet.of_kind(PaintKind::Circle).size(), 2u);
  EXPECT_EQ(quiet.of_kind(PaintKind::Circle)[0]->color,
            toolkit::with_alpha(dark.border_strong, 115));
  EXPECT_EQ(quiet.of_kind(PaintKind::Line).size(), 4u);
  EXPECT_NE(quiet.find_text("M"), nullptr);
  EXPECT_NE(quiet.find_text("+S"), nullptr);

  // One pair past the band draws the whole trail: a dot per pair, a line
  // between neighbours, in the theme's trail alpha.
  points[40] = {0.0021f, 0.0f};
  // A single pair past the band is enough, even though the other 63 stay inside it.
  EXPECT_TRUE(scope_has_trace(points));
  for (const bool is_dark : {true, false}) {
    const toolkit::ThemePalette p = toolkit::theme_palette(is_dark);
    toolkit::RecordingPainter rec;
    paint_stereo_scope(rec, p, square, points);
    EXPECT_EQ(rec.of_kind(PaintKind::CircleFilled).size(), kAnalyserScopePoints);
    const auto lines = rec.of_kind(PaintKind::Line);
    // There are four grid lines, then one segment between each pair of neighbours. Since the grid
    // is drawn first, the last line is a trail segment.
    ASSERT_EQ(lines.size(), 4u + kAnalyserScopePoints - 1);
    // The trail alpha depends on the theme: 175 on dark, 155 on light. The dots below use the
    // accent at full strength.
    EXPECT_EQ(lines.back()->color, toolkit::with_alpha(p.accent, is_dark ? 175 : 155));
    EXPECT_EQ(rec.of_kind(PaintKind::CircleFilled)[0]->color, p.accent);
  }
}

TEST(MasterReadouts, TextsAndColours) {
  const toolkit::ThemePalette p = toolkit::theme_palette(false);
  AnalyserSnapshot r;
  // Each case copies the resting snapshot and changes one reading, so it shows how that reading
  // alone changes the look.
  auto look = [&](std::size_t index, float value) {
    AnalyserSnapshot s = r;
    s.master_readings[index] = value;
    return master_meter_look(p, s);
  };
  // The App's resting values without a stream: nothing reads as a level.
  r.master_readings = {0, 0, 0, -70, -70, -70, -70, 0, 0};
  // The resting value of −70 dB shows as "--.-", and a latency of 0 shows as "PDC 0ms" without a
  // decimal.
  const MasterMeterLook rest = master_meter_look(p, r);
  EXPECT_EQ(rest.peak, "--.-");
  EXPECT_EQ(rest.hold, "MAX --.-");
  EXPECT_EQ(rest.integrated, "--.-");
  EXPECT_EQ(rest.short_term, "ST --.-");
  EXPECT_EQ(rest.latency, "PDC 0ms");
  EXPECT_EQ(rest.peak_box_outline, p.border);

  // These are indexes into master_readings, as the resting array above fills them.
  constexpr std::size_t kShort = 3, kInt = 4, kPeak = 5, kHold = 6, kLatency = 8;
  struct Case {
    std::size_t reading;
    float value;
    std::string text;
    toolkit::Color32 colour;
  };
  // Reading the expected results: a peak at −69.5 still shows "--.-", a hold at −0.05 rounds to
  // −0.1 and is coloured danger, a hold at −0.5 is coloured warning, and a latency of 0.04 ms
  // shows as "PDC 0ms" in muted text.
  const Case cases[] = {
      {kHold, -0.05f, "MAX -0.1", p.danger},  // -0.05 rounds to -0.1
      {kHold, -0.5f, "MAX -0.5", p.warning},      {kHold, -12.0f, "MAX -12.0", p.text},
      {kHold, -70.0f, "MAX --.-", p.text_muted},  {kPeak, 0.0f, "+0.0", p.danger},
      {kPeak, -0.04f, "+0.0", p.danger},  // never "-0.0"
      {kPeak, -3.24f, "-3.2", p.text_dim},        {kPeak, -69.5f, "--.-", p.text_muted},
      {kPeak, 1.26f, "+1.3", p.danger},           {kLatency, 0.04f, "PDC 0ms", p.text_muted},
      {kLatency, 10.66f, "PDC 10.7ms", p.accent}, {kInt, -69.5f, "--.-", p.text_muted},
      {kInt, -14.04f, "-14.0", p.text},           {kShort, -23.36f, "ST -23.4", p.text_dim},
  };
  for (const Case& c : cases) {
    const MasterMeterLook l = look(c.reading, c.value);
    SCOPED_TRACE(testing::Message() << c.reading << " " << c.value);
    switch (c.reading) {
      case kHold:
        EXPECT_EQ(l.hold, c.text);
        EXPECT_EQ(l.hold_colour, c.colour);
        // The peak box takes the danger outline only for holds above −0.1. Here that is the −0.05
        // case; −0.5 keeps the plain border.
        EXPECT_EQ(l.peak_box_outline, c.value > -0.1f ? p.danger : p.border);
        break;
      case kPeak:
        EXPECT_EQ(l.peak, c.text);
        EXPECT_EQ(l.peak_colour, c.colour);
        break;
      case kLatency:
        EXPECT_EQ(l.latency, c.text);
        EXPECT_EQ(l.latency_colour, c.colour);
        break;
      case kInt:
        EXPECT_EQ(l.integrated, c.text);
        EXPECT_EQ(l.integrated_colour, c.colour);
        break;
      // Only the short-term text is checked here, not its colour.
      default:
        EXPECT_EQ(l.short_term, c.text);
        break;
    }
  }
}

}  // namespace
}  // namespace vorlane::ui::fx
