#include "ui/shell/commands/menu_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::shell {
namespace {

constexpr toolkit::TextStyle kMenuText = toolkit::kTextBody;
// Space between the label column and the accelerator column.
constexpr float kAcceleratorGap = 24.0f;

// The top-level popups have fixed ids, whatever the caller's id stack, so a
// menu can also be opened from outside the bar (`open_app_menu`).
ImGuiID menu_popup_id(std::size_t index) {
  return ImHashData(&index, sizeof(index), ImHashStr("vorlane_app_menu"));
}

constexpr ImGuiWindowFlags kPopupFlags = ImGuiWindowFlags_AlwaysAutoResize |
                                         ImGuiWindowFlags_NoTitleBar |
                                         ImGuiWindowFlags_NoSavedSettings;

float text_width(std::string_view text) {
  return toolkit::measure_text(kMenuText.family, kMenuText.size, text).x;
}

// One clickable row: the label on the left, the accelerator in its own
// column. Drawn as plain text so that "##" or "%" in a name stays visible.
bool menu_row(const std::string& text, std::string_view accelerator, bool enabled, float label_w,
              float accel_w) {
  const float gap = accel_w > 0.0f ? kAcceleratorGap : 0.0f;
  const float line_h = ImGui::GetTextLineHeight();
  ImGui::BeginDisabled(!enabled);
  const ImGuiSelectableFlags flags =
      static_cast<ImGuiSelectableFlags>(ImGuiSelectableFlags_SpanAvailWidth) |
      ImGuiSelectableFlags_DontClosePopups;
  // The label goes where the selectable's own label would, as a submenu's
  // does (the row's rectangle reaches a little further left).
  const float text_x = ImGui::GetCursorScreenPos().x;
  const bool clicked =
      ImGui::Selectable("##menu_row", false, flags, ImVec2(label_w + gap + accel_w, line_h));
  const ImVec2 min = ImGui::GetItemRectMin();
  toolkit::record_widget_rect("menu_row", text, ImRect(min, ImGui::GetItemRectMax()));
  const float text_h = toolkit::measure_text(kMenuText.family, kMenuText.size, "Ag").y;
  const float y = min.y + std::max(0.0f, (line_h - text_h) * 0.5f);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  toolkit::add_text(dl, kMenuText.family, kMenuText.size, ImVec2(text_x, y),
                    ImGui::GetColorU32(ImGuiCol_Text), text);
  if (!accelerator.empty()) {
    toolkit::add_text(dl, kMenuText.family, kMenuText.size, ImVec2(text_x + label_w + gap, y),
                      ImGui::GetColorU32(ImGuiCol_TextDisabled), accelerator);
  }
  ImGui::EndDisabled();
  return clicked && enabled;
}

}  // namespace

std::string menu_item_text(std::string_view label, bool checked) {
  std::string out(checked ? "✓  " : "    ");
  out += label;
  return out;
}

void show_menu_entries(const std::vector<MenuEntry>& entries, std::uint8_t& pending) {
  using K = MenuEntry::Kind;
  // Column widths over this menu's rows, so the accelerators line up.
  float label_w = 0.0f;
  float accel_w = 0.0f;
  std::vector<std::string> texts(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& e = entries[i];
    if (e.kind == K::Item || e.kind == K::WindowItem) {
      texts[i] = menu_item_text(e.label, e.kind == K::Item && e.checked);
      label_w = std::max(label_w, text_width(texts[i]));
      accel_w = std::max(accel_w, text_width(e.accelerator));
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& e = entries[i];
    ImGui::PushID(static_cast<int>(i));
    switch (e.kind) {
      case K::Submenu: {
        // Its label starts where the items' labels do: behind the room
        // they keep for a check mark.
        const std::string label = menu_item_text(e.label, false);
        const bool open = ImGui::BeginMenu(label.c_str());
        toolkit::record_widget_rect("menu_submenu:" + e.label,
                                    ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
        if (open) {
          show_menu_entries(e.children, pending);
          ImGui::EndMenu();
        }
        break;
      }
      case K::Separator:
        ImGui::Separator();
        break;
      case K::Item:
        if (menu_row(texts[i], e.accelerator, e.enabled, label_w, accel_w)) {
          queue_menu_id(menu_id_for_command(e.command));
          ImGui::CloseCurrentPopup();
        }
        break;
      case K::WindowItem:
        if (menu_row(texts[i], e.accelerator, true, label_w, accel_w)) {
          pending = static_cast<std::uint8_t>(e.action);
          ImGui::CloseCurrentPopup();
        }
        break;
    }
    ImGui::PopID();
  }
}

float show_app_menu_button(const std::vector<MenuEntry>& menu, toolkit::Color32 text,
                           std::uint8_t& pending) {
  float bottom = ImGui::GetCursorScreenPos().y;
  ImGui::PushFont(toolkit::font_for(kMenuText.family, kMenuText.size));
  // Whether any of the bar's menus is open: then hovering another button
  // switches to its menu, as a menu bar does.
  bool any_open = false;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    any_open = any_open || ImGui::IsPopupOpen(menu_popup_id(i), ImGuiPopupFlags_None);
  }
  bool first = true;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    const MenuEntry& top = menu[i];
    if (top.kind != MenuEntry::Kind::Submenu) {
      continue;
    }
    ImGui::PushID(static_cast<int>(i));
    if (!first) {
      ImGui::SameLine(0.0f, 2.0f);
    }
    first = false;
    const ImGuiID popup = menu_popup_id(i);
    const bool open = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imvec4(text));
    ImGui::PushStyleColor(ImGuiCol_Button, open ? ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive)
                                                : ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(7.0f, 3.0f));
    const bool pressed =
        ImGui::ButtonEx(top.label.c_str(), ImVec2(0.0f, 0.0f), ImGuiButtonFlags_PressedOnClick);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    // An open menu blocks the hover of what lies below it; the bar's own
    // buttons still see the pointer, to switch menus.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup);
    if ((pressed && !open) || (hovered && any_open && !open)) {
      ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
    }
    const ImVec2 rmin = ImGui::GetItemRectMin();
    const ImVec2 rmax = ImGui::GetItemRectMax();
    bottom = std::max(bottom, rmax.y);
    toolkit::record_widget_rect("menu_button", top.label, ImRect(rmin, rmax));
    ImGui::SetNextWindowPos(ImVec2(rmin.x, rmax.y));
    ImGui::SetNextWindowSizeConstraints(ImVec2(kMenuPopupMinWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopupEx(popup, kPopupFlags)) {
      show_menu_entries(top.children, pending);
      ImGui::EndPopup();
    }
    ImGui::PopID();
  }
  ImGui::PopFont();
  return bottom;
}

void open_app_menu(std::size_t index) {
  ImGui::OpenPopupEx(menu_popup_id(index), ImGuiPopupFlags_None);
}

}  // namespace vorlane::ui::shell
