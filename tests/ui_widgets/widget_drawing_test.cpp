// What the draw steps hand the painter: the facts the widgets promise
// (colours, sizes, stroke widths), recorded without a renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/knob.hpp"
#include "ui/widgets/toggle_switch.hpp"
#include "ui/widgets/value_slider.hpp"
#include "ui/widgets/vector_icons.hpp"

namespace vorlane::ui::widgets {
namespace {

using toolkit::Color32;
using toolkit::PaintCall;
using toolkit::PaintKind;
using toolkit::RecordingPainter;

// The label and thumb colour some widgets use on filled backgrounds.
constexpr Color32 kWhite{255, 255, 255, 255};
// An opaque ink, so colour checks compare whole Color32 values.
constexpr Color32 kInk{40, 50, 60, 255};

// Lists the kinds of the recorder's calls in call order, so a test can compare a widget's whole
// draw sequence.
std::vector<PaintKind> kinds(const RecordingPainter& p) {
  std::vector<PaintKind> out;
  for (const PaintCall& c : p.calls()) {
    out.push_back(c.kind);
  }
  return out;
}

TEST(IconPainting, StrokesAndSizesPerFamily) {
  using enum PaintKind;
  struct Case {
    IconKind kind;
    float side;
    std::vector<PaintKind> calls;
    float stroke;  // thickness of the first stroked call; 0 for fills only
  };
  // Sizes 20 and 10 give strokes 1.8 and 1.2 from icon_metrics; Waveform and Razor use their own
  // fractions of that stroke, and Magnet at 10 is drawn 1.4 wide.
  const Case cases[] = {
      {IconKind::Play, 20.0f, {TriangleFilled}, 0.0f},
      {IconKind::Stop, 10.0f, {RectFilled}, 0.0f},
      {IconKind::Record, 20.0f, {CircleFilled}, 0.0f},
      {IconKind::RewindToStart, 20.0f, {Line, TriangleFilled}, 1.8f},
      {IconKind::Plus, 20.0f, {Line, Line}, 1.8f},
      {IconKind::Plus, 10.0f, {Line, Line}, 1.2f},
      {IconKind::ChevronDown, 10.0f, {Polyline}, 1.2f},
      {IconKind::Loop, 20.0f, {Polyline, TriangleFilled, Polyline, TriangleFilled}, 1.8f},
      {IconKind::Sliders,
       20.0f,
       {Line, CircleFilled, Line, CircleFilled, Line, CircleFilled},
       1.8f},
      {IconKind::Gear, 20.0f, {Circle, Line, Line, Line, Line, Line, Line}, 1.8f},
      {IconKind::SplitView, 10.0f, {Rect, Line}, 1.2f},
      {IconKind::Waveform, 20.0f, {Line, Line, Line, Line, Line, Line}, 0.95f * 1.8f},
      {IconKind::Razor, 10.0f, {Line, Line, Line}, 0.75f * 1.2f},
      {IconKind::Moon, 20.0f, {Polyline, Polyline}, 1.8f},
      {IconKind::Magnet, 10.0f, {Polyline, Line, Line}, 1.4f},
  };
  // Each case gets a fresh recorder so call lists do not mix.
  for (const Case& c : cases) {
    RecordingPainter p;
    paint_icon(p, c.kind, ImRect(ImVec2(0.0f, 0.0f), ImVec2(c.side, c.side)), kInk);
    EXPECT_EQ(kinds(p), c.calls) << static_cast<int>(c.kind);
    for (const PaintCall& call : p.calls()) {
      // Every call, stroked or filled, has closed set to false.
      EXPECT_FALSE(call.closed);
      if (call.kind == Line || call.kind == Polyline || call.kind == Circle || call.kind == Rect) {
        EXPECT_NEAR(call.thickness, c.stroke, 1e-5f) << static_cast<int>(c.kind);
        // Only the first stroked call's thickness is compared; later strokes may differ.
        break;
      }
    }
  }
  // The details the recorder sees: pause bar width, rounding, record radius.
  RecordingPainter pause;
  paint_icon(pause, IconKind::Pause, ImRect(ImVec2(0.0f, 0.0f), ImVec2(10.0f, 10.0f)), kInk);
  ASSERT_EQ(pause.calls().size(), 2u);
  // At D = 4.2 the bar has the 2.3 minimum width, the same as icon_shapes computes.
  EXPECT_NEAR(pause.calls()[0].points[1].x - pause.calls()[0].points[0].x, 2.3f, 1e-5f);
  EXPECT_EQ(pause.calls()[0].rounding, 1.0f);
  RecordingPainter record;
  paint_icon(record, IconKind::Record, ImRect(ImVec2(0.0f, 0.0f), ImVec2(20.0f, 20.0f)), kInk);
  // The record dot's radius is 0.72 D at D = 8.4.
  EXPECT_NEAR(record.calls()[0].radius, 0.72f * 8.4f, 1e-5f);
  EXPECT_EQ(record.calls()[0].color, kInk);
}

TEST(IconPainting, TransparentColourDrawsNothingVisible) {
  RecordingPainter p;
  // Full red at alpha 0: every call, including the bands that otherwise lower the alpha, must stay
  // at alpha 0.
  paint_icon(p, IconKind::Spectrogram, ImRect(ImVec2(0.0f, 0.0f), ImVec2(20.0f, 20.0f)),
             Color32{255, 0, 0, 0});
  for (const PaintCall& c : p.calls()) {
    EXPECT_EQ(c.color.a, 0);
  }
}

// Builds a knob spec whose value refers to the value member, lays it out in the rectangle
// knob_size gives, and records draw_knob into painter, all in the constructor; geometry keeps the
// layout for later checks.
struct KnobDrawing {
  float value;
  bool bipolar;
  bool hot;
  RecordingPainter painter;
  KnobGeometry geometry;
  toolkit::ThemePalette palette = toolkit::theme_palette(false);

