#pragma once
// Busy spinner: an arc that turns at a steady pace, a quarter of it bright
// and the rest of the ring faint. ImGui has none of its own. The turn comes
// from the context's clock, so the spinner keeps no state; whoever shows it
// asks for repaints while the work lasts.

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {
class Painter;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

/// Default diameter, in points.
inline constexpr float kSpinnerSize = 14.0f;
/// Turns per second.
inline constexpr float kSpinnerTurnsPerSecond = 1.2f;
/// Share of the ring the bright arc covers.
inline constexpr float kSpinnerArcShare = 0.28f;

/// The bright arc at `seconds`: start and end angle in radians (clockwise on
/// screen from +x), the start within [0, 2π).
struct SpinnerArc {
  float a0 = 0.0f;
  float a1 = 0.0f;
};
SpinnerArc spinner_arc(double seconds);

/// Paints the spinner centred in `rect` in colour `c` (the faint ring in the
/// same colour at a quarter of its alpha).
void draw_spinner(toolkit::Painter& painter, const ImRect& rect, toolkit::Color32 c,
                  double seconds);

/// One spinner of `size` x `size` points at the cursor of the current window,
/// in the style's text colour. Records its rectangle as "spinner:".
void spinner(float size = kSpinnerSize);

}  // namespace vorlane::ui::widgets
