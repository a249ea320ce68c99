// Rows with items from both ends, equal columns, exact gaps, and a frame of
// a fixed width whose content fills it, over real ImGui frames.

#include <gtest/gtest.h>

#include <cstddef>

#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/row_layout.hpp"

namespace vorlane::ui::toolkit {
namespace {

TEST(EqualColumns, WidthAfterTheGaps) {
  struct Case {
    float available;
    std::size_t n;
    float spacing;
    float want;
  };
  // Width is (available - (n - 1) * spacing) / n: 300 - 4 * 6 = 276, and 276 / 5 = 55.2. For 10 -
  // 2 * 6 the result is negative, so 0, and zero columns also give 0.
  const Case cases[] = {
      {300.0f, 5, 6.0f, 55.2f}, {300.0f, 1, 6.0f, 300.0f}, {10.0f, 3, 6.0f, 0.0f},
      {300.0f, 0, 6.0f, 0.0f},  {96.0f, 3, 0.0f, 32.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(equal_column_width(c.available, c.n, c.spacing), c.want);
  }
  // Left 10, column width 50, gap 6, three columns: column 2 starts at 10 + 2 * 56 = 122, and
  // column 1's centre is at 10 + 56 + 25 = 91.
  const EqualColumns cols{10.0f, 50.0f, 6.0f, 3};
  EXPECT_EQ(cols.column_left(2), 122.0f);
  EXPECT_EQ(cols.column_centre(1), 91.0f);
}

TEST(RowLayout, AFrameOfFixedWidthEndsTheAvailableWidthAtItsMargin) {
  HeadlessUi ui(ImVec2(400.0f, 300.0f));
  ImRect frame_rect;
  ImRect row_rect;
  float inner_avail = 0.0f;
  ImVec2 after{};
  ui.frame([&](FrameInput&) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    {
      // A width of 200 with margins of 10 left, 20 right, 5 top and 7 bottom leaves 170 across for
      // the content. Around the 50 x 30 dummy the frame is 5 + 30 + 7 = 42 tall.
      FrameScope frame(FrameSpec{.fill = Color32{1, 2, 3, 255},
                                 .rounding = 4.0f,
                                 .margins = {10.0f, 20.0f, 5.0f, 7.0f}},
                       200.0f);
      inner_avail = ImGui::GetContentRegionAvail().x;
      ImGui::Dummy(ImVec2(50.0f, 30.0f));
      frame_rect = frame.end();
      EXPECT_EQ(frame_rect.Min.x, origin.x);
    }
    after = ImGui::GetCursorScreenPos();
    // The available width is the window's again.
    row_rect = ImRect(origin, ImVec2(origin.x + ImGui::GetContentRegionAvail().x, 0.0f));
  });
  EXPECT_EQ(inner_avail, 200.0f - 10.0f - 20.0f);
  EXPECT_EQ(frame_rect.GetWidth(), 200.0f);
  EXPECT_EQ(frame_rect.GetHeight(), 5.0f + 30.0f + 7.0f);
  EXPECT_EQ(after.y, frame_rect.Max.y + ImGui::GetStyle().ItemSpacing.y);
  // This exceeds 300 in a 400-wide window only if the frame's narrowed width was undone by end.
  EXPECT_GT(row_rect.GetWidth(), 300.0f);
}

TEST(RowLayout, RowPlacesFromBothEndsCentredVertically) {
  HeadlessUi ui(ImVec2(400.0f, 300.0f));
  ImRect a, b, c, whole;
  float remaining = 0.0f;
  ImVec2 after{};
  ui.frame([&](FrameInput&) {
    {
      // The row is 30 tall with 4-point gaps, and each item is centred vertically: a 10-tall item
      // sits (30 - 10) / 2 = 10 below the top.
      HorizontalRow row(30.0f, 4.0f);
      whole = row.rect();
      a = row.next(ImVec2(20.0f, 10.0f));
      b = row.next_from_right(ImVec2(40.0f, 20.0f));
      c = row.next_from_right(ImVec2(10.0f, 30.0f));
      remaining = row.remaining();
      label("x", LabelStyle{10.0f});  // drawn where the cursor was put
    }
    after = ImGui::GetCursorScreenPos();
  });
  EXPECT_EQ(a.Min.x, whole.Min.x);
  EXPECT_EQ(a.Min.y, whole.Min.y + 10.0f);
  EXPECT_EQ(b.Max.x, whole.Max.x);
  EXPECT_EQ(b.Min.y, whole.Min.y + 5.0f);
  EXPECT_EQ(c.Max.x, b.Min.x - 4.0f);
  EXPECT_EQ(c.Min.y, whole.Min.y);
  // Besides the items' 70 points of width, three gaps of 4 are taken off.
  EXPECT_EQ(remaining, whole.GetWidth() - 20.0f - 40.0f - 10.0f - 4.0f - 4.0f - 4.0f);
  // The row moves the cursor down by its full height plus ItemSpacing.y.
  EXPECT_EQ(after.y, whole.Min.y + 30.0f + ImGui::GetStyle().ItemSpacing.y);
}

TEST(RowLayout, VerticalSpaceIsExact) {
  HeadlessUi ui(ImVec2(400.0f, 300.0f));
  float before = 0.0f;
  float after = 0.0f;
  ui.frame([&](FrameInput&) {
    before = ImGui::GetCursorScreenPos().y;
    // Unlike an item, this adds no ItemSpacing.y, so the cursor moves down exactly 12.
    vertical_space(12.0f);
    after = ImGui::GetCursorScreenPos().y;
  });
  EXPECT_EQ(after - before, 12.0f);
}

}  // namespace
}  // namespace vorlane::ui::toolkit
