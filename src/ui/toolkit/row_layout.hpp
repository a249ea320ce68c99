#pragma once
// Layout helpers ImGui lacks: a horizontal row whose items are centred
// vertically, placed left to right or from the row's right edge leftwards;
// equal columns over the available width; exact vertical gaps.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>

namespace vorlane::ui::toolkit {

/// A row at the cursor of the current window, as wide as the available
/// width and `height` points high (the style's frame height when 0 or less).
/// Each `next` / `next_from_right` puts the ImGui cursor where an item of
/// that size goes, centred on the row's height, so the widget drawn next
/// lands there. The row ends (the cursor below it) when it goes out of scope.
class HorizontalRow {
 public:
  explicit HorizontalRow(float height = 0.0f, float spacing = -1.0f);
  ~HorizontalRow();
  HorizontalRow(const HorizontalRow&) = delete;
  HorizontalRow& operator=(const HorizontalRow&) = delete;

  /// The next item from the left; gives its rectangle.
  ImRect next(ImVec2 size);
  /// The next item from the right edge leftwards; gives its rectangle.
  ImRect next_from_right(ImVec2 size);
  /// Leaves `points` of room after the left items (before the right ones).
  void skip(float points);

  /// Room between the left and the right items, less the spacing the next
  /// item would take on each side that has items; never negative.
  float remaining() const;
  /// The row's rectangle (its declared height).
  const ImRect& rect() const { return rect_; }
  float centre_y() const { return rect_.GetCenter().y; }

 private:
  ImRect rect_;
  float spacing_ = 0.0f;
  float left_x_ = 0.0f;   ///< where the next left item starts
  float right_x_ = 0.0f;  ///< where the next right item ends
  bool has_left_ = false;
  bool has_right_ = false;
  float tallest_ = 0.0f;
};

/// The width of each of `n` equal columns: (available − (n − 1) × spacing)
/// / n, never negative; 0 for no columns.
float equal_column_width(float available, std::size_t n, float spacing) noexcept;

/// `count` equal columns side by side starting at `left`.
struct EqualColumns {
  float left = 0.0f;
  float width = 0.0f;  ///< of each column
  float spacing = 0.0f;
  std::size_t count = 0;

  float column_left(std::size_t i) const noexcept {
    return left + static_cast<float>(i) * (width + spacing);
  }
  float column_centre(std::size_t i) const noexcept { return column_left(i) + width * 0.5f; }
};

/// `n` columns over the available width at the cursor of the current window,
/// with the style's horizontal item spacing between them.
EqualColumns equal_columns(std::size_t n);

/// Moves the cursor of the current window down by exactly `points`.
void vertical_space(float points);

/// A horizontal separator from the cursor across the available width, laid
/// out like ImGui's own. ImGui's runs across the whole window, out of any
/// frame the cursor is in.
void separator();

}  // namespace vorlane::ui::toolkit
