#pragma once
// Drawing helpers the three bars share: an interactive cell with a stable id,
// its delayed hover text, text at a position in one of the toolkit's fonts,
// and a framed rectangle.
//
// UI thread only. Ids are made from a kind and a label without building a
// string, so a steady frame does not allocate for them.

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::bars {

/// An interactive cell laid out at `pos` in the current window, under a
/// stable id made of `kind` and `label` (recorded for tests as
/// "<kind>:<label>").
struct BarCell {
  ImGuiID id = 0;
  ImRect rect;
  toolkit::PointerResponse response;
};
BarCell bar_cell(ImVec2 pos, ImVec2 size, std::string_view kind, std::string_view label);
/// Shows `text` (as it is) after the hover delay while the cell is hovered.
void bar_hover_text(const toolkit::ThemePalette& pal, const BarCell& cell, std::string_view text);
/// Text with its top left at `pos`.
void bar_text(toolkit::FontFamily family, float size, ImVec2 pos, toolkit::Color32 colour,
              std::string_view text);
ImVec2 bar_text_size(toolkit::FontFamily family, float size, std::string_view text);
/// A filled rectangle with a one-point (or `thickness`) outline.
void fill_and_stroke(const ImRect& r, toolkit::Color32 fill, toolkit::Color32 stroke,
                     float rounding, float thickness = 1.0f);

}  // namespace vorlane::ui::bars
