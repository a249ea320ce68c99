/*
 * Implements the switch. `toggle_switch` reserves the item, flips the bool on a click, feeds the
 * new state to the bool animation and eases it. `draw_toggle_switch` then paints the switch,
 * placing the thumb with `toggle_thumb_x`.
 */
#include "ui/widgets/toggle_switch.hpp"

#include <algorithm>

#include "ui/toolkit/animation.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::widgets {

float ease_out_cubic(float x) {
  // The input is clamped to 0..1 and shifted to -1..0, so 0 maps to 0, 1 maps to 1 and 0.5 maps to
  // 0.875.
  const float u = std::clamp(x, 0.0f, 1.0f) - 1.0f;
  return u * u * u + 1.0f;
}

float toggle_thumb_x(const ImRect& rect, float a) {
  // Interpolates between thumb centres 7.5 points inside each end; on the 28-wide switch these sit
  // 7.5 and 20.5 points from the left edge.
  return (1.0f - a) * (rect.Min.x + 7.5f) + a * (rect.Max.x - 7.5f);
}

void draw_toggle_switch(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                        toolkit::Color32 on_colour, bool on, float a, bool hovered,
                        const ImRect& rect) {
  const toolkit::Color32 track = on        ? on_colour
                                 : hovered ? palette.border_strong
                                           : palette.sunken_bg;
  painter.rect_filled(rect.Min, rect.Max, track, 7.0f);
  painter.rect(rect.Min, rect.Max, on ? on_colour : palette.border, 7.0f, 1.0f);
  const ImVec2 thumb(toggle_thumb_x(rect, a), rect.GetCenter().y);
  painter.circle_filled(thumb, 5.5f, kWhite);
  painter.circle(thumb, 5.5f, palette.border, 0.6f);
}

WidgetResponse toggle_switch(const toolkit::ThemePalette& palette, bool& on,
                             toolkit::Color32 on_colour) {
  const std::optional<WidgetItem> item =
      take_widget_item(ImVec2(kToggleWidth, kToggleHeight), "toggle_switch");
  if (!item) {
    return WidgetResponse{};
  }
  WidgetResponse r{toolkit::pointer_response(item->id, item->rect)};
  if (r.clicked) {
    on = !on;
    r.changed = true;
  }
  // The animation follows the already flipped `on`, so the slide begins in the frame of the click.
  const float a = ease_out_cubic(toolkit::animate_bool(item->id, on));
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  draw_toggle_switch(painter, palette, on_colour, on, a, r.hovered, item->rect);
  record_widget("toggle_switch", "", item->rect);
  return r;
}

}  // namespace vorlane::ui::widgets
