#pragma once
// Small framed text button in four looks: `selected` marks the chosen chip
// of a group, `emphasis` the caller's live state (a stronger label).

#include <imgui.h>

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

}  // namespace vorlane::ui::widgets
