#pragma once
// Painting shared by the modal layer and the quick tour: ImGui draws no
// shadows, so a soft shadow is a stack of rounded fills that fade outwards.

#include <imgui.h>

#include "ui/toolkit/color.hpp"

namespace vorlane::ui::shell {

struct Shadow {
  ImVec2 offset;           ///< in points
  float blur = 0.0f;       ///< reach of the fade, in points
  toolkit::Color32 color;  ///< at the shape's edge
};

/// Paints the shadow of the rounded rectangle min..max into `dl` (call it
/// before the shape itself).
void paint_shadow(ImDrawList& dl, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow);

}  // namespace vorlane::ui::shell
