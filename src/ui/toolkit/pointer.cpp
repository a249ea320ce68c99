/*
 * Turns raw ImGui mouse state into one PointerResponse per widget per frame. pointer_response
 * registers the item, starts a hold when a taken button goes down over it, and while the widget is
 * ImGui's active id follows that button until it is released, telling a drag from a click by
 * ImGui's drag threshold. The holding button, whether a drag has begun and whether the press was a
 * double click live between frames in the current window's state storage, under the keys below.
 * The call must therefore be made every frame with the same id and window while the widget is
 * held.
 */
#include "ui/toolkit/pointer.hpp"

namespace vorlane::ui::toolkit {

namespace {
// Per-widget facts kept across frames in ImGui's per-window storage, under
// keys derived from the widget id.
ImGuiID key_dragging(ImGuiID id) {
  // Each key hashes a fixed tag seeded with the widget id, so every widget gets its own three
  // storage entries in the window.
  return ImHashStr("##drag", 0, id);
}
ImGuiID key_double(ImGuiID id) {
  return ImHashStr("##dbl", 0, id);
}
ImGuiID key_button(ImGuiID id) {
  return ImHashStr("##btn", 0, id);
}

// The first button of `buttons` that went down this frame; -1 when none.
int pressed_button(const ImGuiIO& io, PressButtons buttons) {
  // Any checks Left, Right and Middle in that order (ImGui's indices 0 to 2), while Primary checks
  // Left only; two buttons clicked in the same frame resolve to the lower index.
  const int last = buttons == PressButtons::Any ? ImGuiMouseButton_Middle : ImGuiMouseButton_Left;
  for (int b = ImGuiMouseButton_Left; b <= last; ++b) {
    if (io.MouseClicked[b]) {
      return b;
    }
  }
  return -1;
}
}  // namespace

Modifiers current_modifiers() {
  const ImGuiIO& io = ImGui::GetIO();
  return Modifiers{io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
}

PointerResponse pointer_response(ImGuiID id, const ImRect& rect, PressButtons buttons) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiIO& io = g.IO;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGuiStorage* storage = ImGui::GetStateStorage();

  PointerResponse r;
  r.rect = rect;
  r.pos = io.MousePos;
  r.delta = io.MouseDelta;
  r.mods = current_modifiers();
  // Left's press position by default; while held it is replaced below by the position where the
  // holding button went down.
  r.press_origin = io.MouseClickedPos[ImGuiMouseButton_Left];

  ImGui::ItemAdd(rect, id);
  r.hovered = ImGui::ItemHoverable(rect, id);
  const float threshold_sq = io.MouseDragThreshold * io.MouseDragThreshold;

  // Only a press over the widget starts a hold. The double-click flag is taken now, at the press,
  // and only for Left, but it is reported at the release.
  if (const int b = r.hovered ? pressed_button(io, buttons) : -1; b >= 0) {
    ImGui::SetActiveID(id, window);
    ImGui::FocusWindow(window);
    storage->SetBool(key_dragging(id), false);
    storage->SetBool(key_double(id), b == ImGuiMouseButton_Left && io.MouseDoubleClicked[b]);
    storage->SetInt(key_button(id), b);
    r.pressed = true;
  }

  // Also entered on the press frame itself, so held is already true on the frame pressed is.
  if (g.ActiveId == id) {
    // Falls back to Left when the storage has no entry for this widget.
    const int b = storage->GetInt(key_button(id), ImGuiMouseButton_Left);
    ImGui::KeepAliveID(id);
    r.held = true;
    r.press_origin = io.MouseClickedPos[b];
    bool dragging = storage->GetBool(key_dragging(id), false);
    // MouseDragMaxDistanceSqr is the farthest the pointer has gone since the press, so a drag
    // stays a drag even if the pointer comes back, and drag_started is set on one frame only.
    if (!dragging && io.MouseDragMaxDistanceSqr[b] >= threshold_sq) {
      dragging = true;
      r.drag_started = true;
      storage->SetBool(key_dragging(id), true);
    }
    r.dragged = dragging;
    // On release a drag ends as drag_stopped and never as a click, and a click is reported only
    // for Left; both flags are reset so the next press starts clean.
    if (!io.MouseDown[b]) {
      ImGui::ClearActiveID();
      if (dragging) {
        r.drag_stopped = true;
      } else if (b == ImGuiMouseButton_Left) {
        r.clicked = true;
        r.double_clicked = storage->GetBool(key_double(id), false);
      }
      storage->SetBool(key_dragging(id), false);
      storage->SetBool(key_double(id), false);
    }
  }

  // Judged apart from any hold: a right release over the widget within the threshold counts even
  // when this widget took no press.
  if (r.hovered && io.MouseReleased[1] && io.MouseDragMaxDistanceSqr[1] < threshold_sq) {
    r.secondary_clicked = true;
  }
  return r;
}

}  // namespace vorlane::ui::toolkit
