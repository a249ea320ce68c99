/*
 * Draws a small framed text chip. chip_colours picks the fill, stroke and label colours from the
 * palette by selected and emphasis, and chip_button_size adds padding and a minimum height.
 * draw_chip_button paints onto any Painter with an optional alpha fade. chip_button joins these to
 * an ImGui item, its pointer response and a recorded rectangle.
 */
#include "ui/widgets/chip_button.hpp"

#include <algorithm>

#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::widgets {

ChipColours chip_colours(const toolkit::ThemePalette& palette, bool selected, bool emphasis) {
  // A selected chip without emphasis uses a sunken fill with a strong border.
  if (selected) {
    // The fill is the text colour, near-white in the dark theme, where a
    // white label would vanish.
    return emphasis
               ? ChipColours{palette.text, palette.text, toolkit::label_on(palette, palette.text)}
               : ChipColours{palette.sunken_bg, palette.border_strong, palette.text_muted};
  }
  // An unselected chip always uses the panel fill and the normal border; emphasis only strengthens
  // the label colour.
  return ChipColours{palette.panel_bg, palette.border,
                     emphasis ? palette.text_dim : palette.text_muted};
}

ImVec2 chip_button_size(ImVec2 label_size, ImVec2 padding, float min_height) {
  // For example, a 40 x 13 label with padding (4, 3) and a minimum height of 19 gives 48 x 19. The
  // width is never clamped.
  return ImVec2(label_size.x + 2.0f * padding.x,
                std::max(label_size.y + 2.0f * padding.y, min_height));
}

ImVec2 chip_button_size(std::string_view label) {
  const ImGuiStyle& style = ImGui::GetStyle();
  return chip_button_size(
      toolkit::measure_text(toolkit::FontFamily::Proportional, kChipTextSize, label),
      style.FramePadding, ImGui::GetFrameHeight());
}

void draw_chip_button(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                      std::string_view label, bool selected, bool emphasis, const ImRect& rect,
                      float alpha) {
  const ChipColours c = chip_colours(palette, selected, emphasis);
  // Each colour's alpha is scaled separately by `alpha`, so the fill, stroke and label fade
  // together.
  painter.rect_filled(rect.Min, rect.Max, toolkit::scale_alpha(c.fill, alpha), kChipRounding);
  painter.rect(rect.Min, rect.Max, toolkit::scale_alpha(c.stroke, alpha), kChipRounding,
               kChipStroke);
  draw_centred_text(painter, toolkit::FontFamily::Proportional, kChipTextSize, rect.GetCenter(),
                    toolkit::scale_alpha(c.label, alpha), label);
}

bool chip_button(const toolkit::ThemePalette& palette, std::string_view label, bool selected,
                 bool emphasis, float alpha) {
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 size =
      chip_button_size(painter.text_size(toolkit::FontFamily::Proportional, kChipTextSize, label),
                       style.FramePadding, ImGui::GetFrameHeight());
  // When take_widget_item yields no item, the chip draws nothing, records nothing and reports no
  // click.
  const std::optional<WidgetItem> item = take_widget_item(size, "chip_button");
  if (!item) {
    return false;
  }
  // The response is read before drawing. Hover does not change a chip's colours, so only the click
  // is used.
  const toolkit::PointerResponse r = toolkit::pointer_response(item->id, item->rect);
  draw_chip_button(painter, palette, label, selected, emphasis, item->rect, alpha);
  record_widget("chip", label, item->rect);
  return r.clicked;
}

}  // namespace vorlane::ui::widgets
