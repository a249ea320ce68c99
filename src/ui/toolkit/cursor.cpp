/*
 * Keeps the cursor a widget asks for in the toolkit context and hands it to the frame loop once
 * per frame. Without a request it maps the cursor ImGui wants onto the platform icons.
 */
#include "ui/toolkit/cursor.hpp"

#include "ui/toolkit/fonts.hpp"

#include <imgui.h>

namespace vorlane::ui::toolkit {

void set_cursor(CursorIcon icon) {
  if (ToolkitContext* tc = toolkit_context()) {
    tc->cursor = icon;
  }
}

CursorIcon take_frame_cursor() {
  if (ToolkitContext* tc = toolkit_context(); tc != nullptr && tc->cursor) {
    const CursorIcon c = *tc->cursor;
    // Cleared so that a request lasts only for the frame it was made in.
    tc->cursor.reset();
    return c;
  }
  // Without an ImGui context GetMouseCursor cannot be asked, so the default is shown.
  if (ImGui::GetCurrentContext() == nullptr) {
    return CursorIcon::Default;
  }
  switch (ImGui::GetMouseCursor()) {
    case ImGuiMouseCursor_TextInput:
      return CursorIcon::Text;
    case ImGuiMouseCursor_ResizeEW:
      return CursorIcon::ResizeHorizontal;
    case ImGuiMouseCursor_ResizeNS:
      return CursorIcon::ResizeVertical;
    case ImGuiMouseCursor_Hand:
      return CursorIcon::PointingHand;
    case ImGuiMouseCursor_NotAllowed:
      return CursorIcon::NotAllowed;
    case ImGuiMouseCursor_ResizeAll:
      return CursorIcon::Grabbing;
    default:
      return CursorIcon::Default;
  }
}

}  // namespace vorlane::ui::toolkit
