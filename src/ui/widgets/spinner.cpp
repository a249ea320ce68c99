/*
 * Draws a busy spinner that keeps no state of its own. `spinner_arc` maps the context's clock to a
 * turning arc, `draw_spinner` paints a faint full ring with that arc over it, and `spinner`
 * reserves the item, takes the style's text colour and records the rectangle.
 */
#include "ui/widgets/spinner.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::widgets {

namespace {}  // namespace

SpinnerArc spinner_arc(double seconds) {
  // A non-finite clock gives angle 0. Only the fractional turn is kept, so the start stays in [0,
  // 2π) however long the clock has run. Example: at 1 s, 1.2 turns leaves 0.2, giving a start of
  // 0.4π and an end of 0.96π.
  const double turns = std::isfinite(seconds) ? seconds * kSpinnerTurnsPerSecond : 0.0;
  const double frac = turns - std::floor(turns);
  const auto a0 = static_cast<float>(frac * dsp::kTwoPi);
  return SpinnerArc{a0, a0 + kSpinnerArcShare * dsp::kTwoPi};
}

void draw_spinner(toolkit::Painter& painter, const ImRect& rect, toolkit::Color32 c,
                  double seconds) {
  const float side = std::min(rect.GetWidth(), rect.GetHeight());
  const float thickness = std::max(1.5f, side * 0.14f);
  // Pulling the radius in by half the stroke keeps the stroke inside the square; the radius is
  // floored at 1.
  const float radius = std::max(side * 0.5f - thickness * 0.5f, 1.0f);
  const ImVec2 centre = rect.GetCenter();
  painter.circle(centre, radius, toolkit::with_alpha(c, static_cast<std::uint8_t>(c.a / 4)),
                 thickness);
  const SpinnerArc arc = spinner_arc(seconds);
  painter.arc(centre, radius, arc.a0, arc.a1, c, thickness);
}

void spinner(float size) {
  const std::optional<WidgetItem> item = take_widget_item(ImVec2(size, size), "spinner");
  if (!item) {
    return;
  }
  const ImVec4 text = ImGui::GetStyle().Colors[ImGuiCol_Text];
  const toolkit::Color32 c{static_cast<std::uint8_t>(std::lround(text.x * 255.0f)),
                           static_cast<std::uint8_t>(std::lround(text.y * 255.0f)),
                           static_cast<std::uint8_t>(std::lround(text.z * 255.0f)),
                           static_cast<std::uint8_t>(std::lround(text.w * 255.0f))};
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  draw_spinner(painter, item->rect, c, ImGui::GetTime());
  record_widget("spinner", "", item->rect);
}

}  // namespace vorlane::ui::widgets
