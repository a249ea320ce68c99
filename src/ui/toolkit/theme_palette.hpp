#pragma once
// Interim copy until the toolkit layer lands: the 22 theme colours.
#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {

struct ThemePalette {
  Color32 bg, bg_alt, chrome_bg, panel_bg, surface, sunken_bg, hover_bg, active_bg, border,
      border_strong, grid_line, grid_line_strong, text, text_dim, text_muted, accent, selection,
      success, warning, danger, info, playhead;
  bool dark = false;
};

ThemePalette theme_palette(bool dark);

}  // namespace vorlane::ui::toolkit
