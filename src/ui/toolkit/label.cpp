#include "ui/toolkit/label.hpp"

#include <algorithm>

namespace vorlane::ui::toolkit {

namespace {

ImRect place_label(std::string_view text, float size, Color32 colour, float wrap_width,
                   FontFamily family) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImFont* font = font_for(family, size);
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const ImVec2 extent = font->CalcTextSizeA(size, 1e30f, wrap_width, begin, end);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect rect(pos, ImVec2(pos.x + extent.x, pos.y + extent.y));
  ImGui::ItemSize(extent);
  if (!ImGui::ItemAdd(rect, 0)) {
    return rect;
  }
  if (!text.empty()) {
    window->DrawList->AddText(font, size, pos, to_imu32(colour), begin, end, wrap_width);
  }
  return rect;
}

}  // namespace

ImVec2 label_size(std::string_view text, float size, FontFamily family) {
  return measure_text(family, size, text);
}

ImRect label(std::string_view text, float size, Color32 colour, FontFamily family) {
  return place_label(text, size, colour, 0.0f, family);
}

ImRect label_wrapped(std::string_view text, float size, Color32 colour, float wrap_width,
                     FontFamily family) {
  const float w = wrap_width > 0.0f ? wrap_width : std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  return place_label(text, size, colour, w, family);
}

}  // namespace vorlane::ui::toolkit
