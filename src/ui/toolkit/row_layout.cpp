/*
 * Lays out a row with two cursors inside a fixed rectangle: left items push left_x_ rightwards and
 * right items pull right_x_ leftwards. Each placement puts ImGui's cursor at the item's top-left
 * so the widget drawn next lands there. The row reports its size to ImGui only in the destructor,
 * using tallest_ as height, so what follows sits below even items taller than the row. The free
 * functions apply the same arithmetic to equal columns and write the window cursor directly for
 * exact gaps.
 */
#include "ui/toolkit/row_layout.hpp"

#include <algorithm>

namespace vorlane::ui::toolkit {

HorizontalRow::HorizontalRow(float height, float spacing) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float h = height > 0.0f ? height : ImGui::GetFrameHeight();
  spacing_ = spacing >= 0.0f ? spacing : style.ItemSpacing.x;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // Clamped so a negative available width gives an empty row rather than an inverted rectangle.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  rect_ = ImRect(origin, ImVec2(origin.x + width, origin.y + h));
  left_x_ = rect_.Min.x;
  right_x_ = rect_.Max.x;
  tallest_ = h;
}

HorizontalRow::~HorizontalRow() {
  // Returns to the row's origin before ItemSize, which advances the cursor from there by the row's
  // width and its tallest item.
  ImGui::SetCursorScreenPos(rect_.Min);
  ImGui::ItemSize(ImVec2(rect_.GetWidth(), tallest_));
}

ImRect HorizontalRow::next(ImVec2 size) {
  // Spacing goes only between items, never before the first item on a side.
  if (has_left_) {
    left_x_ += spacing_;
  }
  // An item taller than the row gets a negative offset and overhangs above as well: a 30-point
  // item in a 20-point row starts 5 above the top.
  const float y = rect_.Min.y + (rect_.GetHeight() - size.y) * 0.5f;
  const ImRect r(ImVec2(left_x_, y), ImVec2(left_x_ + size.x, y + size.y));
  left_x_ = r.Max.x;
  has_left_ = true;
  // Measured from the row's top, so the example above makes tallest_ 25, not 30; only the overhang
  // below is counted.
  tallest_ = std::max(tallest_, r.Max.y - rect_.Min.y);
  ImGui::SetCursorScreenPos(r.Min);
  return r;
}

ImRect HorizontalRow::next_from_right(ImVec2 size) {
  if (has_right_) {
    right_x_ -= spacing_;
  }
  const float y = rect_.Min.y + (rect_.GetHeight() - size.y) * 0.5f;
  const ImRect r(ImVec2(right_x_ - size.x, y), ImVec2(right_x_, y + size.y));
  right_x_ = r.Min.x;
  has_right_ = true;
  tallest_ = std::max(tallest_, r.Max.y - rect_.Min.y);
  ImGui::SetCursorScreenPos(r.Min);
  return r;
}

void HorizontalRow::skip(float points) {
  // Moves only the left cursor and adds no spacing; the next `next` still adds its own.
  left_x_ += points;
}

float HorizontalRow::remaining() const {
  // Right 200, left 100, items on both sides, spacing 6: 200 − 100 − 12 = 88.
  const float gaps = (has_left_ ? spacing_ : 0.0f) + (has_right_ ? spacing_ : 0.0f);
  return std::max(right_x_ - left_x_ - gaps, 0.0f);
}

float equal_column_width(float available, std::size_t n, float spacing) noexcept {
  if (n == 0) {
    return 0.0f;
  }
  // 300 available, 3 columns, spacing 6: (300 − 12) / 3 = 96 each; a negative result becomes 0.
  const float w = (available - static_cast<float>(n - 1) * spacing) / static_cast<float>(n);
  return std::max(w, 0.0f);
}

EqualColumns equal_columns(std::size_t n) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float available = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  return EqualColumns{ImGui::GetCursorScreenPos().x, equal_column_width(available, n, spacing),
                      spacing, n};
}

void vertical_space(float points) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // CursorMaxPos is raised as well, so the window's content size includes the gap, as auto-sizing
  // and scrolling read it.
  w->DC.CursorPos.y += points;
  w->DC.CursorMaxPos.y = std::max(w->DC.CursorMaxPos.y, w->DC.CursorPos.y);
}

void separator() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // When ImGui skips items in this window, nothing is laid out or drawn.
  if (w->SkipItems) {
    return;
  }
  const ImVec2 at = w->DC.CursorPos;
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImRect line(at, ImVec2(at.x + width, at.y + 1.0f));
  // ItemSize comes first so the cursor advances even when ItemAdd rejects a clipped line.
  ImGui::ItemSize(ImVec2(width, 1.0f));
  // Id 0 makes the line a non-interactive item; ItemAdd returns false when it is clipped, and then
  // nothing is drawn.
  if (ImGui::ItemAdd(line, 0)) {
    w->DrawList->AddLine(line.Min, ImVec2(line.Max.x, line.Min.y),
                         ImGui::GetColorU32(ImGuiCol_Separator));
  }
}

}  // namespace vorlane::ui::toolkit
