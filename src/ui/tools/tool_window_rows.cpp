/*
 * Lays out the tool windows' rows on ImGui: each public row function makes a RowLayout, places a
 * caption and its items left to right with next, then calls end so the row takes one line at the
 * frame height. Value rows pad their caption to a column count from caption_columns, which decodes
 * UTF-8 and counts wide characters twice, so sliders line up across languages. Every item records
 * its rectangle under "<kind>:<label>" after it is placed, and show_rows_then_action chains value
 * rows and the action button into a ToolWindowReport.
 */
#include "ui/tools/tool_window_rows.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "core/utf8.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/local_format.hpp"
#include "ui/widgets/value_slider.hpp"

namespace vorlane::ui::tools {
namespace {

/// The code point of the valid sequence of `len` bytes at the start of `s`.
char32_t decode(std::string_view s, std::size_t len) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (len == 1) {
    return b0;
  }
  // The lead byte keeps its low 7 - len bits, e.g. 0x7F >> 2 = 0x1F for two bytes; each
  // continuation byte adds six bits. For C3 A9: 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 =
  // 0xE9.
  char32_t cp = b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  return cp;
}

/// Chinese, Japanese and Korean characters a monospaced terminal draws two
/// columns wide: Hangul, the CJK blocks, kana, and the full-width forms.
bool is_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string_view trim_right(std::string_view s) {
  // Strips trailing spaces only; an empty or all-space string gives an empty view.
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

void record(std::string_view kind, std::string_view label, const ImRect& rect) {
  std::string name(kind);
  name += ':';
  name += label;
  toolkit::record_widget_rect(name, rect);
}

/// One row of items left to right at the interactive height, each centred
/// vertically; `end` lays the whole row out as one line.
class RowLayout {
 public:
  // The cursor and frame height are captured at construction, so a RowLayout must be made where
  // the row begins, before any of its items.
  RowLayout()
      : start_(ImGui::GetCursorScreenPos()), height_(ImGui::GetFrameHeight()), x_(start_.x) {}

  /// Moves the cursor to where an item of `size` goes next; gives that place.
  ImVec2 next(ImVec2 size) {
    // Spacing goes only between items, never before the first: with spacing 8, items 40 and 60
    // wide end at x_ = start + 108.
    if (items_++ > 0) {
      x_ += ImGui::GetStyle().ItemSpacing.x;
    }
    // Centres the item in the row: a 14-point item in a 20-point row sits 3 points down.
    const ImVec2 pos(x_, start_.y + (height_ - size.y) * 0.5f);
    ImGui::SetCursorScreenPos(pos);
    x_ += size.x;
    return pos;
  }

  void end() {
    // Goes back to the row's start and emits one dummy of the row's full width and height, so
    // ImGui advances past the whole row as one line rather than from the last positioned item.
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy(ImVec2(x_ - start_.x, height_));
  }

 private:
  ImVec2 start_;
  float height_;
  float x_;
  int items_ = 0;
};

/// The caption of a row, in the body size and `text_muted`. A padded
/// caption (a value row's) takes its column count in columns as wide as a
/// digit, at least its text: the captions of a window are padded to one
/// column count, so its sliders line up in every language although the font
/// is proportional.
void row_caption(RowLayout& row, const toolkit::ThemePalette& palette, std::string_view text,
                 bool padded) {
  const toolkit::LabelStyle style{toolkit::kTextBody.size, palette.text_muted};
  ImVec2 size = toolkit::label_size(style, text);
  if (padded) {
    // Pads to columns times the width of "0" in this style: six columns with a 7-point digit give
    // at least 42 points, and a wider text keeps its own width.
    const float column = toolkit::label_size(style, "0").x;
    size.x = std::max(size.x, static_cast<float>(caption_columns(text)) * column);
  }
  row.next(size);
  toolkit::label(text, style);
}

ImVec2 button_size(std::string_view label) {
  const ImVec2 text = ImGui::CalcTextSize(label.data(), label.data() + label.size());
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return ImVec2(text.x + 2.0f * pad.x, text.y + 2.0f * pad.y);
}

/// A standard button whose label is also its id (our own texts only).
bool button(std::string_view label, ImVec2 size) {
  const std::string text(label);
  return ImGui::Button(text.c_str(), size);
}

}  // namespace

std::size_t caption_columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = core::utf8_sequence_length(text.substr(i));
    // A byte that starts no valid sequence counts as one column and advances one byte, so
    // malformed text still ends the loop.
    if (len == 0) {
      ++columns;
      ++i;
      continue;
    }
    // A two-character CJK caption of two three-byte sequences, both wide, gives four columns.
    columns += is_wide(decode(text.substr(i), len)) ? 2 : 1;
    i += len;
  }
  return columns;
}

void vertical_space(float points) {
  // Moves only the window-relative cursor y, so the next item is placed that much lower.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
}

