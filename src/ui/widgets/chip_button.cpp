#include "ui/widgets/chip_button.hpp"

#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::widgets {

ChipColours chip_colours(const toolkit::ThemePalette& palette, bool selected, bool emphasis) {
  constexpr toolkit::Color32 kWhite{255, 255, 255, 255};
  if (selected) {
    return emphasis ? ChipColours{palette.text, palette.text, kWhite}
                    : ChipColours{palette.sunken_bg, palette.border_strong, palette.text_muted};
  }
  return ChipColours{palette.panel_bg, palette.border,
                     emphasis ? palette.text_dim : palette.text_muted};
}

}  // namespace vorlane::ui::widgets
