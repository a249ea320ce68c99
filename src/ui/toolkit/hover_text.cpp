/*
 * Draws a widget's hover text as an ImGui tooltip in the palette's hover-text colours. The colours
 * and border size are pushed before the tooltip begins and popped after it ends, so the enclosing
 * window's style comes back as it was.
 */
#include "ui/toolkit/hover_text.hpp"

#include <imgui_internal.h>

namespace vorlane::ui::toolkit {

HoverTextLook hover_text_look(const ThemePalette& palette) {
  return {palette.active_bg, palette.border_strong, palette.text};
}

void show_hover_text(const ThemePalette& palette, ImGuiID id, bool hovered, std::string_view text) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // Draws only when the caller's flag and ImGui's hovered id both agree on `id`, the text is
  // non-empty, and the hover timer has reached the delay.
  if (!hovered || text.empty() || g.HoveredId != id || g.HoveredIdTimer < kTooltipDelaySeconds) {
    return;
  }
  const HoverTextLook look = hover_text_look(palette);
  ImGui::PushStyleColor(ImGuiCol_PopupBg, to_imvec4(look.fill));
  ImGui::PushStyleColor(ImGuiCol_Border, to_imvec4(look.outline));
  ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(look.text));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
  // As SetTooltip: the latest hover text of the frame replaces the others.
  ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_None);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
}

}  // namespace vorlane::ui::toolkit
