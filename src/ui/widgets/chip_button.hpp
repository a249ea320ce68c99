#pragma once
// Small framed text button in four looks: `selected` marks the chosen chip
// of a group, `emphasis` the caller's live state (a stronger label).

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {
class Painter;
struct ThemePalette;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

inline constexpr float kChipTextSize = 10.5f;
inline constexpr float kChipRounding = 4.0f;
inline constexpr float kChipStroke = 1.0f;

struct ChipColours {
  toolkit::Color32 fill;
  toolkit::Color32 stroke;
  toolkit::Color32 label;
};
ChipColours chip_colours(const toolkit::ThemePalette& palette, bool selected, bool emphasis);

/// The label with the style's button padding on each side, at least
/// `min_height` high (the style's frame height, so chips line up with buttons).
ImVec2 chip_button_size(ImVec2 label_size, ImVec2 padding, float min_height);
/// The size of a chip labelled `label` in the current style.
ImVec2 chip_button_size(std::string_view label);

/// `alpha` (0..1) fades every colour, for a chip in a disabled block: the
/// block's own fading does not reach what the painter draws.
void draw_chip_button(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                      std::string_view label, bool selected, bool emphasis, const ImRect& rect,
                      float alpha = 1.0f);

/// One chip at the cursor of the current window; true when it was clicked
/// with the primary button. Records its rectangle as "chip:<label>".
bool chip_button(const toolkit::ThemePalette& palette, std::string_view label, bool selected,
                 bool emphasis, float alpha = 1.0f);

}  // namespace vorlane::ui::widgets
