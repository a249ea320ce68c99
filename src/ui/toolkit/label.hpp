#pragma once
// Labels at a point size in a palette colour, and the strong (bold) style.
// ImGui 1.86 draws a window's text at one font size, so a label is an item
// of its own drawn with the baked font nearest its size; the strong style
// draws with the family's bold face. Text is never a format string: outside
// text (names, device names) goes through here unchanged.

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::toolkit {

struct LabelStyle {
  float size = kTextBody.size;  ///< in points
  Color32 colour{};
  bool strong = false;
  FontFamily family = FontFamily::Proportional;
};

/// The family a label of `style` is drawn in: the strong face of its family
/// when `strong` is set.
constexpr FontFamily label_family(const LabelStyle& style) {
  return style.strong ? strong_family(style.family) : style.family;
}

/// The label's extent on one line.
ImVec2 label_size(const LabelStyle& style, std::string_view text);

/// Draws `text` with its top left at `pos`.
void add_label_text(ImDrawList& dl, ImVec2 pos, const LabelStyle& style, std::string_view text);

/// A label item at the cursor of the current window; gives its rectangle.
ImRect label(std::string_view text, const LabelStyle& style);

/// The extent of `text` wrapped at `wrap_width` points.
ImVec2 wrapped_label_size(const LabelStyle& style, std::string_view text, float wrap_width);

/// `text` wrapped at `wrap_width` points (the available width when 0 or
/// less) as one item at the cursor; gives its rectangle. The strong style
/// does not apply.
ImRect label_wrapped(std::string_view text, const LabelStyle& style, float wrap_width = 0.0f);

}  // namespace vorlane::ui::toolkit
