#include "ui/bars/bar_drawing.hpp"

#include <cmath>
#include <string>

#include "ui/toolkit/hover_text.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::bars {

BarCell bar_cell(ImVec2 pos, ImVec2 size, std::string_view kind, std::string_view label) {
  BarCell c;
  // The id that "<kind>:<label>" as one string gives (the hash runs on from
  // one piece to the next), without building the string.
  ImGuiID id = ImGui::GetCurrentWindow()->IDStack.back();
  for (const std::string_view piece : {kind, std::string_view(":"), label}) {
    if (!piece.empty()) {
      id = ImHashStr(piece.data(), piece.size(), id);
    }
  }
  ImGui::KeepAliveID(id);
  c.id = id;
  c.rect = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::SetCursorScreenPos(pos);
  ImGui::ItemSize(size);
  c.response = toolkit::pointer_response(c.id, c.rect);
  widgets::record_widget(kind, label, c.rect);
  return c;
}

void bar_hover_text(const toolkit::ThemePalette& pal, const BarCell& cell, std::string_view text) {
  toolkit::show_hover_text(pal, cell.id, cell.response.hovered, text);
}

void bar_text(toolkit::FontFamily family, float size, ImVec2 pos, toolkit::Color32 colour,
              std::string_view text) {
  // Whole pixels: thin strokes of small text (a dash) stay sharp.
  toolkit::add_text(*ImGui::GetWindowDrawList(), family, size,
                    ImVec2(std::round(pos.x), std::round(pos.y)), toolkit::to_imu32(colour), text);
}

ImVec2 bar_text_size(toolkit::FontFamily family, float size, std::string_view text) {
  return toolkit::measure_text(family, size, text);
}

void fill_and_stroke(const ImRect& r, toolkit::Color32 fill, toolkit::Color32 stroke,
                     float rounding, float thickness) {
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  dl.AddRectFilled(r.Min, r.Max, toolkit::to_imu32(fill), rounding);
  dl.AddRect(r.Min, r.Max, toolkit::to_imu32(stroke), rounding, 0, thickness);
}

}  // namespace vorlane::ui::bars
