#pragma once
// Pointer responses for our own widgets. ImGui alone reports a click even
// after a long drag and a double click on the press; here a click is a
// primary release within the drag threshold of its press, a double click is
// reported on that release, and the frame a drag starts also counts as
// dragged. Value controls (knobs, sliders, the EQ graph) also take presses
// and drags of the secondary and middle buttons; clicks stay the primary
// button's.

#include <cstdint>

#include <imgui.h>
#include <imgui_internal.h>

namespace vorlane::ui::toolkit {

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
};

/// The buttons whose press a widget takes.
enum class PressButtons : std::uint8_t {
  Primary,  ///< the primary button only
  Any,      ///< primary, secondary or middle
};

struct PointerResponse {
  bool hovered = false;
  bool pressed = false;            // a button it takes went down on the widget this frame
  bool held = false;               // the widget owns that press (this frame included)
  bool clicked = false;            // primary release within the drag threshold
  bool double_clicked = false;     // that release ended the second press of a double click
  bool secondary_clicked = false;  // secondary release on the widget within the threshold
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  ImVec2 press_origin{0.0f, 0.0f};  // where the press began
  ImVec2 pos{0.0f, 0.0f};           // pointer now
  ImVec2 delta{0.0f, 0.0f};         // pointer movement this frame
  ImRect rect;
  Modifiers mods;
};

/// The modifier keys held now.
Modifiers current_modifiers();

/// Adds an interactive item `id` over `rect` in the current window and
/// returns what the pointer did with it this frame. A press of one of
/// `buttons` holds it and drags it until that button is released.
PointerResponse pointer_response(ImGuiID id, const ImRect& rect,
                                 PressButtons buttons = PressButtons::Primary);

}  // namespace vorlane::ui::toolkit
