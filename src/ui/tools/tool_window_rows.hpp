#pragma once
// The rows every tool window is built from: a value row (caption and value
// slider), selecting buttons, the action button and the framed info box, plus
// the column count the windows pad their captions to. Rows lay out left to
// right at the toolkit's interactive height, centred vertically, and record
// their rectangles under stable names so tests can click them:
//   "value_row:<English caption, trimmed>"  the row's slider
//   "value_track:<English caption, trimmed>" its track, without the text
//   "choice:<label>"                        one selecting button
//   "preset:<label>"                        one preset button
//   "action_button"                         the window's action button

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

/// Columns a caption takes: one per code point, two for a Chinese, Japanese
/// or Korean (wide) character. Pure.
std::size_t caption_columns(std::string_view text);

/// Moves the layout down by `points` (on top of the usual item spacing).
void vertical_space(float points);

/// The value text of a row for a value.
using ValueFormat = std::function<std::string(float)>;

/// A caption in `text_muted` then a value slider bound to `value`, `width`
/// points of track, with the value text `format` gives for the value at the
/// start of the frame. The text has room for its widest form at either end
/// of the range, so it never reaches the track and the row keeps its width
/// while the slider moves. Gives whether the slider wrote `value`.
bool show_value_row(toolkit::Language language, const toolkit::ThemePalette& palette, float& value,
                    const toolkit::LocalText& caption, float min, float max, float default_value,
                    toolkit::Color32 fill, float track_width, const ValueFormat& format);

/// A value row as the windows' tables give it.
struct ValueRowSpec {
  toolkit::LocalText caption;
  float min = 0.0f;
  float max = 1.0f;
  float default_value = 0.0f;  ///< restored by a double-click
  float track_width = 175.0f;
  /// The value text's format (one argument: the value), the same in every
  /// language.
  std::string_view value_format;
};

/// The row of `spec`: formats the value text from `value` as it stands, then
/// shows the row. Gives whether the slider wrote `value`.
bool show_value_row(const ToolWindowContext& ctx, float& value, const ValueRowSpec& spec,
                    toolkit::Color32 fill);

/// One selecting button of a row: its label and the value it stands for.
struct Choice {
  std::string_view label;
  std::uint8_t value = 0;
};

/// A caption in `text_muted` (none when its English text is empty) then one
/// selectable button per choice, drawn selected when `selected` equals its
/// value; a click on another stores its value. Gives whether it changed
/// `selected`.
bool show_choice_row(toolkit::Language language, const toolkit::ThemePalette& palette,
                     std::uint8_t& selected, const toolkit::LocalText& caption,
                     std::span<const Choice> choices);

/// A caption in `text_muted` then one standard button per label (the same
/// in every language); gives the index of the clicked one, or -1.
int show_button_row(toolkit::Language language, const toolkit::ThemePalette& palette,
                    const toolkit::LocalText& caption, std::span<const std::string_view> labels);

/// 10 points of space, then a standard button with the window's action text,
/// faded and not clickable unless `enabled`. Gives whether it was clicked.
bool show_action_button(toolkit::Language language, const toolkit::LocalText& text,
                        bool enabled = true);

/// The report of a window whose action button gave `clicked`.
ToolWindowReport action_report(bool clicked);

/// A window's value bound to its row.
struct BoundValueRow {
  float& value;
  const ValueRowSpec& spec;
};

/// Value rows in the accent fill, then the action button: the whole body of
/// a window that holds nothing else below its first rows.
ToolWindowReport show_rows_then_action(const ToolWindowContext& ctx,
                                       std::initializer_list<BoundValueRow> rows,
                                       const toolkit::LocalText& action);

/// The framed info box: fill `bg`, a 1-point `border` outline, radius 5,
/// margins 8 left and right, 6 top and bottom.
toolkit::FrameSpec info_box_frame(const toolkit::ThemePalette& palette);

}  // namespace vorlane::ui::tools
