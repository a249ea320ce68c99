/*
 * Draws an icon button cell. icon_button_look resolves the fill, outline and icon colours from the
 * selection, an optional selected colour and the hover state. icon_button_icon_rect shrinks the
 * cell to the icon's area, and draw_icon_row_button paints the frame and then the icon.
 * icon_row_button adds the ImGui item, the pointer response, an optional hover text and a recorded
 * rectangle, and returns the whole response to the caller.
 */
#include "ui/widgets/icon_row_button.hpp"

#include <string>

#include "ui/toolkit/hover_text.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/shortcut_text.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::widgets {

IconButtonLook icon_button_look(const toolkit::ThemePalette& palette, bool selected,
                                std::optional<toolkit::Color32> selected_colour, bool hovered) {
  constexpr toolkit::Color32 kWhite{255, 255, 255, 255};
  // The cases are checked in order. A selected colour fills and outlines the cell with a white
  // icon. A plain selection uses the surface colour with a strong border. Hover applies only when
  // not selected. An idle cell has no frame at all.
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
  // For example, a 24 x 20 button gives a 13.44 x 11.2 icon area centred on the button's centre.
  const ImVec2 half(button.GetWidth() * kIconButtonIconShare * 0.5f,
                    button.GetHeight() * kIconButtonIconShare * 0.5f);
  return ImRect(ImVec2(centre.x - half.x, centre.y - half.y),
                ImVec2(centre.x + half.x, centre.y + half.y));
}

void draw_icon_row_button(toolkit::Painter& painter, const IconButtonLook& look, IconKind kind,
                          const ImRect& rect) {
  // The fill and outline are optional, so an idle button paints only its icon.
  if (look.fill) {
    painter.rect_filled(rect.Min, rect.Max, *look.fill, kIconButtonRounding);
  }
  if (look.outline) {
    painter.rect(rect.Min, rect.Max, *look.outline, kIconButtonRounding, 1.0f);
  }
  paint_icon(painter, kind, icon_button_icon_rect(rect), look.icon);
}

toolkit::PointerResponse icon_row_button(const toolkit::ThemePalette& palette, IconKind kind,
                                         float width, float height, bool selected,
                                         std::optional<toolkit::Color32> selected_colour,
                                         std::string_view hover_text) {
  const std::optional<WidgetItem> item = take_widget_item(ImVec2(width, height), "icon_button");
  if (!item) {
    // With no item, a default-constructed response is returned, so callers see no click and no
    // hover.
    return toolkit::PointerResponse{};
  }
  const toolkit::PointerResponse r = toolkit::pointer_response(item->id, item->rect);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  draw_icon_row_button(painter, icon_button_look(palette, selected, selected_colour, r.hovered),
                       kind, item->rect);
  if (r.hovered && !hover_text.empty()) {
    // The hover text passes through platform_shortcut_text before it is shown, keyed by the
    // button's id.
    toolkit::show_hover_text(palette, item->id, true, platform_shortcut_text(hover_text));
  }
  // The kind is recorded as its enum number, since the button has no text label.
  record_widget("icon_button", std::to_string(static_cast<int>(kind)), item->rect);
  return r;
}

}  // namespace vorlane::ui::widgets
