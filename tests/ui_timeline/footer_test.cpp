// The footer: readouts, the scroll bar's layout and its drags, the
// miniature map.

#include <gtest/gtest.h>

#include <cmath>

#include "model/tracks.hpp"
#include "ui/timeline/timeline_footer.hpp"

namespace vorlane::ui::timeline {
namespace {

using toolkit::PaintKind;

TEST(FooterReadout, ZoomAndVisibleRange) {
  EXPECT_EQ(format_zoom_readout(1500.0), "1.5k px/s");
  EXPECT_EQ(format_zoom_readout(999.6), "1000 px/s");
  EXPECT_EQ(format_zoom_readout(120.0), "120 px/s");
  EXPECT_EQ(format_zoom_readout(24000.0), "24.0k px/s");
  EXPECT_EQ(format_visible_range(0.0, 5.5), "0s — 5.5s");
  EXPECT_EQ(format_visible_range(59.0, 60.97), "59s — 2:00.0");
}

TEST(FooterContent, AtLeastTheProjectPlusAMarginAndFixedDuringADrag) {
  ScrollbarDrag idle;
  EXPECT_DOUBLE_EQ(scrollbar_content_s(0.0, 0.0, 5.0, idle), 27.5);
  EXPECT_DOUBLE_EQ(scrollbar_content_s(100.0, 0.0, 5.0, idle), 140.0);
  // The view reaching past the project stretches the bar.
  EXPECT_DOUBLE_EQ(scrollbar_content_s(0.0, 100.0, 20.0, idle), 125.0);
  ScrollbarDrag drag;
  drag.grip = ScrollbarGrip::Body;
  drag.content_s = 27.5;
  EXPECT_DOUBLE_EQ(scrollbar_content_s(500.0, 0.0, 5.0, drag), 27.5);
  drag.content_s = 0.0;
  EXPECT_DOUBLE_EQ(scrollbar_content_s(500.0, 0.0, 5.0, drag), 1.0);
}

// A footer whose scroll-bar span is exactly 1000 points (L = 248) and whose
// lane area is 1012 points wide; empty project, so C = 27.5 s.
struct FooterFixture {
  FooterGeometry geometry{0.0f, 500.0f, 1254.0f, 520.0f};
  TimelineViewState view;
  static constexpr float kLaneWidth = 1012.0f;

