/*
 * Tests the knob's pure pieces without a renderer: the value-to-position mappings, the widget's
 * size, the drag and double-click behaviour that writes through the spec's reference to the
 * caller's float, the geometry computed from a spec and a rectangle, and the arc tessellation.
 * knob_behaviour and knob_geometry both read the value through KnobSpec, so tests change the local
 * float between calls and recompute the geometry.
 */
#include "ui/widgets/knob.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/widgets/arc.hpp"
#include "ui/widgets/value_position.hpp"

namespace vorlane::ui::widgets {
namespace {

// The spec binds to v, so knob_behaviour writes straight into the caller's float; v must outlive
// the returned spec.
KnobSpec linear_knob(float& v) {
  return KnobSpec{.value = v, .min = 0.0f, .max = 100.0f, .default_value = 50.0f};
}

TEST(ValuePosition, LinearAndLogarithmicMappings) {
  // linear_position clamps into [0, 1] and returns 0 for an empty range or NaN.
  EXPECT_FLOAT_EQ(linear_position(25.0f, 0.0f, 100.0f), 0.25f);
  EXPECT_FLOAT_EQ(linear_position(-5.0f, 0.0f, 100.0f), 0.0f);  // drawn at the nearest end
  EXPECT_FLOAT_EQ(linear_position(500.0f, 0.0f, 100.0f), 1.0f);
  EXPECT_FLOAT_EQ(linear_position(3.0f, 3.0f, 3.0f), 0.0f);  // degenerate range
  EXPECT_FLOAT_EQ(linear_position(NAN, 0.0f, 1.0f), 0.0f);
  // 632.456 is the geometric mean of 20 and 20000, the square root of 400000, so it sits halfway
  // along the log scale.
  EXPECT_NEAR(log_position(632.456f, 20.0f, 20000.0f), 0.5f, 1e-5f);
  EXPECT_NEAR(value_at_position(0.5f, 20.0f, 20000.0f, true), 632.456f, 0.01f);
  // A logarithmic scale needs min > 0; otherwise the mapping is linear.
  EXPECT_FLOAT_EQ(normalised_position(0.0f, -10.0f, 10.0f, true), 0.5f);
  // With min at or below 0 the linear mapping is used, and position 0.5 of -10..10 is 0.
  EXPECT_FLOAT_EQ(value_at_position(0.5f, -10.0f, 10.0f, true), 0.0f);
  EXPECT_FLOAT_EQ(normalised_position(5.0f, 5.0f, 5.0f, true), 0.0f);
}

TEST(Knob, SizeWithAndWithoutCaption) {
  // 28 points with a caption gives 52 by 54; dropping the caption takes 12 off the height, leaving
  // 42.
  EXPECT_EQ(knob_size(28.0f, true).x, 52.0f);
  EXPECT_EQ(knob_size(28.0f, true).y, 54.0f);
  EXPECT_EQ(knob_size(28.0f, false).y, 42.0f);
  EXPECT_EQ(knob_size(60.0f, false).x, 60.0f);
}

TEST(Knob, DragStepsUpwardRaiseTheValue) {
  struct Case {
    float start;
    float dy;
    bool shift;
    float expected;
  };
  // Traces: 10 pixels up moves 0.055 of the range (50 to 55.5 on 0..100), shift moves 0.22 of that
  // (1.21), 10 down lowers by the same step, and the result is clamped into [min, max].
  const Case cases[] = {
      {50.0f, -10.0f, false, 55.5f}, {50.0f, -10.0f, true, 51.21f},
      {50.0f, 10.0f, false, 44.5f},  {99.0f, -10.0f, false, 100.0f},  // clamped at the end
      {-20.0f, -10.0f, false, 5.5f},  // an outside value starts from the nearest end
  };
  for (const Case& c : cases) {
    float v = c.start;
    KnobSpec spec = linear_knob(v);
    // Each case changes the value, so knob_behaviour must return true.
    EXPECT_TRUE(knob_behaviour(spec, {.dragged = true, .delta_y = c.dy, .shift = c.shift}));
    EXPECT_NEAR(v, c.expected, 1e-3f) << c.start << " " << c.dy;
  }
}

TEST(Knob, LogarithmicDragMovesAlongTheLogScale) {
  float v = 632.456f;
  KnobSpec spec{
      .value = v, .min = 20.0f, .max = 20000.0f, .default_value = 1000.0f, .logarithmic = true};
  EXPECT_TRUE(knob_behaviour(spec, {.dragged = true, .delta_y = -10.0f}));
  // The step works on position: 0.5 + 0.055 = 0.555 on the log scale, which maps back to about
  // 924.8.
  EXPECT_NEAR(log_position(v, 20.0f, 20000.0f), 0.555f, 1e-4f);
  EXPECT_NEAR(v, 924.8f, 0.1f);
}

TEST(Knob, TinyOrNoDragWritesNothing) {
  float v = 30.0f;
  KnobSpec spec = linear_knob(v);
  // Drags of ±0.01 pixels report no change, and a state that is not dragged ignores delta_y.
  EXPECT_FALSE(knob_behaviour(spec, {.dragged = true, .delta_y = 0.01f}));
  EXPECT_FALSE(knob_behaviour(spec, {.dragged = true, .delta_y = -0.01f}));
  EXPECT_FALSE(knob_behaviour(spec, {.dragged = false, .delta_y = -10.0f}));
  EXPECT_EQ(v, 30.0f);
}

TEST(Knob, DoubleClickWritesTheDefaultUnclampedAndWinsOverTheDrag) {
  float v = 50.0f;
  KnobSpec spec = linear_knob(v);
  // The double-click writes default_value even while a drag is reported, so the -10 delta is not
  // applied.
  EXPECT_TRUE(knob_behaviour(spec, {.double_clicked = true, .dragged = true, .delta_y = -10.0f}));
  EXPECT_EQ(v, 50.0f);  // already the default: still a change
  spec.default_value = 150.0f;
  // default_value is written as is, even outside [min, max].
  EXPECT_TRUE(knob_behaviour(spec, {.double_clicked = true}));
  EXPECT_EQ(v, 150.0f);
}

TEST(Knob, ValueArcFromTheStartOrTheBipolarDefault) {
  // A 52 by 54 rectangle, the size knob_size gives 28 points with a caption.
  const ImRect rect(ImVec2(10.0f, 20.0f), ImVec2(62.0f, 74.0f));
  float v = 0.0f;
  KnobSpec spec{
      .value = v, .min = -1.0f, .max = 1.0f, .default_value = 0.0f, .bipolar = true, .size = 28.0f};
  KnobGeometry g = knob_geometry(spec, rect);
  EXPECT_FALSE(g.value_arc);  // value on the default
  EXPECT_FLOAT_EQ(g.centre.x, 36.0f);
  // The centre is at the horizontal middle (36) and half a size plus 2 below the top: 20 + 14 + 2
  // = 36.
  EXPECT_FLOAT_EQ(g.centre.y, 20.0f + 14.0f + 2.0f);
  EXPECT_FLOAT_EQ(g.radius, 0.44f * 28.0f);
  EXPECT_FLOAT_EQ(g.value_text_centre.y, g.centre.y + g.radius + 7.0f);
  EXPECT_FLOAT_EQ(g.caption_centre.y, g.value_text_centre.y + 12.0f);

  v = 0.5f;  // above the default: clockwise from the default's angle (straight up)
  g = knob_geometry(spec, rect);
  EXPECT_TRUE(g.value_arc);
  // For a bipolar knob over -1..1 the default 0 is position 0.5 and the value 0.5 is position
  // 0.75, so the arc runs between those two angles.
  EXPECT_NEAR(g.arc_from, knob_angle(0.5f), 1e-5f);
  EXPECT_NEAR(g.arc_to, knob_angle(0.75f), 1e-5f);

  v = -0.5f;  // below: the smaller angle comes first
  g = knob_geometry(spec, rect);
  EXPECT_NEAR(g.arc_from, knob_angle(0.25f), 1e-5f);
  EXPECT_NEAR(g.arc_to, knob_angle(0.5f), 1e-5f);

  spec.bipolar = false;
  v = -1.0f;  // at the start of a plain knob: no arc
  EXPECT_FALSE(knob_geometry(spec, rect).value_arc);
  v = 1.0f;
  g = knob_geometry(spec, rect);
  // A plain knob's arc starts at kKnobStartAngle, and at max it covers the whole sweep.
  EXPECT_NEAR(g.arc_from, kKnobStartAngle, 1e-6f);
  EXPECT_NEAR(g.arc_to, kKnobEndAngle, 1e-5f);
  // The pointer runs along the value angle (lower right at the end of the scale).
  EXPECT_GT(g.pointer_to.x, g.pointer_from.x);
  EXPECT_GT(g.pointer_to.y, g.pointer_from.y);
}

TEST(Arc, SegmentCountAndEndPoints) {
  struct Case {
    float sweep;
    int segments;
  };
  // The count grows with the sweep's magnitude, is never below 4 and is capped at 48, which the
  // full knob sweep already reaches.
  const Case cases[] = {{0.0f, 4},   {0.2f, 4},        {0.3f, 5},
                        {-1.0f, 14}, {kKnobSweep, 48}, {10.0f, 48}};
  for (const Case& c : cases) {
    EXPECT_EQ(arc_segment_count(c.sweep), c.segments) << c.sweep;
  }
  const ArcPoints arc = arc_points(ImVec2(0.0f, 0.0f), 10.0f, kKnobStartAngle, kKnobEndAngle);
  // 48 segments give 49 points, both ends included.
  ASSERT_EQ(arc.count, 49u);
  EXPECT_NEAR(arc.points[0].x, 10.0f * std::cos(kKnobStartAngle), 1e-5f);
  EXPECT_NEAR(arc.points[48].x, 10.0f * std::cos(kKnobEndAngle), 1e-5f);
  EXPECT_NEAR(arc.points[48].y, 10.0f * std::sin(kKnobEndAngle), 1e-5f);
  EXPECT_NEAR(arc.points[24].y, -10.0f, 1e-4f);  // straight up at the middle
}

}  // namespace
}  // namespace vorlane::ui::widgets
