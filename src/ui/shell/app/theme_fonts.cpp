/*
 * Thin wrappers over the toolkit. One builds the palette and, only when an ImGui context exists,
 * writes it into the style; the other forwards a language's font request.
 */
#include "ui/shell/app/theme_fonts.hpp"

#include "ui/toolkit/fonts.hpp"

#include <imgui.h>

namespace vorlane::ui::shell {

toolkit::ThemePalette build_theme_palette(bool dark) {
  const toolkit::ThemePalette p = toolkit::theme_palette(dark);
  if (ImGui::GetCurrentContext() != nullptr) {
    toolkit::write_theme_style(ImGui::GetStyle(), p);
  }
  return p;
}

void setup_fonts(toolkit::Language lang) {
  toolkit::request_fonts(lang);
}

}  // namespace vorlane::ui::shell