  // An empty caption drops the caption row from the size and from the drawing.
  KnobDrawing(float v, bool bip, bool h, std::string_view caption = "MIX")
      : value(v), bipolar(bip), hot(h) {
    KnobSpec spec{.value = value,
                  .min = -1.0f,
                  .max = 1.0f,
                  .default_value = 0.0f,
                  .bipolar = bipolar,
                  .colour = kInk,
                  .size = 28.0f,
                  .caption = caption,
                  .value_text = "0.50"};
    const ImRect rect(ImVec2(0.0f, 0.0f), knob_size(28.0f, !caption.empty()));
    geometry = knob_geometry(spec, rect);
    draw_knob(painter, palette, spec, geometry, hot);
  }
};

TEST(KnobPainting, ScaleArcFaceAndTexts) {
  const KnobDrawing at_default(0.0f, true, false);
  const auto arcs = at_default.painter.of_kind(PaintKind::Polyline);
  // On the default: a single polyline, the 49-point scale over the whole sweep, 2.2 wide in
  // sunken_bg.
  ASSERT_EQ(arcs.size(), 1u);  // on the default: the scale alone
  EXPECT_EQ(arcs[0]->points.size(), 49u);
  EXPECT_FLOAT_EQ(arcs[0]->thickness, 2.2f);
  EXPECT_EQ(arcs[0]->color, at_default.palette.sunken_bg);
  const auto face = at_default.painter.of_kind(PaintKind::CircleFilled);
  ASSERT_EQ(face.size(), 1u);
  // The face is 3.2 inside the scale's radius: 0.44 × 28 - 3.2 = 9.12.
  EXPECT_NEAR(face[0]->radius, 0.44f * 28.0f - 3.2f, 1e-5f);
  EXPECT_EQ(face[0]->color, at_default.palette.surface);
  // Not hot: the face ring uses border, and the value text uses text_dim.
  EXPECT_EQ(at_default.painter.of_kind(PaintKind::Circle)[0]->color, at_default.palette.border);
  const auto pointer = at_default.painter.of_kind(PaintKind::Line);
  ASSERT_EQ(pointer.size(), 1u);
  EXPECT_FLOAT_EQ(pointer[0]->thickness, 1.8f);
  EXPECT_EQ(pointer[0]->color, at_default.palette.text);
  const PaintCall* value_text = at_default.painter.find_text("0.50");
  ASSERT_NE(value_text, nullptr);
  EXPECT_EQ(value_text->family, toolkit::FontFamily::Monospace);
  EXPECT_EQ(value_text->size, 10.0f);
  EXPECT_EQ(value_text->color, at_default.palette.text_dim);
  const PaintCall* caption = at_default.painter.find_text("MIX");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->size, 9.5f);
  EXPECT_EQ(caption->color, at_default.palette.text_muted);
  // Texts are placed by their top edge: centres 12 apart, plus half the 10-point value text, minus
  // half the 9.5-point caption, gives 12.25.
  EXPECT_FLOAT_EQ(caption->points[0].y - value_text->points[0].y,
                  12.0f + 10.0f * 0.5f - 9.5f * 0.5f);

