/*
 * Checks layout helpers on real ImGui frames. FrameScope boxes its content with margins and paints
 * fill and stroke behind it; label picks face and size; row-end placement right-aligns items; and
 * keymap preset lookup falls back on unknown values. Fill, stroke and ink each use a distinct
 * colour, so the helpers below tell elements apart by vertex colour alone. They compare drawing
 * order by index position across all of the frame's draw lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/keymap_preset.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/row_end.hpp"

namespace vorlane::ui::toolkit {
namespace {

constexpr Color32 kFill{10, 20, 30, 255};
constexpr Color32 kStroke{200, 100, 50, 255};
constexpr Color32 kInk{1, 2, 3, 255};

/// When in the frame's drawing order `colour` is first drawn (the position
/// of the first index that names a vertex of it); -1: never. Vertices stay in
/// the order they were submitted, the indices follow the drawing order.
int first_drawn(const ImDrawData* data, Color32 colour) {
  // base adds up the index counts of earlier lists, so positions taken from different lists
  // compare in the frame's overall drawing order.
  int base = 0;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* dl = data->CmdLists[l];
    for (int i = 0; i < dl->IdxBuffer.Size; ++i) {
      if (dl->VtxBuffer[dl->IdxBuffer[i]].col == to_imu32(colour)) {
        return base + i;
      }
    }
    base += dl->IdxBuffer.Size;
  }
  return -1;
}

// Counts every vertex of that colour in all lists, whatever its drawing order.
int vertices_of(const ImDrawData* data, Color32 colour) {
  int n = 0;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      n += v.col == to_imu32(colour) ? 1 : 0;
    }
  }
  return n;
}

TEST(FrameScope, FramesItsContentWithTheMarginsAndPaintsBehindIt) {
  HeadlessUi ui;
  // The margins are left 8, right 9, top 6 and bottom 7: the text starts 8 in and 6 down, and the
  // frame ends 9 past the text and 7 below it.
  const FrameSpec spec{kFill, 1.0f, kStroke, 5.0f, FrameMargins{8.0f, 9.0f, 6.0f, 7.0f}};
  const LabelStyle style{11.0f, kInk};
  ImRect frame;
  ImRect text;
  ImVec2 start;
  ImVec2 after;
  ui.frame([&](FrameInput&) {
    start = ImGui::GetCursorScreenPos();
    {
      FrameScope box(spec);
      text = label("Measured", style);
      // end closes the box and returns its rectangle while the scope is still open.
      frame = box.end();
    }
    after = ImGui::GetCursorScreenPos();
  });
  EXPECT_EQ(frame.Min.x, start.x);
  EXPECT_EQ(frame.Min.y, start.y);
  EXPECT_EQ(text.Min.x, start.x + 8.0f);
  EXPECT_EQ(text.Min.y, start.y + 6.0f);
  EXPECT_FLOAT_EQ(frame.Max.x, text.Max.x + 9.0f);
  EXPECT_FLOAT_EQ(frame.Max.y, text.Max.y + 7.0f);
  // The layout goes on below the whole frame.
  EXPECT_EQ(after.x, start.x);
  EXPECT_FLOAT_EQ(after.y, frame.Max.y + ImGui::GetStyle().ItemSpacing.y);

  // The fill is drawn first although the content was laid out first.
  const int fill_at = first_drawn(ui.draw_data(), kFill);
  const int stroke_at = first_drawn(ui.draw_data(), kStroke);
  const int ink_at = first_drawn(ui.draw_data(), kInk);
  ASSERT_GE(fill_at, 0);
  ASSERT_GE(stroke_at, 0);
  ASSERT_GE(ink_at, 0);
  EXPECT_LT(fill_at, ink_at);
  EXPECT_LT(stroke_at, ink_at);
}

TEST(FrameScope, NestsAndDrawsNothingWithoutFillOrStroke) {
  HeadlessUi ui;
  // Outer has a stroke width of 0 and inner has a fill with alpha 0. kFill can therefore only come
  // from the outer box and kStroke only from the inner one. That makes the two EXPECT_LT checks
  // test outer behind inner behind text.
  const FrameSpec outer{kFill, 0.0f, kStroke, 0.0f, FrameMargins{4.0f, 4.0f, 4.0f, 4.0f}};
  const FrameSpec inner{Color32{0, 0, 0, 0}, 1.0f, kStroke, 3.0f, FrameMargins{2, 2, 2, 2}};
  ImRect a;
  ImRect b;
  ui.frame([&](FrameInput&) {
    FrameScope o(outer);
    {
      FrameScope i(inner);
      label("x", LabelStyle{12.5f, kInk});
      b = i.end();
    }
    a = o.end();
  });
  // The inner box sits 4 inside the outer one at the left, right and bottom, which are the outer
  // margins.
  EXPECT_FLOAT_EQ(a.Min.x + 4.0f, b.Min.x);
  EXPECT_FLOAT_EQ(a.Max.x - 4.0f, b.Max.x);
  EXPECT_FLOAT_EQ(a.Max.y - 4.0f, b.Max.y);
  // Outer: fill only (no stroke width); inner: stroke only (no fill).
  EXPECT_LT(first_drawn(ui.draw_data(), kFill), first_drawn(ui.draw_data(), kStroke));
  EXPECT_LT(first_drawn(ui.draw_data(), kStroke), first_drawn(ui.draw_data(), kInk));
}

TEST(Label, StrongStyleDrawsWithTheBoldFace) {
  HeadlessUi ui;
  const LabelStyle plain{12.5f, kInk};
  LabelStyle strong = plain;
  strong.strong = true;
  // A colour of its own lets the strong label's vertices be counted apart from the plain label's.
  strong.colour = kFill;
  ImRect plain_rect;
  ImRect strong_rect;
  ui.frame([&](FrameInput&) {
    plain_rect = label("Strong 100%", plain);
    strong_rect = label("Strong 100%", strong);
  });
  EXPECT_GT(strong_rect.GetWidth(), plain_rect.GetWidth());
  EXPECT_FLOAT_EQ(strong_rect.GetWidth(),
                  measure_text(FontFamily::ProportionalStrong, 12.5f, "Strong 100%").x);
  const int plain_vertices = vertices_of(ui.draw_data(), kInk);
  EXPECT_GT(plain_vertices, 0);
  // Drawn once, as many glyphs as the plain text.
  EXPECT_EQ(vertices_of(ui.draw_data(), kFill), plain_vertices);
  // The size picks the scale: 11 points is narrower than 15.
  EXPECT_LT(label_size(LabelStyle{11.0f, kInk}, "Peak").x,
            label_size(LabelStyle{15.0f, kInk}, "Peak").x);
}

TEST(RowEnd, PlacesItemsRightToLeft) {
  const std::vector<float> widths{30.0f, 50.0f, 20.0f};
  // The result is left edges in input order, packed against 200 with gaps of 5: 200 - 20 = 180,
  // then 180 - 5 - 50 = 125, then 125 - 5 - 30 = 90. No widths give no positions.
  EXPECT_EQ(right_to_left_positions(200.0f, widths, 5.0f), (std::vector<float>{90, 125, 180}));
  EXPECT_EQ(right_to_left_positions(200.0f, {}, 5.0f), std::vector<float>{});

  HeadlessUi ui;
  ImVec2 item_min;
  float right = 0.0f;
  ui.frame([&](FrameInput&) {
    ImGui::TextUnformatted("left");
    // Moves the cursor so that an item 100 wide ends exactly at the content region's right edge,
    // on the same row as the "left" text.
    place_at_row_end(100.0f);
    item_min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(100.0f, 10.0f));
    right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  });
  EXPECT_FLOAT_EQ(item_min.x + 100.0f, right);
}

TEST(KeymapPreset, OneNameForEveryStoredByte) {
  EXPECT_EQ(keymap_preset_name(KeymapPreset::Vorlane), "Vorlane Studio");
  EXPECT_EQ(keymap_preset_name(KeymapPreset::Premiere), "Premiere / Audition");
  EXPECT_EQ(keymap_preset_name(KeymapPreset::Logic), "Logic Pro");
  EXPECT_EQ(keymap_preset_name(KeymapPreset::Audacity), "Audacity");
  // Stored value 3 is the fourth preset; 4 is out of range and falls back to the first preset, as
  // does the name lookup for 9.
  EXPECT_EQ(keymap_preset_of(3), KeymapPreset::Audacity);
  EXPECT_EQ(keymap_preset_of(4), KeymapPreset::Vorlane);
  EXPECT_EQ(keymap_preset_name(static_cast<KeymapPreset>(9)), "Vorlane Studio");
}

}  // namespace
}  // namespace vorlane::ui::toolkit
