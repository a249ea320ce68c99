/*
 * Runs a headless ImGui through scripted frames to check four things: how pointer gestures are
 * classified, how key presses are taken from FrameInput and hidden from ImGui, what the recording
 * and draw-list painters emit, and how cursor requests resolve. HeadlessUi queues mouse, key,
 * text, file and wheel input and runs the given body for each frame it steps. The click and drag
 * helpers step several frames in a row. For the pointer tests that body is Target: each frame it
 * declares one rectangle and appends that frame's PointerResponse. The log indices therefore
 * follow the frames, and counting a flag over the log gives the number of frames that reported it.
 */
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/keycodes.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/pointer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace vorlane::ui::toolkit {
namespace {

// A 100 x 40 target at (50, 50) that keeps every response it gave.
struct Target {
  std::vector<PointerResponse> log;
  void operator()(FrameInput&) {
    // The rect spans (50, 50) to (150, 90), so the points (60, 60) and (100, 70) used below fall
    // inside it and (10, 10) falls outside.
    const ImRect r(ImVec2(50, 50), ImVec2(150, 90));
    record_widget_rect("target", r);
    log.push_back(pointer_response(ImGui::GetID("target"), r));
  }
  // Takes a pointer to a bool member so that one helper can count any flag; it returns the number
  // of logged frames that set it, and 0 on an empty log.
  int count(bool PointerResponse::*flag) const {
    int n = 0;
    for (const auto& r : log) {
      n += (r.*flag) ? 1 : 0;
    }
    return n;
  }
};

TEST(Pointer, ClickIsAReleaseWithinTheThreshold) {
  HeadlessUi ui;
  Target t;
  auto body = [&](FrameInput& in) { t(in); };
  ui.click(ImVec2(60, 60), body);
  EXPECT_EQ(t.count(&PointerResponse::pressed), 1);
  EXPECT_EQ(t.count(&PointerResponse::clicked), 1);
  // The log holds one entry per frame, so index 2 is the third frame the click ran; with the count
  // of 1 above, only that frame reports the click.
  EXPECT_TRUE(t.log[2].clicked);  // on the release frame, not the press
  EXPECT_EQ(t.count(&PointerResponse::drag_started), 0);
  ASSERT_NE(ui.rect_of("target"), nullptr);
  EXPECT_EQ(ui.rect_of("target")->Min.x, 50.0f);

  // A 3-px wobble is still a click.
  t.log.clear();
  // Three steps over 3 px stay under the drag threshold, so the release still counts as a click.
  ui.drag(ImVec2(60, 60), ImVec2(63, 60), 3, body);
  EXPECT_EQ(t.count(&PointerResponse::clicked), 1);
  EXPECT_EQ(t.count(&PointerResponse::dragged), 0);
}

TEST(Pointer, LongDragIsNoClickAndStartCountsAsDragged) {
  HeadlessUi ui;
  Target t;
  // Moving 60 px in six steps of 10 crosses the threshold: there is no click, and exactly one
  // frame starts the drag and one stops it.
  ui.drag(ImVec2(60, 60), ImVec2(120, 60), 6, [&](FrameInput& in) { t(in); });
  EXPECT_EQ(t.count(&PointerResponse::clicked), 0);
  EXPECT_EQ(t.count(&PointerResponse::drag_started), 1);
  EXPECT_EQ(t.count(&PointerResponse::drag_stopped), 1);
  for (const auto& r : t.log) {
    if (r.drag_started) {
      EXPECT_TRUE(r.dragged);
    }
    if (r.dragged) {
      EXPECT_EQ(r.press_origin.x, 60.0f);
    }
  }
  // Dragged outside the rectangle, the widget still owns the gesture.
  t.log.clear();
  // The end point (400, 300) lies well past the rect's far corner (150, 90).
  ui.drag(ImVec2(60, 60), ImVec2(400, 300), 4, [&](FrameInput& in) { t(in); });
  EXPECT_EQ(t.count(&PointerResponse::drag_stopped), 1);
}

TEST(Pointer, DoubleClickReportedOnTheSecondRelease) {
  HeadlessUi ui;
  Target t;
  auto body = [&](FrameInput& in) { t(in); };
  ui.move_mouse(ImVec2(70, 70));
  ui.frame(body);
  // Each state change gets a frame of its own; both releases count as clicks, and only the second
  // is also a double click.
  for (int i = 0; i < 2; ++i) {
    ui.set_button(0, true);
    ui.frame(body);
    EXPECT_FALSE(t.log.back().double_clicked);  // never on the press
    ui.set_button(0, false);
    ui.frame(body);
  }
  EXPECT_EQ(t.count(&PointerResponse::clicked), 2);
  EXPECT_EQ(t.count(&PointerResponse::double_clicked), 1);
  EXPECT_TRUE(t.log.back().double_clicked);
}

TEST(Pointer, SecondaryClickAndHover) {
  HeadlessUi ui;
  Target t;
  ui.click(
      ImVec2(100, 70), [&](FrameInput& in) { t(in); }, 1);
  EXPECT_EQ(t.count(&PointerResponse::secondary_clicked), 1);
  EXPECT_EQ(t.count(&PointerResponse::clicked), 0);
  EXPECT_TRUE(t.log.back().hovered);
  t.log.clear();
  ui.click(ImVec2(10, 10), [&](FrameInput& in) { t(in); });
  EXPECT_EQ(t.count(&PointerResponse::hovered), 0);
  EXPECT_EQ(t.count(&PointerResponse::pressed), 0);
}

TEST(FrameInput, TakeKeyMatchesModsAndHidesItFromImGui) {
  HeadlessUi ui;
  // This value is also used as the ImGui key index, so the test can see whether ImGui still
  // reports the key once it has been taken.
  constexpr int kScancodeS = 22;
  ui.press_key(keys::letter('s'), kModCtrl, kScancodeS);
  ui.type_text("s");
  ui.drop_file("/tmp/a.wav");
  ui.scroll(2.0f);
  bool imgui_saw_it = true;
  ui.frame([&](FrameInput& in) {
    EXPECT_EQ(in.text, "s");
    ASSERT_EQ(in.dropped_files.size(), 1u);
    EXPECT_EQ(in.wheel_y, 2.0f);
    EXPECT_TRUE(ImGui::IsKeyPressed(kScancodeS));
    // Ctrl was held, so asking for no modifiers fails, and the press is left for the next call.
    EXPECT_FALSE(in.take_key(keys::letter('s'), kModNone));  // mods must match exactly
    EXPECT_TRUE(in.take_key(keys::letter('S'), kModCtrl));
    EXPECT_FALSE(in.take_key(keys::letter('s'), kModCtrl));  // consumed once
    // Earlier in this same frame ImGui did report the key; after take_key it sees the key neither
    // pressed nor down.
    imgui_saw_it = ImGui::IsKeyPressed(kScancodeS) || ImGui::IsKeyDown(kScancodeS);
  });
  EXPECT_FALSE(imgui_saw_it);
}

TEST(FrameInput, RepeatsCanBeExcluded) {
  FrameInput in;
  in.keys.push_back(KeyPress{.keycode = keys::kLeft, .scancode = -1, .mods = 0, .repeat = true});
  // Passing false as the third argument skips auto-repeats; take_key below accepts them and marks
  // the matched entry consumed in place.
  EXPECT_FALSE(in.find_key(keys::kLeft, kModNone, false).has_value());
  EXPECT_TRUE(in.take_key(keys::kLeft, kModNone));
  EXPECT_TRUE(in.keys[0].consumed);
}

TEST(Painter, RecorderKeepsCallsAndMeasuresByCodepoints) {
  RecordingPainter p;
  p.rect_filled(ImVec2(0, 0), ImVec2(10, 5), rgb(0x112233), 3.0f);
  p.text(FontFamily::Monospace, 10.0f, ImVec2(1, 2), rgb(0xFFFFFF), "REC");
  EXPECT_EQ(p.of_kind(PaintKind::RectFilled).size(), 1u);
  const PaintCall* t = p.find_text("REC");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->family, FontFamily::Monospace);
  EXPECT_EQ(t->color, rgb(0xFFFFFF));
  // Text is measured by codepoints, not bytes: the two characters take 6 UTF-8 bytes, and a width
  // of 12 at size 10 means 6 per codepoint, where counting bytes would give 36.
  EXPECT_EQ(p.text_size(FontFamily::Proportional, 10.0f, "日本").x, 12.0f);
}

// ImGui's anti-aliased fill needs clockwise polygons: its fringe, the
// vertices with alpha 0, must lie outside the shape whatever winding we get,
// for a small polygon (an icon's) and a large one alike.
TEST(Painter, CounterClockwiseFillsAreFlipped) {
  HeadlessUi ui;
  for (const std::size_t n : {std::size_t{4}, std::size_t{64}}) {
    // Clockwise on screen (y grows downwards): a square, or a 64-gon.
    std::vector<ImVec2> clockwise;
    for (std::size_t i = 0; i < n; ++i) {
      // The angle starts at -0.75 pi, which is the upper-left vertex, and grows by 2 pi / n; with
      // y pointing down this walks clockwise on screen.
      const double a =
          std::numbers::pi * (-0.75 + 2.0 * static_cast<double>(i) / static_cast<double>(n));
      // A radius of 50 sqrt 2 puts the square's corners at (100, 100), (200, 100), (200, 200) and
      // (100, 200).
      const double r = n == 4 ? 50.0 * std::numbers::sqrt2 : 50.0;
      clockwise.emplace_back(static_cast<float>(150.0 + r * std::cos(a)),
                             static_cast<float>(150.0 + r * std::sin(a)));
    }
    // Inside by more than a quarter point from every edge.
    const auto inside = [&](ImVec2 q) {
      for (std::size_t i = 0; i < n; ++i) {
        const ImVec2 a = clockwise[i];
        const ImVec2 b = clockwise[(i + 1) % n];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        // The edge crossed with (q - a), divided by the edge length, is q's signed distance from
        // the edge, positive inside a clockwise-on-screen polygon; for example, edge (100, 100) to
        // (200, 100) with q at (150, 150) gives 100 * 50 / 100 = 50.
        if (!((ex * (q.y - a.y) - ey * (q.x - a.x)) / std::hypot(ex, ey) > 0.25f)) {
          return false;
        }
      }
      return true;
    };
    for (bool ccw : {false, true}) {
      SCOPED_TRACE(testing::Message() << n << " points, ccw " << ccw);
      std::vector<ImDrawVert> verts;
      ui.frame([&](FrameInput&) {
        ImDrawList& dl = *ImGui::GetWindowDrawList();
        DrawListPainter p(dl);
        std::vector<ImVec2> shape = clockwise;
        if (ccw) {
          std::reverse(shape.begin(), shape.end());
        }
        // Confirms that the ccw pass really hands the painter the opposite winding.
        EXPECT_EQ(signed_area(shape) > 0.0f, !ccw);
        // Only vertices appended after this point are checked.
        const int first = dl.VtxBuffer.Size;
        p.convex_polygon_filled(shape, rgb(0xFF0000));
        verts.assign(dl.VtxBuffer.Data + first, dl.VtxBuffer.Data + dl.VtxBuffer.Size);
      });
      ASSERT_FALSE(verts.empty());
      for (const ImDrawVert& v : verts) {
        if ((v.col >> IM_COL32_A_SHIFT) == 0) {
          EXPECT_FALSE(inside(v.pos)) << v.pos.x << "," << v.pos.y;
        }
      }
    }
  }
}

TEST(Painter, DrawListQuadAndTextReachTheDrawList) {
  HeadlessUi ui;
  ui.frame([&](FrameInput&) {
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    DrawListPainter p(dl);
    const int before = dl.VtxBuffer.Size;
    const ImVec2 q[4] = {ImVec2(0, 0), ImVec2(10, 0), ImVec2(10, 10), ImVec2(0, 10)};
    const Color32 c[4] = {rgb(0xFF0000), rgb(0x00FF00), rgb(0x0000FF), rgb(0xFFFFFF)};
    // The quad adds one vertex per corner, in the order of q and each with its own colour, so
    // index before + 1 carries the second colour.
    p.quad_filled(q, c);
    EXPECT_EQ(dl.VtxBuffer.Size - before, 4);
    EXPECT_EQ(dl.VtxBuffer[before + 1].col, to_imu32(rgb(0x00FF00)));
    const ImVec2 big = p.text_size(FontFamily::Proportional, 24.0f, "Vorlane");
    const ImVec2 small = p.text_size(FontFamily::Proportional, 12.0f, "Vorlane");
    EXPECT_NEAR(big.x, 2.0f * small.x, 2.0f);
    const int v0 = dl.VtxBuffer.Size;
    p.text(FontFamily::Proportional, 12.5f, ImVec2(20, 20), rgb(0), "Vorlane");
    // Each glyph adds four vertices, so the string's 7 characters give 28 vertices.
    EXPECT_EQ(dl.VtxBuffer.Size - v0, 7 * 4);
  });
}

}  // namespace
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::toolkit {
namespace {

TEST(Cursor, WidgetRequestWinsOverImGuisAndIsClearedPerFrame) {
  HeadlessUi ui;
  CursorIcon shown = CursorIcon::Count;
  ui.frame([&](FrameInput&) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    set_cursor(CursorIcon::Grab);
    set_cursor(CursorIcon::Grabbing);  // the last request wins
    shown = take_frame_cursor();
  });
  EXPECT_EQ(shown, CursorIcon::Grabbing);
  ui.frame([&](FrameInput&) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    // Without a widget request the earlier Grabbing does not carry over, and ImGui's TextInput
    // cursor maps to CursorIcon::Text.
    shown = take_frame_cursor();
  });
  EXPECT_EQ(shown, CursorIcon::Text);
}

}  // namespace
}  // namespace vorlane::ui::toolkit
