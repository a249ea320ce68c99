#include "ui/toolkit/pointer.hpp"

namespace vorlane::ui::toolkit {

namespace {
// Per-widget facts kept across frames in ImGui's per-window storage, under
// keys derived from the widget id.
ImGuiID key_dragging(ImGuiID id) {
  return ImHashStr("##drag", 0, id);
}
ImGuiID key_double(ImGuiID id) {
  return ImHashStr("##dbl", 0, id);
}
}  // namespace

Modifiers current_modifiers() {
  const ImGuiIO& io = ImGui::GetIO();
  return Modifiers{io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
}

PointerResponse pointer_response(ImGuiID id, const ImRect& rect) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiIO& io = g.IO;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGuiStorage* storage = ImGui::GetStateStorage();

  PointerResponse r;
  r.rect = rect;
  r.pos = io.MousePos;
  r.delta = io.MouseDelta;
  r.mods = current_modifiers();
  r.press_origin = io.MouseClickedPos[0];

  ImGui::ItemAdd(rect, id);
  r.hovered = ImGui::ItemHoverable(rect, id);
  const float threshold_sq = io.MouseDragThreshold * io.MouseDragThreshold;

  if (r.hovered && io.MouseClicked[0]) {
    ImGui::SetActiveID(id, window);
    ImGui::FocusWindow(window);
    storage->SetBool(key_dragging(id), false);
    storage->SetBool(key_double(id), io.MouseDoubleClicked[0]);
    r.pressed = true;
  }

  if (g.ActiveId == id) {
    ImGui::KeepAliveID(id);
    r.held = true;
    bool dragging = storage->GetBool(key_dragging(id), false);
    if (!dragging && io.MouseDragMaxDistanceSqr[0] >= threshold_sq) {
      dragging = true;
      r.drag_started = true;
      storage->SetBool(key_dragging(id), true);
    }
    r.dragged = dragging;
    if (!io.MouseDown[0]) {
      ImGui::ClearActiveID();
      if (dragging) {
        r.drag_stopped = true;
      } else {
        r.clicked = true;
        r.double_clicked = storage->GetBool(key_double(id), false);
      }
      storage->SetBool(key_dragging(id), false);
      storage->SetBool(key_double(id), false);
    }
  }

  if (r.hovered && io.MouseReleased[1] && io.MouseDragMaxDistanceSqr[1] < threshold_sq) {
    r.secondary_clicked = true;
  }
  return r;
}

}  // namespace vorlane::ui::toolkit
