#include <gtest/gtest.h>

#include <cmath>

#include "dsp/numeric.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/widgets/spinner.hpp"

namespace vorlane::ui::widgets {
namespace {

TEST(Spinner, ArcTurnsSteadilyAndWraps) {
  const SpinnerArc a = spinner_arc(0.0);
  EXPECT_EQ(a.a0, 0.0f);
  EXPECT_NEAR(a.a1 - a.a0, kSpinnerArcShare * dsp::kTwoPi, 1e-5f);
  // A quarter turn later, a quarter of the circle on.
  EXPECT_NEAR(spinner_arc(0.25 / kSpinnerTurnsPerSecond).a0, dsp::kTwoPi / 4.0f, 1e-4f);
  // After whole turns (also after hours) the start wraps into [0, 2π).
  for (double t : {1.0 / kSpinnerTurnsPerSecond, 3600.0 * 5 + 0.1, double{NAN}, -2.0}) {
    const SpinnerArc b = spinner_arc(t);
    EXPECT_GE(b.a0, 0.0f);
    EXPECT_LT(b.a0, dsp::kTwoPi);
  }
}

TEST(Spinner, PaintsAFaintRingAndTheBrightArc) {
  toolkit::RecordingPainter p;
  const toolkit::Color32 c{200, 100, 50, 255};
  draw_spinner(p, ImRect(ImVec2(10, 10), ImVec2(24, 24)), c, 0.5);
  const auto rings = p.of_kind(toolkit::PaintKind::Circle);
  const auto arcs = p.of_kind(toolkit::PaintKind::Arc);
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(rings[0]->color.a, 63);
  EXPECT_EQ(arcs[0]->color, c);
  EXPECT_EQ(arcs[0]->points[0].x, 17.0f);                                // centred
  EXPECT_LE(arcs[0]->radius + arcs[0]->thickness / 2.0f, 7.0f + 1e-4f);  // inside the cell
}

}  // namespace
}  // namespace vorlane::ui::widgets
