#include "ui/widgets/icon_row_button.hpp"

#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::widgets {

IconButtonLook icon_button_look(const toolkit::ThemePalette& palette, bool selected,
                                std::optional<toolkit::Color32> selected_colour, bool hovered) {
  constexpr toolkit::Color32 kWhite{255, 255, 255, 255};
  if (selected && selected_colour) {
    return IconButtonLook{selected_colour, selected_colour, kWhite};
  }
  if (selected) {
    return IconButtonLook{palette.surface, palette.border_strong, palette.text};
  }
  if (hovered) {
    return IconButtonLook{palette.hover_bg, palette.border, palette.text};
  }
  return IconButtonLook{std::nullopt, std::nullopt, palette.text_dim};
}

ImRect icon_button_icon_rect(const ImRect& button) {
  const ImVec2 centre = button.GetCenter();
  const ImVec2 half(button.GetWidth() * kIconButtonIconShare * 0.5f,
                    button.GetHeight() * kIconButtonIconShare * 0.5f);
  return ImRect(ImVec2(centre.x - half.x, centre.y - half.y),
                ImVec2(centre.x + half.x, centre.y + half.y));
}

}  // namespace vorlane::ui::widgets
