#pragma once
// Hover texts: the small box beside the pointer once a widget has been
// hovered for the theme's delay. Its colours come from the palette, never
// from ImGui's style of the moment: a panel pushes its own border colour
// (its fill, when it has no stroke) for the window it begins, and a hover
// text begun inside took that outline around a `surface` fill, the colour of
// the selected track's row and of most controls: a box nobody could see.

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/theme_palette.hpp"

#include <string_view>

#include <imgui.h>

namespace vorlane::ui::toolkit {

struct HoverTextLook {
  Color32 fill;
  Color32 outline;
  Color32 text;
};

/// The hover-text box: filled like a pressed control, which no panel, row or
/// idle control is, with the strong border around it.
HoverTextLook hover_text_look(const ThemePalette& palette);

/// Shows `text` as it is (no format) in the hover-text box while `hovered`
/// holds and `id` has been hovered for `kTooltipDelaySeconds`.
void show_hover_text(const ThemePalette& palette, ImGuiID id, bool hovered, std::string_view text);

}  // namespace vorlane::ui::toolkit
