#pragma once
// A small clickable cell with a vector icon: selected, hovered or idle look,
// and an optional hover text (shortcut symbols shown in the "Ctrl+" form).

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string_view>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/widgets/vector_icons.hpp"

namespace vorlane::ui::toolkit {
class Painter;
struct ThemePalette;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

inline constexpr float kIconButtonRounding = 5.0f;
/// The icon fills this share of the button's width and height.
inline constexpr float kIconButtonIconShare = 0.56f;

struct IconButtonLook {
  std::optional<toolkit::Color32> fill;
  std::optional<toolkit::Color32> outline;  ///< 1.0 point
  toolkit::Color32 icon;
};
IconButtonLook icon_button_look(const toolkit::ThemePalette& palette, bool selected,
                                std::optional<toolkit::Color32> selected_colour, bool hovered);

/// The rectangle the icon is painted into: 0.56 of the button's width and
/// height, centred on it.
ImRect icon_button_icon_rect(const ImRect& button);

void draw_icon_row_button(toolkit::Painter& painter, const IconButtonLook& look, IconKind kind,
                          const ImRect& rect);

/// One icon button of `width` x `height` points at the cursor of the current
/// window. A non-empty hover text is shown (in the "Ctrl+" form) after the
/// theme's hover delay. Callers test the response's click. Records its
/// rectangle as "icon_button:<kind number>".
toolkit::PointerResponse icon_row_button(const toolkit::ThemePalette& palette, IconKind kind,
                                         float width, float height, bool selected,
                                         std::optional<toolkit::Color32> selected_colour,
                                         std::string_view hover_text);

}  // namespace vorlane::ui::widgets