bool show_value_row(toolkit::Language language, const toolkit::ThemePalette& palette, float& value,
                    const toolkit::LocalText& caption, float min, float max, float default_value,
                    toolkit::Color32 fill, float track_width, const ValueFormat& format) {
  // The text is formatted from the value before the slider can change it, so a drag shows its new
  // value from the next frame on.
  const std::string text = format(value);
  // The room is the widest of the current, min and max texts, so the row's size stays put while
  // the value moves.
  const float room = widgets::value_text_room({text, format(min), format(max)});
  RowLayout row;
  row_caption(row, palette, toolkit::tr(language, caption), true);
  const ImVec2 size = widgets::value_slider_size(track_width, !text.empty(), room);
  const ImVec2 at = row.next(size);
  const bool changed =
      widgets::value_slider(palette, value, min, max, default_value, fill, track_width, text, room);
  // Names use the English caption with trailing spaces trimmed, so they are the same in every
  // language; the track rectangle starts where the row does but is only track_width wide.
  const std::string_view name =
      trim_right(caption[static_cast<std::size_t>(toolkit::Language::En)]);
  record("value_row", name, ImRect(at, ImVec2(at.x + size.x, at.y + size.y)));
  record("value_track", name, ImRect(at, ImVec2(at.x + track_width, at.y + size.y)));
  row.end();
  return changed;
}

bool show_value_row(const ToolWindowContext& ctx, float& value, const ValueRowSpec& spec,
                    toolkit::Color32 fill) {
  // The lambda fills spec.value_format with each value it is given, and show_value_row calls it
  // for the current value and both ends of the range.
  return show_value_row(ctx.language, ctx.palette, value, spec.caption, spec.min, spec.max,
                        spec.default_value, fill, spec.track_width,
                        [&spec](float v) { return toolkit::fill_text(spec.value_format, v); });
}

bool show_choice_row(toolkit::Language language, const toolkit::ThemePalette& palette,
                     std::uint8_t& selected, const toolkit::LocalText& caption,
                     std::span<const Choice> choices) {
  RowLayout row;
  // The caption is shown only when its English text is non-empty; the translated text is not
  // checked.
  if (!caption[static_cast<std::size_t>(toolkit::Language::En)].empty()) {
    row_caption(row, palette, toolkit::tr(language, caption), false);
  }
  bool changed = false;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const Choice& c = choices[i];
    const std::string label(c.label);
    const ImVec2 text = ImGui::CalcTextSize(label.c_str());
    row.next(text);
    ImGui::PushID(static_cast<int>(i));
    // A click on the choice already selected neither writes nor reports a change; ids pushed per
    // index keep equal labels apart.
    if (ImGui::Selectable(label.c_str(), selected == c.value, 0, text) && selected != c.value) {
      selected = c.value;
      changed = true;
    }
    ImGui::PopID();
    record("choice", c.label, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  }
  row.end();
  return changed;
}

int show_button_row(toolkit::Language language, const toolkit::ThemePalette& palette,
                    const toolkit::LocalText& caption, std::span<const std::string_view> labels) {
  RowLayout row;
  row_caption(row, palette, toolkit::tr(language, caption), false);
  // Stays -1 unless a button was clicked this frame.
  int clicked = -1;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const ImVec2 size = button_size(labels[i]);
    row.next(size);
    ImGui::PushID(static_cast<int>(i));
    if (button(labels[i], size)) {
      clicked = static_cast<int>(i);
    }
    ImGui::PopID();
    // Records under the label, so two presets with the same label share one name.
    record("preset", labels[i], ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  }
  row.end();
  return clicked;
}

bool show_action_button(toolkit::Language language, const toolkit::LocalText& text, bool enabled) {
  vertical_space(10.0f);
  ImGui::BeginDisabled(!enabled);
  const std::string_view label = toolkit::tr(language, text);
  // The translated text is also the button's ImGui id, so the id changes with the language; only
  // the program's own texts come here.
  const bool clicked = button(label, button_size(label));
  ImGui::EndDisabled();
  toolkit::record_widget_rect("action_button",
                              ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  // Also checks enabled, so a disabled button never reports a click.
  return clicked && enabled;
}

// Only apply is set; every other request keeps its default.
ToolWindowReport action_report(bool clicked) {
  ToolWindowReport report;
  report.apply = clicked;
  return report;
}

ToolWindowReport show_rows_then_action(const ToolWindowContext& ctx,
                                       std::initializer_list<BoundValueRow> rows,
                                       const toolkit::LocalText& action) {
  for (const BoundValueRow& row : rows) {
    // Each row's changed result is dropped; the values are edited in place through the bound
    // references.
    show_value_row(ctx, row.value, row.spec, ctx.palette.accent);
  }
  // The action button is always enabled here.
  return action_report(show_action_button(ctx.language, action));
}

toolkit::FrameSpec info_box_frame(const toolkit::ThemePalette& palette) {
  return toolkit::FrameSpec{
      .fill = palette.bg,
      .stroke_width = 1.0f,
      .stroke = palette.border,
      .rounding = 5.0f,
      .margins = toolkit::FrameMargins{8.0f, 8.0f, 6.0f, 6.0f},
  };
}

}  // namespace vorlane::ui::tools
