/*
 * Defines the light and dark palettes, measures contrast between colours, picks label colours by
 * that contrast, and turns a palette into an ImGuiStyle. theme_palette is the only source of
 * colours here. label_on and write_theme_style read a palette and rely on its dark flag, the first
 * to choose its fallback label colour and the second to choose ImGui's base style.
 */
#include "ui/toolkit/theme_palette.hpp"

#include <algorithm>
#include <cmath>

namespace vorlane::ui::toolkit {

ThemePalette theme_palette(bool dark) {
  // Designated initializers must follow ThemePalette's declared order. The dark flag set here is
  // what later picks ImGui's dark base and the dark fallback label.
  if (dark) {
    return ThemePalette{
        .bg = rgb(0x18191C),
        .bg_alt = rgb(0x1C1D21),
        .chrome_bg = rgb(0x222428),
        .panel_bg = rgb(0x1E2024),
        .surface = rgb(0x2A2C32),
        .sunken_bg = rgb(0x141518),
        .hover_bg = rgb(0x34373E),
        .active_bg = rgb(0x3C4048),
        .border = rgb(0x34373F),
        .border_strong = rgb(0x484C56),
        .grid_line = rgb(0x22242A),
        .grid_line_strong = rgb(0x2E3138),
        .text = rgb(0xECEDF0),
        .text_dim = rgb(0xA8ACB4),
        .text_muted = rgb(0x70757E),
        .accent = rgb(0xEA580C),
        .selection = rgb(0x3B82F6),
        .success = rgb(0x22C55E),
        .warning = rgb(0xEAB308),
        .danger = rgb(0xEF4444),
        .info = rgb(0x3B82F6),
        .playhead = rgb(0xF4722B),
        .dark = true,
    };
  }
  return ThemePalette{
      .bg = rgb(0xFAFAF9),
      .bg_alt = rgb(0xF4F4F1),
      .chrome_bg = rgb(0xEBEBE8),
      .panel_bg = rgb(0xF2F2EF),
      .surface = rgb(0xFFFFFF),
      .sunken_bg = rgb(0xE1E1DC),
      .hover_bg = rgb(0xE8E8E4),
      .active_bg = rgb(0xDEDED9),
      .border = rgb(0xD4D4CE),
      .border_strong = rgb(0xB8B8B1),
      .grid_line = rgb(0xE8E8E3),
      .grid_line_strong = rgb(0xD6D6D0),
      .text = rgb(0x18181B),
      .text_dim = rgb(0x52525B),
      .text_muted = rgb(0x84848C),
      .accent = rgb(0xD9480F),
      .selection = rgb(0x1D63ED),
      .success = rgb(0x16A34A),
      .warning = rgb(0xD97706),
      .danger = rgb(0xDC2626),
      .info = rgb(0x2563EB),
      .playhead = rgb(0xD9480F),
      .dark = false,
  };
}

namespace {

/// Relative luminance (0 black .. 1 white) of an sRGB colour.
double relative_luminance(Color32 c) {
  auto linear = [](std::uint8_t v) {
    // sRGB decoding: a linear segment up to 0.04045, then the 2.4 power curve.
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  // Green weighs most; white gives 1.0 and black gives 0.
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

}  // namespace

double contrast_ratio(Color32 a, Color32 b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  // The 0.05 offset keeps black from dividing by zero. White on black gives 1.05 / 0.05 = 21, and
  // two equal colours give 1; the order of the arguments does not matter.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color32 label_on(const ThemePalette& palette, Color32 fill) {
  // Below this contrast white text vanishes into the fill; the saturated
  // fills that carry white labels (accent, amber, red, blue, green) stay
  // above it.
  constexpr double kWhiteStillReads = 1.6;
  const Color32 white = rgb(0xFFFFFF);
  // White is kept for any fill of relative luminance up to about 0.606 (1.05 / 1.6 − 0.05).
  if (contrast_ratio(white, fill) >= kWhiteStillReads) {
    return white;
  }
  return palette.dark ? palette.bg : palette.text;
}

void write_theme_style(ImGuiStyle& style, const ThemePalette& p) {
  // Start from ImGui's own light or dark style so every setting the theme
  // does not name keeps that variant's value.
  style = ImGuiStyle();
  if (p.dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }

  // Widgets: 1 px borders, corner radius 5.
  style.FrameRounding = 5.0f;
  // Frame and window outlines both take ImGuiCol_Border, which is set below to border_strong, not
  // border.
  style.FrameBorderSize = 1.0f;
  style.GrabRounding = 5.0f;
  style.TabRounding = 5.0f;
  style.ScrollbarRounding = 5.0f;
  // Windows radius 8 with a 1 px outline; menus and popups radius 6.
  style.WindowRounding = 8.0f;
  style.WindowBorderSize = 1.0f;
  style.ChildRounding = 8.0f;
  style.PopupRounding = 6.0f;
  style.PopupBorderSize = 1.0f;
  // Spacings.
  style.ItemSpacing = ImVec2(6.0f, 5.0f);
  // The frame height is the font size plus twice FramePadding.y, so a font of size s gives rows s
  // + 8 high, and HorizontalRow uses that height by default.
  style.FramePadding = ImVec2(8.0f, 4.0f);
  style.WindowPadding = ImVec2(14.0f, 14.0f);

  // Black supplies only transparent or dimming colours below: no border shadow, and a modal dim of
  // alpha 110 in dark and 32 in light.
  const Color32 black = rgb(0x000000);
  // Selected headers and selected text share this one translucent selection fill.
  const Color32 sel_fill =
      with_alpha(p.selection, p.dark ? kSelectionFillAlphaDark : kSelectionFillAlphaLight);
  // Converts each Color32 into the float ImVec4 that ImGui keeps in style.Colors.
  auto set = [&style](ImGuiCol idx, Color32 c) { style.Colors[idx] = to_imvec4(c); };

  set(ImGuiCol_Text, p.text);
  set(ImGuiCol_TextDisabled, p.text_muted);
  set(ImGuiCol_WindowBg, p.panel_bg);
  set(ImGuiCol_ChildBg, with_alpha(p.panel_bg, 0));
  set(ImGuiCol_PopupBg, p.surface);
  set(ImGuiCol_Border, p.border_strong);
  set(ImGuiCol_BorderShadow, with_alpha(black, 0));
  // Inactive widgets: surface fill, `border` outline; hovered and pressed as
  // the theme's widget states.
  set(ImGuiCol_FrameBg, p.surface);
  set(ImGuiCol_FrameBgHovered, p.hover_bg);
  set(ImGuiCol_FrameBgActive, p.active_bg);
  set(ImGuiCol_TitleBg, p.chrome_bg);
  set(ImGuiCol_TitleBgActive, p.chrome_bg);
  set(ImGuiCol_TitleBgCollapsed, p.chrome_bg);
  set(ImGuiCol_MenuBarBg, p.chrome_bg);
  set(ImGuiCol_ScrollbarBg, p.bg_alt);
  set(ImGuiCol_ScrollbarGrab, p.border);
  set(ImGuiCol_ScrollbarGrabHovered, p.border_strong);
  set(ImGuiCol_ScrollbarGrabActive, p.text_muted);
  set(ImGuiCol_CheckMark, p.selection);
  set(ImGuiCol_SliderGrab, p.border_strong);
  set(ImGuiCol_SliderGrabActive, p.accent);
  set(ImGuiCol_Button, p.surface);
  set(ImGuiCol_ButtonHovered, p.hover_bg);
  set(ImGuiCol_ButtonActive, p.active_bg);
  set(ImGuiCol_Header, sel_fill);
  set(ImGuiCol_HeaderHovered, p.hover_bg);
  set(ImGuiCol_HeaderActive, p.active_bg);
  set(ImGuiCol_Separator, p.border);
  set(ImGuiCol_SeparatorHovered, p.border_strong);
  set(ImGuiCol_SeparatorActive, p.accent);
  set(ImGuiCol_ResizeGrip, with_alpha(p.border_strong, 0));
  set(ImGuiCol_ResizeGripHovered, p.border_strong);
  set(ImGuiCol_ResizeGripActive, p.accent);
  set(ImGuiCol_Tab, p.surface);
  set(ImGuiCol_TabHovered, p.hover_bg);
  set(ImGuiCol_TabActive, p.active_bg);
  set(ImGuiCol_TabUnfocused, p.surface);
  set(ImGuiCol_TabUnfocusedActive, p.active_bg);
  set(ImGuiCol_TableHeaderBg, p.chrome_bg);
  set(ImGuiCol_TableBorderStrong, p.border_strong);
  set(ImGuiCol_TableBorderLight, p.border);
  set(ImGuiCol_TableRowBg, with_alpha(p.bg, 0));
  set(ImGuiCol_TableRowBgAlt, p.bg_alt);
  set(ImGuiCol_TextSelectedBg, sel_fill);
  set(ImGuiCol_DragDropTarget, p.accent);
  set(ImGuiCol_NavHighlight, p.selection);
  set(ImGuiCol_ModalWindowDimBg, with_alpha(black, p.dark ? 110 : 32));
}

}  // namespace vorlane::ui::toolkit
