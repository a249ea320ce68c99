/*
 * Computes left edges for a right-aligned run of items, and moves the ImGui cursor so a run of a
 * given width ends at the content region's right edge.
 */
#include "ui/toolkit/row_end.hpp"

#include <algorithm>

#include <imgui.h>

namespace vorlane::ui::toolkit {

std::vector<float> right_to_left_positions(float right, std::span<const float> widths,
                                           float spacing) {
  std::vector<float> left(widths.size());
  float x = right;
  // Walks from the last item to the first: right 100, widths {20, 30}, spacing 5 gives lefts {45,
  // 70}.
  for (std::size_t i = widths.size(); i-- > 0;) {
    x -= widths[i];
    left[i] = x;
    x -= spacing;
  }
  return left;
}

void place_at_row_end(float total_width) {
  ImGui::SameLine();
  const float right = ImGui::GetWindowContentRegionMax().x;
  // std::max keeps the cursor where the line stands when the run is wider than the room left.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - total_width));
}

}  // namespace vorlane::ui::toolkit
