/*
 * Builds small tool-window items on ImGui: a key check against the frame's input, a selectable row
 * whose text the toolkit draws instead of ImGui, a button with a coloured caption, and a hover
 * text. Each item records its rectangle through the local record helper after ImGui has placed it,
 * so the rectangle is that of the item just made.
 */
#include "ui/tools/tool_window_items.hpp"

#include <imgui_internal.h>

#include <string>

#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/keycodes.hpp"

namespace vorlane::ui::tools {
namespace {

// Joins kind and tag with a colon; "button" and tag "apply" become "button:apply".
void record(std::string_view kind, std::string_view tag, const ImRect& rect) {
  std::string name(kind);
  name += ':';
  name += tag;
  toolkit::record_widget_rect(name, rect);
}

}  // namespace

bool key_pressed(const toolkit::FrameInput* input, std::int32_t keycode) {
  if (input == nullptr) {
    return false;
  }
  for (const toolkit::KeyPress& k : input->keys) {
    // Keypad Enter is turned into Return before the comparison, so a query for Return also matches
    // keypad Enter; consumed presses are skipped, and the first match ends the scan.
    const std::int32_t code =
        k.keycode == toolkit::keys::kKeypadEnter ? toolkit::keys::kReturn : k.keycode;
    if (!k.consumed && code == keycode) {
      return true;
    }
  }
  return false;
}

bool selectable_text(std::string_view kind, int id, std::string_view text, bool selected,
                     const toolkit::LabelStyle& style, bool full_width) {
  const ImVec2 size = toolkit::label_size(style, text);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // The kind is our own text; the number tells the rows of one kind apart.
  ImGui::PushID(kind.data(), kind.data() + kind.size());
  ImGui::PushID(id);
  // The ImGui label is only "##row", so no outside text reaches ImGui; the two pushed ids tell
  // rows apart, and the item takes the text's own size so the highlight fits the text drawn below.
  const bool clicked = ImGui::Selectable(
      "##row", selected, full_width ? ImGuiSelectableFlags_SpanAvailWidth : 0, size);
  ImGui::PopID();
  ImGui::PopID();
  const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  // Draws the text at the cursor position taken before the item, and only while the item is
  // visible, so clipped rows draw nothing.
  if (ImGui::IsItemVisible()) {
    toolkit::add_label_text(*ImGui::GetWindowDrawList(), pos, style, text);
  }
  record(kind, std::to_string(id), rect);
  return clicked;
}

ImVec2 text_button_size(std::string_view caption) {
  const ImVec2 text = ImGui::CalcTextSize(caption.data(), caption.data() + caption.size());
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return ImVec2(text.x + 2.0f * pad.x, text.y + 2.0f * pad.y);
}

bool text_button(std::string_view caption, std::string_view id_tag, toolkit::Color32 caption_colour,
                 bool enabled, ImVec2 size) {
  std::string label(caption);
  label += "###";
  label += id_tag;
  ImGui::BeginDisabled(!enabled);
  ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imvec4(caption_colour));
  const bool clicked = ImGui::Button(label.c_str(), size);
  ImGui::PopStyleColor();
  ImGui::EndDisabled();
  record("button", id_tag, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  // Also checks enabled, so a disabled button reports false here whatever ImGui returned.
  return clicked && enabled;
}

void hover_text(std::string_view text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    const std::string copy(text);
    ImGui::SetTooltip("%s", copy.c_str());
  }
}

}  // namespace vorlane::ui::tools