  // Zoom at which the thumb is `width` points wide (from scroll 0).
  void thumb_width(double width) { view.px_per_s = kLaneWidth / (width / 1000.0 * 27.5); }
  ScrollbarLayout layout() const { return scrollbar_layout(geometry, view, 0.0); }
  void step(const toolkit::PointerResponse& r) {
    scrollbar_input(view, layout(), kLaneWidth, 0.0, r);
  }
  static toolkit::PointerResponse at(float x) {
    toolkit::PointerResponse r;
    r.hovered = true;
    r.pos = {x, 510.0f};
    return r;
  }
  // Press at `from`, one drag frame per x, release at the last.
  void drag(float from, std::initializer_list<float> xs) {
    bool first = true;
    std::size_t i = 0;
    for (const float x : xs) {
      toolkit::PointerResponse r = at(x);
      r.press_origin = {from, 510.0f};
      r.held = r.dragged = true;
      r.drag_started = first;
      step(r);
      first = false;
      ++i;
    }
    toolkit::PointerResponse r = at(*(xs.end() - 1));
    r.press_origin = {from, 510.0f};
    r.dragged = r.drag_stopped = true;
    step(r);
  }
};

TEST(FooterScrollbar, LayoutOfTheSpanAndTheThumb) {
  FooterFixture f;
  f.thumb_width(100.0);
  const ScrollbarLayout l = f.layout();
  EXPECT_EQ(l.span_left, 248.0f);
  EXPECT_EQ(l.span_width, 1000.0f);
  EXPECT_DOUBLE_EQ(l.content_s, 27.5);
  EXPECT_NEAR(l.thumb_left, 248.0f, 1e-3);
  EXPECT_NEAR(l.thumb_right, 348.0f, 1e-3);
  // Below 28 points the thumb is widened about its centre, kept on the span.
  f.thumb_width(10.0);
  EXPECT_NEAR(f.layout().thumb_left, 248.0f, 1e-3);
  EXPECT_NEAR(f.layout().thumb_right, 276.0f, 1e-3);
}

TEST(FooterScrollbar, EdgeGrabZonesOf43And44PointThumbs) {
  FooterFixture f;
  f.thumb_width(43.0);
  EXPECT_EQ(f.layout().edge_grab, 4.5f);
  f.thumb_width(44.001);
  EXPECT_EQ(f.layout().edge_grab, 7.0f);
  // 5 points inside the start: the start edge of the wide thumb, the body
  // of the narrow one.
  f.view.scroll_s = 5.0;  // thumb starts at 248 + 1000 * 5 / 27.5
  const float start = 248.0f + 1000.0f * 5.0f / 27.5f;
  toolkit::PointerResponse r = FooterFixture::at(start + 5.0f);
  r.press_origin = r.pos;
  r.held = r.dragged = r.drag_started = true;
  f.step(r);
  EXPECT_EQ(f.view.scrollbar_drag.grip, ScrollbarGrip::StartEdge);
  f.view.scrollbar_drag = {};
  f.thumb_width(43.0);
  f.step(r);
  EXPECT_EQ(f.view.scrollbar_drag.grip, ScrollbarGrip::Body);
}

TEST(FooterScrollbar, PressOutsideTheThumbCentresThenDragsTheBody) {
  FooterFixture f;
  f.thumb_width(100.0);  // 2.75 s visible
  f.drag(748.0f, {760.0f});
  // Centred on 13.75 s first, then moved by 12 points of 1000 for 27.5 s.
  EXPECT_NEAR(f.view.scroll_s, 13.75 - 1.375 + 12.0 / 1000.0 * 27.5, 1e-6);
  EXPECT_EQ(f.view.scrollbar_drag.grip, ScrollbarGrip::None);
  // A click outside the thumb centres the view too.
  toolkit::PointerResponse r = FooterFixture::at(298.0f);
  r.clicked = true;
  f.step(r);
  EXPECT_NEAR(f.view.scroll_s, 1.375 - 1.375, 1e-6);
}

TEST(FooterScrollbar, EndEdgeStopsAt24000PxPerSecond) {
  FooterFixture f;
  f.thumb_width(100.0);
  f.drag(347.0f, {300.0f, 100.0f, -500.0f});
  EXPECT_NEAR(f.view.px_per_s, 24000.0, 1e-6);
  EXPECT_EQ(f.view.scroll_s, 0.0);
}

TEST(FooterScrollbar, StartEdgeKeepsTheEndFixed) {
  FooterFixture f;
  f.thumb_width(100.0);
  f.view.scroll_s = 10.0;
  const double end = 10.0 + FooterFixture::kLaneWidth / f.view.px_per_s;
  const float start_x = f.layout().thumb_left;
  f.drag(start_x + 1.0f, {start_x - 50.0f, start_x - 120.0f});
  EXPECT_NEAR(f.view.scroll_s, 10.0 - 121.0 / 1000.0 * 27.5, 1e-6);
  EXPECT_NEAR(f.view.scroll_s + FooterFixture::kLaneWidth / f.view.px_per_s, end, 1e-6);
}

TEST(FooterScrollbar, ContentStaysFixedWhileDraggingAndDoubleClickFits) {
  FooterFixture f;
  f.thumb_width(100.0);
  toolkit::PointerResponse r = FooterFixture::at(300.0f);
  r.press_origin = r.pos;
  r.held = r.dragged = r.drag_started = true;
  f.step(r);
  ASSERT_TRUE(f.view.scrollbar_drag.active());
  // The project grows to a minute: the bar keeps standing for 27.5 s.
  EXPECT_DOUBLE_EQ(scrollbar_layout(f.geometry, f.view, 60.0).content_s, 27.5);
  r.drag_started = false;
  r.double_clicked = r.clicked = true;
  f.step(r);
  EXPECT_FALSE(f.view.scrollbar_drag.active());
  EXPECT_EQ(f.view.scroll_s, 0.0);
}

TEST(FooterDraw, ThreeTracksDrawThreeStripsThreePointsHigh) {
  model::Timeline p = model::new_project();
  for (int i = 0; i < 3; ++i) {
    p.tracks.push_back(model::make_new_track("T", p.tracks.size()));
    model::Clip c;
    c.timeline_start = 0;
    c.length = p.sample_rate;
    p.tracks.back().clips.push_back(c);
  }
  FooterFixture f;
  f.thumb_width(100.0);
  const toolkit::ThemePalette pal = toolkit::theme_palette(true);
  toolkit::RecordingPainter painter;
  draw_footer_strip(painter, p, f.view, pal, f.geometry, f.layout(), 0);
  int strips = 0;
  for (const auto* c : painter.of_kind(PaintKind::RectFilled)) {
    if (c->color.a == 110) {
      EXPECT_FLOAT_EQ(c->points[1].y - c->points[0].y, 3.0f);
      EXPECT_FLOAT_EQ(c->points[0].y, 503.0f + 2.5f + 3.0f * static_cast<float>(strips));
      ++strips;
    }
  }
  EXPECT_EQ(strips, 3);
  EXPECT_NE(painter.find_text("0s — 2.75s"), nullptr);
  EXPECT_NE(painter.find_text("368 px/s"), nullptr);
}

}  // namespace
}  // namespace vorlane::ui::timeline
