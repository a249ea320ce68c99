#include "ui/toolkit/label.hpp"

#include <imgui_internal.h>

namespace vorlane::ui::toolkit {

ImVec2 label_size(const LabelStyle& style, std::string_view text) {
  ImVec2 size = measure_text(style.family, style.size, text);
  if (style.strong && !text.empty()) {
    size.x += kStrongOffset;
  }
  return size;
}

void add_label_text(ImDrawList& dl, ImVec2 pos, const LabelStyle& style, std::string_view text) {
  const ImU32 col = to_imu32(style.colour);
  add_text(dl, style.family, style.size, pos, col, text);
  if (style.strong) {
    add_text(dl, style.family, style.size, ImVec2(pos.x + kStrongOffset, pos.y), col, text);
  }
}

ImRect label(std::string_view text, const LabelStyle& style) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 size = label_size(style, text);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect rect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(size);
  if (!window->SkipItems && ImGui::ItemAdd(rect, 0)) {
    add_label_text(*window->DrawList, pos, style, text);
  }
  return rect;
}

}  // namespace vorlane::ui::toolkit
