#pragma once
// The 22 colours every panel paints with, in a light and a dark variant, and
// the writer that pushes the same colours and spacings into ImGui's style so
// ImGui's own buttons, menus, windows and fields match the panels.

#include "ui/toolkit/color.hpp"

#include <imgui.h>

namespace vorlane::ui::toolkit {

struct ThemePalette {
  Color32 bg;                // central area; even timeline lanes
  Color32 bg_alt;            // odd lanes and the row after the last track
  Color32 chrome_bg;         // top and bottom bars
  Color32 panel_bg;          // side panel and track headers
  Color32 surface;           // raised surfaces: clip bodies, pills, cards, windows
  Color32 sunken_bg;         // recessed areas
  Color32 hover_bg;          // hovered controls
  Color32 active_bg;         // pressed controls
  Color32 border;            // separators and quiet borders
  Color32 border_strong;     // emphasised borders, window outline
  Color32 grid_line;         // time-grid lines
  Color32 grid_line_strong;  // lane centre line
  Color32 text;              // main text
  Color32 text_dim;          // secondary text
  Color32 text_muted;        // muted text, hints
  Color32 accent;            // orange accent
  Color32 selection;         // blue: selections
  Color32 success;           // green
  Color32 warning;           // amber
  Color32 danger;            // red: recording
  Color32 info;              // second blue
  Color32 playhead;          // playhead
  bool dark = false;

  friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

/// The palette of the light or the dark variant. Pure.
ThemePalette theme_palette(bool dark);

/// The contrast ratio of two opaque colours, 1 (same luminance) to 21
/// (black on white), from their relative luminances.
double contrast_ratio(Color32 a, Color32 b);

/// The colour of a label drawn on `fill`: white, unless white would not read
/// on it (a near-white fill, such as the dark theme's `text` colour that
/// marks a selected chip or header button): then the theme's darkest colour,
/// `bg` in the dark theme and `text` in the light one.
Color32 label_on(const ThemePalette& palette, Color32 fill);

/// ImGui has no hover delay of its own in this version; tooltips that want
/// the theme's delay wait this long (in seconds) of steady hovering.
inline constexpr float kTooltipDelaySeconds = 0.35f;

/// Alpha of the selection fill (selected text and items), light and dark.
inline constexpr std::uint8_t kSelectionFillAlphaLight = 42;
inline constexpr std::uint8_t kSelectionFillAlphaDark = 65;

/// Rewrites `style` for the palette: ImGui's light or dark base, then the
/// theme's colours, borders, rounding and spacings. Needs no ImGui context.
void write_theme_style(ImGuiStyle& style, const ThemePalette& palette);

}  // namespace vorlane::ui::toolkit
