#pragma once
// Right-to-left placement at the end of a row, which ImGui 1.86 lays out
// only left to right: items given in reading order are placed so that the
// last one ends at the right edge, with the style's spacing between them.

#include <span>
#include <vector>

namespace vorlane::ui::toolkit {

/// The left x of each item (widths in reading order) when the row of them,
/// `spacing` apart, ends at `right`. Pure.
std::vector<float> right_to_left_positions(float right, std::span<const float> widths,
                                           float spacing);

/// Continues the current line (SameLine) and moves the cursor so that items
/// `total_width` wide end at the right edge of the content region; never
/// moves it left of where the line stood.
void place_at_row_end(float total_width);

}  // namespace vorlane::ui::toolkit
