/*
 * Lays out and draws one-line and wrapped labels as ImGui items at the current window's cursor.
 * Each label is measured first, with the toolkit's text measure or the chosen font's wrapped size.
 * ItemSize then moves the cursor, and the text is drawn only when ImGui keeps the item.
 */
#include "ui/toolkit/label.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace vorlane::ui::toolkit {

ImVec2 label_size(const LabelStyle& style, std::string_view text) {
  return measure_text(label_family(style), style.size, text);
}

void add_label_text(ImDrawList& dl, ImVec2 pos, const LabelStyle& style, std::string_view text) {
  add_text(dl, label_family(style), style.size, pos, to_imu32(style.colour), text);
}

ImRect label(std::string_view text, const LabelStyle& style) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 size = label_size(style, text);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect rect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(size);
  // ItemSize runs even for skipped or clipped items so later items stay in place; the rectangle is
  // returned either way.
  if (!window->SkipItems && ImGui::ItemAdd(rect, 0)) {
    add_label_text(*window->DrawList, pos, style, text);
  }
  return rect;
}

ImVec2 wrapped_label_size(const LabelStyle& style, std::string_view text, float wrap_width) {
  return font_for(style.family, style.size)
      ->CalcTextSizeA(style.size, 1e30f, wrap_width, text.data(), text.data() + text.size());
}

ImRect label_wrapped(std::string_view text, const LabelStyle& style, float wrap_width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // ImGui wraps only for a positive width, so the fallback width is kept at one point or more.
  const float w = wrap_width > 0.0f ? wrap_width : std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 size = wrapped_label_size(style, text, w);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect rect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(size);
  // Empty text still takes its item slot and moves the cursor, but adds nothing to the draw list.
  if (!window->SkipItems && ImGui::ItemAdd(rect, 0) && !text.empty()) {
    window->DrawList->AddText(font_for(style.family, style.size), style.size, pos,
                              to_imu32(style.colour), text.data(), text.data() + text.size(), w);
  }
  return rect;
}

}  // namespace vorlane::ui::toolkit
