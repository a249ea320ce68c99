#pragma once
// Horizontal value slider: a click or drag sets the value from the pointer's
// x, a double-click restores the default; the value text sits to the right.
// Always linear.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string_view>

#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {
class Painter;
struct ThemePalette;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

inline constexpr float kSliderHeight = 18.0f;
/// Room for the value text right of the track.
inline constexpr float kSliderTextWidth = 46.0f;

/// width + 46 by 18 points, or width alone without a value text.
ImVec2 value_slider_size(float width, bool has_text);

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
/// (plus 46 for a non-empty value text) by 18. True when it wrote `value`.
/// Records its rectangle as "value_slider:".
bool value_slider(const toolkit::ThemePalette& palette, float& value, float min, float max,
                  float default_value, toolkit::Color32 fill, float width,
                  std::string_view value_text);

}  // namespace vorlane::ui::widgets
