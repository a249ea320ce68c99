#pragma once
// Animated on/off switch: a primary click flips the bool; the thumb slides
// over the standard animation time with a cubic ease-out.

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/toolkit/color.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::toolkit {
class Painter;
struct ThemePalette;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

inline constexpr float kToggleWidth = 28.0f;
inline constexpr float kToggleHeight = 15.0f;

/// The cubic ease-out (x - 1)^3 + 1 on 0..1.
float ease_out_cubic(float x);

/// Thumb centre x for the eased position a (0 off, 1 on).
float toggle_thumb_x(const ImRect& rect, float a);

/// Paints the switch. `on` is the bool after this frame's click, `a` the
/// eased animation value, `hovered` whether the pointer is over it.
void draw_toggle_switch(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                        toolkit::Color32 on_colour, bool on, float a, bool hovered,
                        const ImRect& rect);

/// One switch at the cursor of the current window (28 x 15 points). A
/// primary click flips `on`; the response's `changed` is set exactly in the
/// frame it flipped. Records its rectangle as "toggle_switch:".
WidgetResponse toggle_switch(const toolkit::ThemePalette& palette, bool& on,
                             toolkit::Color32 on_colour);

}  // namespace vorlane::ui::widgets