  // Above the default, hovered: the value arc runs clockwise from straight up.
  const KnobDrawing above(0.5f, true, true, "");
  const auto arcs2 = above.painter.of_kind(PaintKind::Polyline);
  ASSERT_EQ(arcs2.size(), 2u);
  // The second polyline is the value arc, 2.3 wide in the knob colour, starting straight above the
  // centre and ending to its right.
  EXPECT_EQ(arcs2[1]->color, kInk);
  EXPECT_FLOAT_EQ(arcs2[1]->thickness, 2.3f);
  const ImVec2 first = arcs2[1]->points.front();
  EXPECT_NEAR(first.x, above.geometry.centre.x, 1e-4f);
  EXPECT_NEAR(first.y, above.geometry.centre.y - above.geometry.radius, 1e-4f);
  EXPECT_GT(arcs2[1]->points.back().x, first.x);
  // Hot: the ring becomes border_strong and the value text the full text colour.
  EXPECT_EQ(above.painter.of_kind(PaintKind::Circle)[0]->color, above.palette.border_strong);
  EXPECT_EQ(above.painter.find_text("0.50")->color, above.palette.text);
  EXPECT_EQ(above.painter.of_kind(PaintKind::Text).size(), 1u);  // no caption
}

TEST(SliderPainting, FillBarHandleAndText) {
  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  // The dark-theme slider with text: 118 by 18 from the origin, track 5 to 67.
  const ImRect rect(ImVec2(0.0f, 0.0f), value_slider_size(72.0f, true));
  const SliderRange range{.min = -36.0f, .max = 12.0f, .default_value = 0.0f};

  RecordingPainter at_min;
  draw_value_slider(at_min, pal, -36.0f, range, kInk, 72.0f, "-36.0 dB", rect, false, false);
  // At min the fill bar is left out and only the track is filled.
  ASSERT_EQ(at_min.of_kind(PaintKind::RectFilled).size(), 1u);  // the track, no fill bar
  EXPECT_EQ(at_min.of_kind(PaintKind::RectFilled)[0]->color, pal.sunken_bg);
  const PaintCall* handle = at_min.of_kind(PaintKind::CircleFilled)[0];
  // The handle sits on the track's left end, radius 5.5 while neither flag is set.
  EXPECT_FLOAT_EQ(handle->points[0].x, 5.0f);
  EXPECT_FLOAT_EQ(handle->radius, 5.5f);
  EXPECT_EQ(at_min.of_kind(PaintKind::Circle)[0]->color, pal.border_strong);
  const PaintCall* text = at_min.find_text("-36.0 dB");
  ASSERT_NE(text, nullptr);
  // "-36.0 dB" is 8 characters of 10-point text, 48 wide in the recorder, so its left edge lands
  // 48 before the right end.
  EXPECT_FLOAT_EQ(text->points[0].x + 8.0f * 6.0f,
                  rect.Max.x);  // right-aligned (recorder: 0.6 x size per char)
  EXPECT_EQ(text->color, pal.text_dim);

  RecordingPainter dragged;
  draw_value_slider(dragged, pal, 0.0f, range, kInk, 72.0f, "", rect, true, true);
  const auto fills = dragged.of_kind(PaintKind::RectFilled);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1]->color, kInk);
  // 0 dB is (0 + 36) / 48 = 0.75 along the 62-pixel track that starts at 5.
  EXPECT_FLOAT_EQ(fills[1]->points[1].x, 5.0f + 62.0f * 0.75f);
  // With both flags set the handle grows to 6 and its ring takes the slider colour; the empty text
  // draws no Text call.
  EXPECT_FLOAT_EQ(dragged.of_kind(PaintKind::CircleFilled)[0]->radius, 6.0f);
  EXPECT_EQ(dragged.of_kind(PaintKind::Circle)[0]->color, kInk);
  EXPECT_TRUE(dragged.of_kind(PaintKind::Text).empty());
}

