#pragma once
// Horizontal value slider: a click or drag sets the value from the pointer's
// x, a double-click restores the default; the value text sits to the right.
// Always linear.

#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <optional>
#include <string_view>

#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {
class Painter;
struct ThemePalette;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

inline constexpr float kSliderHeight = 18.0f;
/// Room for the value text right of the track, unless it needs more.
inline constexpr float kSliderTextWidth = 46.0f;

/// width + `text_room` (46 unless a caller gives more) by 18 points, or width
/// alone without a value text.
ImVec2 value_slider_size(float width, bool has_text, float text_room = kSliderTextWidth);

/// Room right of the track that holds the widest of `texts` (as drawn: the
/// monospace font at 10 points) clear of the handle: its width plus 6, at
/// least 46. A slider given the texts of its value at both ends of its range
/// keeps one width, and so does the window around it, while it is dragged.
float value_text_room(std::initializer_list<std::string_view> texts);

/// The track: from left + 5 to left + width - 5, centred vertically.
struct SliderTrack {
  float left = 0.0f;
  float right = 0.0f;
  float centre_y = 0.0f;
  /// Never below 1 point, so positions never divide by zero.
  float width() const;
};
SliderTrack slider_track(const ImRect& rect, float width);

/// What the pointer did to the slider this frame.
struct SliderPointer {
  bool double_clicked = false;
  bool dragged = false;
  bool primary_clicked = false;         ///< primary press released within the drag threshold
  std::optional<ImVec2> pointer_pos{};  ///< the interaction pointer position, when known
};

/// The slider's arguments besides the value.
struct SliderRange {
  float min = 0.0f;
  float max = 1.0f;
  float default_value = 0.0f;
};

/// Applies a double-click, click or drag to `value`; true when it wrote it.
/// Presses right of left + width + 4 (on the value text) do nothing.
bool value_slider_behaviour(float& value, const SliderRange& range, const ImRect& rect, float width,
                            const SliderPointer& pointer);

/// Paints the slider into `rect`; `hot` while hovered or dragged.
void draw_value_slider(toolkit::Painter& painter, const toolkit::ThemePalette& palette, float value,
                       const SliderRange& range, toolkit::Color32 fill, float width,
                       std::string_view value_text, const ImRect& rect, bool hot, bool dragged);

/// One slider at the cursor of the current window: `width` points of track
/// (plus `text_room` for a non-empty value text) by 18. True when it wrote
/// `value`. Records its rectangle as "value_slider:".
bool value_slider(const toolkit::ThemePalette& palette, float& value, float min, float max,
                  float default_value, toolkit::Color32 fill, float width,
                  std::string_view value_text, float text_room = kSliderTextWidth);

}  // namespace vorlane::ui::widgets
