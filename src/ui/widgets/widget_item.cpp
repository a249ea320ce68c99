/*
 * Shared widget helpers. `take_widget_item` reserves a rectangle at the current ImGui window's
 * cursor and builds its id from the position in content coordinates, hashed under the id stack's
 * top and then with the kind text. `record_widget` forwards a rectangle to the toolkit's rectangle
 * log only when a toolkit context with such a log exists. `draw_centred_text` measures the text,
 * then draws it offset by half its extent.
 */
#include "ui/widgets/widget_item.hpp"

#include <string>

#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/painter.hpp"

namespace vorlane::ui::widgets {

std::optional<WidgetItem> take_widget_item(ImVec2 size, std::string_view kind) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) {
    return std::nullopt;
  }
  const ImVec2 pos = window->DC.CursorPos;
  // Content-relative, so scrolling keeps the id.
  const ImVec2 local(pos.x - window->Pos.x + window->Scroll.x,
                     pos.y - window->Pos.y + window->Scroll.y);
  // The kind is hashed in after the position, so two widgets of different kinds at the same place
  // still get different ids.
  ImGuiID id = ImHashData(&local, sizeof(local), window->IDStack.back());
  id = ImHashStr(kind.data(), kind.size(), id);
  WidgetItem item{id, ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y))};
  // Advances the layout cursor so the next widget lands after this one; the id was already taken
  // from the position before the advance.
  ImGui::ItemSize(size);
  return item;
}

void record_widget(std::string_view kind, std::string_view label, const ImRect& rect) {
  const toolkit::ToolkitContext* tc = toolkit::toolkit_context();
  // With no context or no log, the call returns before any key is built.
  if (tc == nullptr || tc->rect_log == nullptr) {
    return;
  }
  toolkit::record_widget_rect(kind, label, rect);
}

void draw_centred_text(toolkit::Painter& painter, toolkit::FontFamily family, float size,
                       ImVec2 centre, toolkit::Color32 colour, std::string_view text) {
  const ImVec2 extent = painter.text_size(family, size, text);
  // Half the measured extent is subtracted on each axis, e.g. a 40x14 text centred on (100, 50)
  // starts at (80, 43).
  painter.text(family, size, ImVec2(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f), colour,
               text);
}

}  // namespace vorlane::ui::widgets
