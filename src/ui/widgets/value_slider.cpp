/*
 * Implements the horizontal slider in one frame. `value_slider` reserves an item sized by
 * `value_slider_size` and turns the pointer response into a `SliderPointer`.
 * `value_slider_behaviour` then writes the value and `draw_value_slider` paints the result. The
 * behaviour and the drawing both take the track from `slider_track`, so a press maps to the same x
 * the handle is drawn at. The value text is right-aligned to the item's right edge, in the room
 * past `width`.
 */
#include "ui/widgets/value_slider.hpp"

#include <algorithm>

#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/value_position.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::widgets {

namespace {
constexpr toolkit::FontFamily kValueFont = toolkit::FontFamily::Monospace;
constexpr float kValueTextSize = 10.0f;
// Between the value text and the track's right end: the handle reaches 1
// point past it at the maximum, and presses from 4 points on fall on the text.
constexpr float kValueTextGap = 6.0f;
}  // namespace

ImVec2 value_slider_size(float width, bool has_text, float text_room) {
  return ImVec2(width + (has_text ? text_room : 0.0f), kSliderHeight);
}

float value_text_room(std::initializer_list<std::string_view> texts) {
  float room = kSliderTextWidth;
  for (const std::string_view t : texts) {
    // Example: a text measuring 50 points needs 56 points of room, which is above the floor of 46.
    room = std::max(room, toolkit::measure_text(kValueFont, kValueTextSize, t).x + kValueTextGap);
  }
  return room;
}

float SliderTrack::width() const {
  return std::max(right - left, 1.0f);
}

SliderTrack slider_track(const ImRect& rect, float width) {
  // The track is inset 5 points from each end of the first `width` points of the rect. Example: a
  // rect at x 100 with width 120 gives a track from 105 to 215.
  return SliderTrack{rect.Min.x + 5.0f, rect.Min.x + width - 5.0f, rect.GetCenter().y};
}

bool value_slider_behaviour(float& value, const SliderRange& range, const ImRect& rect, float width,
                            const SliderPointer& pointer) {
  // A double-click takes precedence over a drag or click in the same frame and writes the default
  // unclamped.
  if (pointer.double_clicked) {
    value = range.default_value;
    return true;
  }
  if (!(pointer.dragged || pointer.primary_clicked) || !pointer.pointer_pos) {
    return false;
  }
  const float x = pointer.pointer_pos->x;
  // The test is negated so that a NaN x also returns false. Presses more than 4 points past the
  // `width` part land on the value text and are ignored.
  if (!(x <= rect.Min.x + width + 4.0f)) {
    return false;
  }
  const SliderTrack track = slider_track(rect, width);
  // Positions off the track clamp to its ends, and the mapping is always linear. Example: on a
  // track from 105 to 215, x 160 gives t 0.5.
  const float t = std::clamp((x - track.left) / track.width(), 0.0f, 1.0f);
  value = range.min + (range.max - range.min) * t;
  return true;
}

void draw_value_slider(toolkit::Painter& painter, const toolkit::ThemePalette& palette, float value,
                       const SliderRange& range, toolkit::Color32 fill, float width,
                       std::string_view value_text, const ImRect& rect, bool hot, bool dragged) {
  const SliderTrack track = slider_track(rect, width);
  const float top = track.centre_y - 2.0f;
  const float bottom = track.centre_y + 2.0f;
  painter.rect_filled(ImVec2(track.left, top), ImVec2(track.right, bottom), palette.sunken_bg,
                      2.0f);
  // The fill and the handle use the clamped linear position, so an out-of-range value is drawn at
  // an end.
  const float t = linear_position(value, range.min, range.max);
  const float fill_end = track.left + t * track.width();
  // Fills of a point or less are skipped.
  if (fill_end - track.left > 1.0f) {
    painter.rect_filled(ImVec2(track.left, top), ImVec2(fill_end, bottom), fill, 2.0f);
  }
  const ImVec2 handle(fill_end, track.centre_y);
  const float radius = hot ? 6.0f : 5.5f;
  painter.circle_filled(handle, radius, palette.surface);
  painter.circle(handle, radius, dragged ? fill : palette.border_strong, 1.1f);
  if (!value_text.empty()) {
    const ImVec2 extent = painter.text_size(kValueFont, kValueTextSize, value_text);
    painter.text(kValueFont, kValueTextSize,
                 ImVec2(rect.Max.x - extent.x, track.centre_y - extent.y * 0.5f), palette.text_dim,
                 value_text);
  }
}

bool value_slider(const toolkit::ThemePalette& palette, float& value, float min, float max,
                  float default_value, toolkit::Color32 fill, float width,
                  std::string_view value_text, float text_room) {
  const std::optional<WidgetItem> item =
      take_widget_item(value_slider_size(width, !value_text.empty(), text_room), "value_slider");
  if (!item) {
    return false;
  }
  const toolkit::PointerResponse r =
      toolkit::pointer_response(item->id, item->rect, toolkit::PressButtons::Any);
  SliderPointer pointer{
      .double_clicked = r.double_clicked, .dragged = r.dragged, .primary_clicked = r.clicked};
  // An invalid pointer position leaves `pointer_pos` empty, and the behaviour then ignores clicks
  // and drags.
  if (ImGui::IsMousePosValid(&r.pos)) {
    pointer.pointer_pos = r.pos;
  }
  const SliderRange range{.min = min, .max = max, .default_value = default_value};
  const bool changed = value_slider_behaviour(value, range, item->rect, width, pointer);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  draw_value_slider(painter, palette, value, range, fill, width, value_text, item->rect,
                    r.hovered || r.dragged, r.dragged);
  record_widget("value_slider", "", item->rect);
  return changed;
}

}  // namespace vorlane::ui::widgets