TEST(TogglePainting, TrackAndThumb) {
  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  // 28 by 15 from (10, 10), so the thumb centres are 17.5 and 30.5, as in the toggle_thumb_x test.
  const ImRect rect(ImVec2(10.0f, 10.0f), ImVec2(38.0f, 25.0f));
  RecordingPainter on;
  // After the colour come on, the thumb position from 0 to 1, the flag the off_hovered case sets,
  // and the rectangle.
  draw_toggle_switch(on, pal, pal.accent, true, 1.0f, false, rect);
  EXPECT_EQ(on.of_kind(PaintKind::RectFilled)[0]->color, pal.accent);
  EXPECT_EQ(on.of_kind(PaintKind::RectFilled)[0]->rounding, 7.0f);
  EXPECT_EQ(on.of_kind(PaintKind::Rect)[0]->color, pal.accent);
  const PaintCall* thumb = on.of_kind(PaintKind::CircleFilled)[0];
  EXPECT_EQ(thumb->color, kWhite);
  EXPECT_FLOAT_EQ(thumb->points[0].x, 30.5f);
  EXPECT_FLOAT_EQ(thumb->radius, 5.5f);
  // The white thumb has a 0.6-wide ring.
  EXPECT_FLOAT_EQ(on.of_kind(PaintKind::Circle)[0]->thickness, 0.6f);

  RecordingPainter off_hovered;
  draw_toggle_switch(off_hovered, pal, pal.accent, false, 0.0f, true, rect);
  // Off: sunken_bg track when idle, border_strong when hovered, with a border outline.
  EXPECT_EQ(off_hovered.of_kind(PaintKind::RectFilled)[0]->color, pal.border_strong);
  EXPECT_EQ(off_hovered.of_kind(PaintKind::Rect)[0]->color, pal.border);
  EXPECT_FLOAT_EQ(off_hovered.of_kind(PaintKind::CircleFilled)[0]->points[0].x, 17.5f);
  RecordingPainter off;
  draw_toggle_switch(off, pal, pal.accent, false, 0.0f, false, rect);
  EXPECT_EQ(off.of_kind(PaintKind::RectFilled)[0]->color, pal.sunken_bg);
}

TEST(ButtonPainting, SelectedEmphasisedChipAndColouredIconButton) {
  for (const bool dark : {false, true}) {
    const toolkit::ThemePalette pal = toolkit::theme_palette(dark);
    RecordingPainter chip;
    // Selected and emphasised in both themes: the fill is the text colour, rounded 4, with a
    // 1-wide outline and a 10.5-point label.
    draw_chip_button(chip, pal, "Pre", true, true,
                     ImRect(ImVec2(0.0f, 0.0f), ImVec2(30.0f, 20.0f)));
    EXPECT_EQ(chip.of_kind(PaintKind::RectFilled)[0]->color, pal.text);
    EXPECT_EQ(chip.of_kind(PaintKind::RectFilled)[0]->rounding, 4.0f);
    EXPECT_EQ(chip.of_kind(PaintKind::Rect)[0]->thickness, 1.0f);
    ASSERT_NE(chip.find_text("Pre"), nullptr);
    // The dark theme's fill is near-white: the label takes the background.
    EXPECT_EQ(chip.find_text("Pre")->color, dark ? pal.bg : kWhite);
    EXPECT_EQ(chip.find_text("Pre")->size, 10.5f);
  }

  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  const Color32 red = pal.danger;
  const ImRect button(ImVec2(0.0f, 0.0f), ImVec2(28.0f, 24.0f));
  RecordingPainter selected;
  // With a colour override the button draws its fill, its outline, then the icon, in that order.
  draw_icon_row_button(selected, icon_button_look(pal, true, red, false), IconKind::Play, button);
  EXPECT_EQ(kinds(selected), (std::vector<PaintKind>{PaintKind::RectFilled, PaintKind::Rect,
                                                     PaintKind::TriangleFilled}));
  EXPECT_EQ(selected.calls()[0].color, red);
  EXPECT_EQ(selected.calls()[0].rounding, 5.0f);
  EXPECT_EQ(selected.calls()[2].color, kWhite);
  // D = 0.42 x 13.44 = 5.645: the play triangle's tip at 0.82 D right of the centre.
  float tip = 0.0f;
  for (const ImVec2& v : selected.calls()[2].points) {
    // Finds the triangle's right-most x, its tip.
    tip = std::max(tip, v.x);
  }
  EXPECT_NEAR(tip, 14.0f + 0.82f * 5.6448f, 1e-3f);

  RecordingPainter idle;
  draw_icon_row_button(idle, icon_button_look(pal, false, std::nullopt, false), IconKind::Stop,
                       button);
  // An idle button has no fill or outline, so Stop's single filled square is the only call, in
  // text_dim.
  EXPECT_EQ(kinds(idle), (std::vector<PaintKind>{PaintKind::RectFilled}));  // the icon alone
  EXPECT_EQ(idle.calls()[0].color, pal.text_dim);
}

}  // namespace
}  // namespace vorlane::ui::widgets
