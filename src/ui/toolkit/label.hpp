#pragma once
// Text labels at a point size: the Parts give every label as a size, a
// family and a palette colour. A label is one layout item at the cursor (or
// where a HorizontalRow put the cursor); it takes no input.

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::toolkit {

/// Size of `text` on one line at `size` points.
ImVec2 label_size(std::string_view text, float size, FontFamily family = FontFamily::Proportional);

/// One line of `text` at the cursor of the current window; gives its
/// rectangle. Outside text is drawn as it is (never read as a format).
ImRect label(std::string_view text, float size, Color32 colour,
             FontFamily family = FontFamily::Proportional);

/// `text` wrapped at `wrap_width` points (the available width when 0 or
/// less); gives its rectangle.
ImRect label_wrapped(std::string_view text, float size, Color32 colour, float wrap_width = 0.0f,
                     FontFamily family = FontFamily::Proportional);

}  // namespace vorlane::ui::toolkit
