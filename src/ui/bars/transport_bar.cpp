// The transport bar's drawing. Sections:
//   - row 1: undo/redo, status area, title
//   - row 2: edit tools, transport buttons, time display
//   - row 2, right-hand cluster: gain, MONO, level meter, loudness box
//   - the bar

#include "ui/bars/transport_bar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "ui/bars/bar_drawing.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/shortcut_text.hpp"
#include "ui/widgets/value_slider.hpp"
#include "ui/widgets/vector_icons.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::bars {

namespace {

using toolkit::Color32;
using toolkit::FontFamily;
using toolkit::Language;
using toolkit::LocalText;
using toolkit::ThemePalette;
using widgets::IconKind;

// Each LocalText holds one string per supported language. `transport_bar_texts` returns all three
// tool labels so that the font atlas gets their glyphs, and any new label must be added there as
// well.
constexpr LocalText kToolSelect = {"Select", "Select", "選択", "选择", "선택"};
constexpr LocalText kToolMove = {"Move", "Move", "移動", "移动", "이동"};
constexpr LocalText kToolRazor = {"Razor", "Razor", "分割", "剪刀", "분할"};

// `tool` is the value that `SelectEditTool` carries. It also indexes `kToolIds`, so it must stay
// below 3.
struct ToolEntry {
  std::uint8_t tool;  // the view's EditTool
  const LocalText* label;
  IconKind icon;
  std::string_view hover;
};
// The order of these entries is the order of the cells from left to right. The hover texts give
// the keys 1–3 for the tools in that same order.
const std::array<ToolEntry, 3> kTools{{
    {0, &kToolSelect, IconKind::TextCursor,
     "Smart Select — drag edges to Trim, corner dots to Fade, clip title bar to Move, or drag "
     "Playhead (1)"},
    {1, &kToolMove, IconKind::DoubleArrow, "Move whole clip, Trim edges & Fade (2)"},
    {2, &kToolRazor, IconKind::Razor, "Split clip at cut line (3)"},
}};

// These are the string ids passed to `bar_cell`, looked up by a tool's value. They are
// `string_view` literals, so they have static storage.
constexpr std::array<std::string_view, 3> kToolIds = {"0", "1", "2"};

// Row 1's centre line is `top + 13`, half of this height. The undo, redo and title code all place
// themselves on it.
constexpr float kRow1Height = 26.0f;
// The second row's centre is `top + 17`. Group frames span 14 points above and below it, and
// buttons span 12.
constexpr float kRow2Height = 34.0f;
constexpr float kButtonHeight = 24.0f;
constexpr float kGroupMargin = 2.0f;
constexpr float kGroupSpacing = 2.0f;
/// The five transport buttons' widths, in their order.
constexpr std::array<float, 5> kTransportButtonWidths{28.0f, 34.0f, 28.0f, 30.0f, 28.0f};
/// Right-hand cluster: edge margin, gain slider, gaps, MONO, meter, label,
/// loudness box.
constexpr float kGainSliderWidth = 72.0f;
// This width is used both by `right_cluster_width` and by `show_right_cluster`, so the measured
// cluster width matches the drawn one.
constexpr float kMonoWidth = 36.0f;
constexpr float kLoudnessBoxWidth = 104.0f;
constexpr float kMeterLabelSize = 9.5f;
/// Gaps between the left-hand groups: as laid out, and the least they
/// shrink to; and the least room kept before the right-hand cluster.
constexpr float kGroupGap = 10.0f;
// This is the fallback gap. `transport_row_layout` tries it before it falls back to icon-only
// tools.
constexpr float kGroupGapTight = 6.0f;
constexpr float kClusterClearance = 8.0f;

// Returns the sum of two points, component by component.
ImVec2 add(ImVec2 a, ImVec2 b) {
  return ImVec2(a.x + b.x, a.y + b.y);
}

// Converts an ImRect's corners into the bar's origin-and-size form.
BarRect screen_rect(const ImRect& r) {
  return BarRect{r.Min.x, r.Min.y, r.GetWidth(), r.GetHeight()};
}

}  // namespace

// ---- row 2 layout -------------------------------------------------------------------

float edit_tools_width(float cell_width) noexcept {
  // The width is the margins at both ends, three cells and two gaps between them. For example, 4 +
  // 3·64 + 4 = 200 with labels, and 4 + 3·26 + 4 = 86 with icons only.
  return 2.0f * kGroupMargin + 3.0f * cell_width + 2.0f * kGroupSpacing;
}

float transport_buttons_width() noexcept {
  // The five buttons have four gaps between them. The `size_t` count is converted to float in the
  // product.
  float w = 2.0f * kGroupMargin + kGroupSpacing * (kTransportButtonWidths.size() - 1);
  // With the current widths the total is 12 + 148 = 160.
  for (const float b : kTransportButtonWidths) {
    w += b;
  }
  return w;
}

float right_cluster_width(float meter_label_width) noexcept {
  // The terms must follow the same sequence of steps that `show_right_cluster` subtracts from the
  // right edge. The fixed parts add up to 286 points, plus the slider and the label. A change in
  // one place must be made in the other.
  const float slider = widgets::value_slider_size(kGainSliderWidth, true).x;
  return 6.0f + slider + 4.0f + kMonoWidth + 5.0f + kMeterWidth + 4.0f + meter_label_width + 5.0f +
         4.0f + kLoudnessBoxWidth;
}

TransportRowLayout transport_row_layout(float left, float right,
                                        const TransportRowWidths& widths) noexcept {
  // `cluster_x` only limits the left-hand groups. The cluster itself is drawn from the right edge,
  // independent of this value.
  TransportRowLayout l;
  l.cluster_x = right - widths.right_cluster;
  // The lambda writes into `l` by reference, so `l` keeps whichever placement ran last. It reports
  // whether the time display, plus clearance, ends at or before the cluster.
  const auto place = [&](float cell, float gap) {
    l.tool_cell_width = cell;
    l.tools_x = left + 6.0f;
    l.transport_x = l.tools_x + edit_tools_width(cell) + gap;
    l.time_x = l.transport_x + transport_buttons_width() + gap;
    return l.time_x + widths.time_display + kClusterClearance <= l.cluster_x;
  };
  // The placements are tried in order: full cells with wide gaps, then full cells with tight gaps,
  // then compact cells. With `left` = 0 the time display starts at 386, 378 and 264 respectively.
  // Short-circuiting stops at the first placement that fits.
  if (!place(kToolCellWidth, kGroupGap) && !place(kToolCellWidth, kGroupGapTight)) {
    // This last placement is kept as it comes out; its result is not checked.
    place(kToolCellCompactWidth, kGroupGapTight);
  }
  return l;
}

namespace {

// ---- row 1 -----------------------------------------------------------------------

/// An icon button at `pos`; a disabled one is drawn faint and senses nothing.
bool bar_icon_button(const ThemePalette& pal, ImVec2 pos, ImVec2 size, IconKind kind, bool enabled,
                     bool selected, std::optional<Color32> highlight, std::string_view hover) {
  // Both paths need the cursor at `pos`. The enabled widget draws at the cursor, and `ItemSize`
  // advances from it.
  ImGui::SetCursorScreenPos(pos);
  if (!enabled) {
    // This reserves layout space without `ItemAdd`, so no ID is registered and the button gets no
    // hover, click or tooltip.
    ImGui::ItemSize(size);
    const ImRect r(pos, add(pos, size));
    toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
    // The icon is drawn with no fill and no outline, in `text_dim` at 40% alpha.
    widgets::draw_icon_row_button(painter,
                                  widgets::IconButtonLook{std::nullopt, std::nullopt,
                                                          toolkit::scale_alpha(pal.text_dim, 0.4f)},
                                  kind, r);
    // The rectangle is recorded under "icon_button", keyed by the icon kind's integer value.
    widgets::record_widget("icon_button", std::to_string(static_cast<int>(kind)), r);
    return false;
  }
  // Only the click is reported back. Selection and highlight affect the look alone.
  return widgets::icon_row_button(pal, kind, size.x, size.y, selected, highlight, hover).clicked;
}

/// Undo and redo, then the status area; gives the left and right limits of
/// the title.
std::pair<float, float> show_undo_redo(const TransportBarInputs& in,
                                       std::optional<Command>& pending_command, float left,
                                       float right, float top) {
  const ThemePalette& pal = in.palette;
  // The undo button starts 2 points in from the left. Both buttons are 22 tall, centred on row 1
  // at `centre_y - 11`.
  float x = left + 2.0f;
  const float centre_y = top + 13.0f;
  const ImVec2 size(24.0f, 22.0f);
  const model::Timeline& p = in.project;
  // Undo is enabled only while the project's undo stack is non-empty. Redo follows the same rule
  // with the redo stack.
  if (bar_icon_button(pal, ImVec2(x, centre_y - 11.0f), size, IconKind::Undo, !p.undo_stack.empty(),
                      false, std::nullopt, "Undo (⌘Z)")) {
    // The frame keeps one command. A later assignment in the same frame replaces an earlier one.
    pending_command = Command{CommandCode::Undo};
  }
  x += size.x + 4.0f;
  if (bar_icon_button(pal, ImVec2(x, centre_y - 11.0f), size, IconKind::Redo, !p.redo_stack.empty(),
                      false, std::nullopt, "Redo (⇧⌘Z)")) {
    pending_command = Command{CommandCode::Redo};
  }
  // No trailing gap is added here. The title's left limit is `left` + 2 + 24 + 4 + 24 = `left` +
  // 54.
  x += size.x;
  // The status area is given the row's right edge. The left edge it returns becomes the title's
  // right limit.
  const float status_left = show_status_area(in.status, pal, pending_command, right, centre_y);
  return {x, status_left};
}

void draw_title(const model::Timeline& project, const ThemePalette& pal, float left_limit,
                float right_limit, float row_left, float row_right, float top) {
  // The title text is built from the project name and modified flag before measuring.
  const auto text = title_text(project.name, project.modified);
  const ImVec2 size = bar_text_size(FontFamily::Proportional, 11.5f, text);
  // The row's centre is the preferred position. `title_centre_x` returns none when the title
  // cannot fit between the limits, and the title is then skipped for this frame.
  const auto cx = title_centre_x(left_limit, right_limit, (row_left + row_right) * 0.5f, size.x);
  if (!cx) {
    return;
  }
  // The title is centred vertically on row 1's line at `top + 13`, then raised half a point.
  bar_text(FontFamily::Proportional, 11.5f,
           ImVec2(*cx - size.x * 0.5f, top + 13.0f - size.y * 0.5f - 0.5f), pal.text_muted, text);
}

// ---- row 2 -----------------------------------------------------------------------

ImRect show_edit_tools(std::uint8_t edit_tool, const ThemePalette& pal, Language lang, float x,
                       float cy, float cell_width, std::optional<Command>& pending_command) {
  // Labels appear only at the full cell width. The 26-point compact cell holds just the icon.
  const bool labels = cell_width >= kToolCellWidth;
  // The frame is 28 points tall around `cy`, and its width comes from the same `edit_tools_width`
  // the layout used.
  const ImRect frame(ImVec2(x, cy - 14.0f), ImVec2(x + edit_tools_width(cell_width), cy + 14.0f));
  fill_and_stroke(frame, pal.sunken_bg, pal.border, 6.0f);
  widgets::record_widget("edit_tools", "", frame);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  float cx = x + kGroupMargin;
  for (const ToolEntry& t : kTools) {
    // Cells are 24 tall from `cy - 12`, which leaves 2 points of frame above and below.
    const BarCell cell = bar_cell(ImVec2(cx, cy - 12.0f), ImVec2(cell_width, kButtonHeight),
                                  "edit_tool", kToolIds[t.tool]);
    const bool current = edit_tool == t.tool;
    if (current) {
      // The current tool is drawn raised, with a surface fill and a strong border. The hover fill
      // applies only to the other cells.
      dl.AddRectFilled(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(pal.surface), 4.0f);
      dl.AddRect(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(pal.border_strong), 4.0f, 0, 1.0f);
    } else if (cell.response.hovered) {
      dl.AddRectFilled(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(pal.hover_bg), 4.0f);
    }
    const Color32 c = current ? pal.text : pal.text_dim;
    const float mid = cell.rect.GetCenter().y;
    toolkit::DrawListPainter painter(dl);
    // The icon sits in a 12×12 box centred 13 points into the cell, which is the middle of a
    // compact cell.
    widgets::paint_icon(
        painter, t.icon,
        ImRect(ImVec2(cx + 13.0f - 6.0f, mid - 6.0f), ImVec2(cx + 13.0f + 6.0f, mid + 6.0f)), c);
    if (labels) {
      const std::string_view label = toolkit::tr(lang, *t.label);
      const ImVec2 ls = bar_text_size(FontFamily::Proportional, 11.5f, label);
      // The label starts at `cx + 24`, 5 points past the icon box's right edge.
      bar_text(FontFamily::Proportional, 11.5f, ImVec2(cx + 24.0f, mid - ls.y * 0.5f), c, label);
    }
    bar_hover_text(pal, cell, t.hover);
    if (cell.response.clicked) {
      // The command carries the tool's value as its first argument.
      pending_command = Command{CommandCode::SelectEditTool, t.tool};
    }
    // The next cell starts one cell width plus the group spacing to the right, matching
    // `edit_tools_width`.
    cx += cell_width + kGroupSpacing;
  }
  return frame;
}

ImRect show_transport_buttons(const TransportBarInputs& in, float x, float cy,
                              std::optional<Command>& pending_command) {
  const toolkit::EngineView& ev = in.engine;
  const ThemePalette& pal = in.palette;
  const bool playing = ev.playing;
  // Recording is true whenever the engine view holds a recording, whatever it contains.
  const bool recording = ev.recording.has_value();
  struct Button {
    IconKind icon;
    float width;
    std::string_view hover;
    bool selected;
    std::optional<Color32> highlight;
  };
  // The Play entry shows the Pause icon while playing. The `selected` flags light the play, record
  // and loop buttons in their highlight colours.
  const std::array<Button, 5> buttons{{
      {IconKind::RewindToStart, kTransportButtonWidths[0], "Rewind to Start (Home)", false,
       std::nullopt},
      {playing ? IconKind::Pause : IconKind::Play, kTransportButtonWidths[1],
       "Play / Pause (Space)", playing, pal.success},
      {IconKind::Stop, kTransportButtonWidths[2], "Stop & Return to 00:00.000", false,
       std::nullopt},
      {IconKind::Record, kTransportButtonWidths[3], "Record Microphone (R)", recording, pal.danger},
      {IconKind::Loop, kTransportButtonWidths[4], "Toggle Loop (L)", in.project.loop_enabled,
       pal.accent},
  }};
  // This frame has the same 28-point height as the tools frame, and its width matches
  // `transport_buttons_width`.
  const ImRect frame(ImVec2(x, cy - 14.0f), ImVec2(x + transport_buttons_width(), cy + 14.0f));
  fill_and_stroke(frame, pal.sunken_bg, pal.border, 6.0f);
  widgets::record_widget("transport_buttons", "", frame);
  float bx = x + kGroupMargin;
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const Button& b = buttons[i];
    // Each button gets its own ID scope, keyed by its position in the row.
    ImGui::PushID(static_cast<int>(i));
    if (bar_icon_button(pal, ImVec2(bx, cy - 12.0f), ImVec2(b.width, kButtonHeight), b.icon, true,
                        b.selected, b.highlight, b.hover)) {
      // Only the index is kept here. `kButtonCommands` below maps it to a command, so both arrays
      // must keep the same order.
      clicked = i;
    }
    ImGui::PopID();
    bx += b.width + kGroupSpacing;
  }
  // Rewind moves the playhead to 0 (playback goes on from there), play/pause,
  // stop (ends a recording, rewinds, resets the meters), record, loop.
  constexpr std::array<CommandCode, 5> kButtonCommands{
      CommandCode::JumpToStart, CommandCode::TogglePlayback, CommandCode::StopTransport,
      CommandCode::ToggleRecording, CommandCode::ToggleLoop};
  if (clicked) {
    // At most one transport command is set per frame. If several indices were clicked, the last
    // one in the row would win.
    pending_command = Command{kButtonCommands[*clicked]};
  }
  return frame;
}

/// The time display's texts and their extents, measured before the row is
/// laid out.
struct TimeDisplay {
  // The texts are measured once and drawn later, so the layout and the drawing use the same sizes.
  std::string time, length;
  toolkit::InlineText<32> rate;
  ImVec2 time_size, rate_size, length_size;
  bool recording = false;

  float width() const {
    // The width adds 10 of padding, the time, an 8-point gap, the wider of the two small lines and
    // 10 more. For example, a 100-point time with a 60-point rate line gives 10 + 100 + 8 + 60 +
    // 10 = 188.
    return 10.0f + time_size.x + 8.0f + std::max(rate_size.x, length_size.x) + 10.0f;
  }
};

// The display is measured before layout because `transport_row_layout` needs its width.
TimeDisplay measure_time_display(const model::Timeline& p, const toolkit::EngineView& ev) {
  TimeDisplay d;
  d.recording = ev.recording.has_value();
  // The time shown is the engine's playhead in frames at the project's rate.
  d.time = transport_time_text(ev.playhead, p.sample_rate);
  d.rate = project_rate_text(p.sample_rate, p.tracks.size());
  d.length = project_length_text(p);
  d.time_size = bar_text_size(FontFamily::Monospace, 15.5f, d.time);
  d.rate_size = bar_text_size(FontFamily::Monospace, 9.0f, d.rate);
  d.length_size = bar_text_size(FontFamily::Monospace, 9.0f, d.length);
  return d;
}

/// The time display's frame and content: the time, the rate and track count,
/// the selection or project length.
ImRect show_session_readout(const TimeDisplay& d, const ThemePalette& pal, float x, float cy) {
  // The content height is the taller of the large time and the two stacked small lines. The extra
  // 6 points give 3 of padding above and below.
  const float content_h = std::max(d.time_size.y, d.rate_size.y + d.length_size.y);
  const float h = content_h + 6.0f;
  const ImRect frame(ImVec2(x, cy - h * 0.5f), ImVec2(x + d.width(), cy + h * 0.5f));
  fill_and_stroke(frame, pal.surface, pal.border, 6.0f);
  // The time is drawn in the danger colour while a recording is running.
  bar_text(FontFamily::Monospace, 15.5f, ImVec2(x + 10.0f, cy - d.time_size.y * 0.5f),
           d.recording ? pal.danger : pal.text, d.time);
  const float col_x = x + 10.0f + d.time_size.x + 8.0f;
  // The rate line and the length line are centred as one stack on `cy`.
  const float col_y = cy - (d.rate_size.y + d.length_size.y) * 0.5f;
  bar_text(FontFamily::Monospace, 9.0f, ImVec2(col_x, col_y), pal.text_muted, d.rate);
  bar_text(FontFamily::Monospace, 9.0f, ImVec2(col_x, col_y + d.rate_size.y), pal.text_dim,
           d.length);
  widgets::record_widget("time_display", "", frame);
  return frame;
}

// ---- row 2, right-hand cluster ------------------------------------------------------

void show_mono_switch(bool on, const ThemePalette& pal, ImVec2 pos,
                      std::optional<Command>& pending_command) {
  // The cell is 36×22. The caller places it at `cy - 11`, which centres it on the row.
  const BarCell cell = bar_cell(pos, ImVec2(kMonoWidth, 22.0f), "mono", "");
  // The fill is accent when on, otherwise the hover colour while hovered, otherwise the surface
  // colour.
  const Color32 fill = on ? pal.accent : cell.response.hovered ? pal.hover_bg : pal.surface;
  fill_and_stroke(cell.rect, fill, on ? pal.accent : pal.border, 4.0f);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  widgets::draw_centred_text(painter, FontFamily::Monospace, 8.5f, cell.rect.GetCenter(),
                             on ? widgets::kWhite : pal.text_dim, "MONO");
  bar_hover_text(pal, cell,
                 "Mono compatibility check (sums monitor output to Mono only; never affects "
                 "exported files)");
  if (cell.response.clicked) {
    pending_command = Command{CommandCode::ToggleMonoMonitor};
  }
}

void show_level_meter(const toolkit::EngineView& ev, const ThemePalette& pal, ImVec2 pos) {
  const ImRect r(pos, add(pos, ImVec2(kMeterWidth, kMeterHeight)));
  ImGui::SetCursorScreenPos(pos);
  // This reserves the meter's space without `ItemAdd`, so the meter takes no input.
  ImGui::ItemSize(r.GetSize());
  fill_and_stroke(r, pal.sunken_bg, pal.border, 5.0f);
  const LevelReadings lv = level_readings(ev);
  // The inner area leaves 5 points on the left and right and 4 above and below, matching what
  // `meter_bar_height` and `meter_segment_width` assume.
  const ImRect inner(ImVec2(r.Min.x + 5.0f, r.Min.y + 4.0f),
                     ImVec2(r.Max.x - 5.0f, r.Max.y - 4.0f));
  const float bar_h = meter_bar_height(r.GetHeight());
  const float seg_w = meter_segment_width(r.GetWidth());
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // For each channel, left then right, the pair holds the RMS fraction first and the peak fraction
  // second.
  const std::array<std::pair<float, float>, 2> channels{
      {{level_fraction(lv.rms_left), level_fraction(lv.peak_left)},
       {level_fraction(lv.rms_right), level_fraction(lv.peak_right)}}};
  for (std::size_t ch = 0; ch < channels.size(); ++ch) {
    // The second channel's bar sits one bar height plus 3 points below the first.
    const float y = inner.Min.y + static_cast<float>(ch) * (bar_h + 3.0f);
    for (std::size_t i = 0; i < kMeterSegments; ++i) {
      // Segments step by their width plus 1.5 points, from segment 0 at the left.
      const float sx = inner.Min.x + static_cast<float>(i) * (seg_w + 1.5f);
      const Color32 c = meter_segment_colour(pal, i, channels[ch].first, channels[ch].second);
      dl.AddRectFilled(ImVec2(sx, y), ImVec2(sx + seg_w, y + bar_h), toolkit::to_imu32(c), 1.0f);
    }
  }
  widgets::record_widget("level_meter", "", r);
}

ImRect show_loudness_box(const toolkit::EngineView& ev, const ThemePalette& pal, ImVec2 pos,
                         std::optional<Command>& pending_command) {
  // The box is 104×24. The caller places it at `cy - 12`.
  const BarCell cell = bar_cell(pos, ImVec2(kLoudnessBoxWidth, 24.0f), "loudness_box", "");
  const LoudnessReadings lr = loudness_readings(ev);
  const ImRect& r = cell.rect;
  // The outline colour follows the true-peak hold, and the fill follows hover.
  fill_and_stroke(r, cell.response.hovered ? pal.hover_bg : pal.surface,
                  loudness_outline_colour(pal, lr.true_peak), 5.0f);
  // The left lambda aligns text 6 points in from the left. The right lambda ends text 5 points
  // before the right edge. Both centre the text on `centre_y`.
  auto left_text = [&](float size, float centre_y, Color32 c, const std::string& t) {
    const ImVec2 s = bar_text_size(FontFamily::Monospace, size, t);
    bar_text(FontFamily::Monospace, size, ImVec2(r.Min.x + 6.0f, centre_y - s.y * 0.5f), c, t);
  };
  auto right_text = [&](float size, float centre_y, Color32 c, const std::string& t) {
    const ImVec2 s = bar_text_size(FontFamily::Monospace, size, t);
    bar_text(FontFamily::Monospace, size, ImVec2(r.Max.x - 5.0f - s.x, centre_y - s.y * 0.5f), c,
             t);
  };
  // On the 24-point box, the top line is centred 6.5 points down and the bottom line at 18.
  left_text(8.4f, r.Min.y + 6.5f, short_term_colour(pal, lr.short_term),
            "ST " + loudness_value_text(lr.short_term));
  right_text(8.2f, r.Min.y + 6.5f, true_peak_colour(pal, lr.true_peak),
             "TP " + loudness_value_text(lr.true_peak));
  // The prefix "I  " has the same three characters as "ST ", so the monospace values line up.
  left_text(8.4f, r.Max.y - 6.0f, pal.text_dim, "I  " + loudness_value_text(lr.integrated));
  right_text(7.2f, r.Max.y - 6.0f, pal.text_muted, "LUFS/TP");
  bar_hover_text(pal, cell,
                 "ITU-R BS.1770-4 Loudness (ST 3s / Integrated) & 4× True Peak (dBTP)\n"
                 "Click: reset meters · Right-click: open Master Bus");
  if (cell.response.clicked) {
    pending_command = Command{CommandCode::ResetLoudnessMeters};
  }
  // When both a click and a right-click land in one frame, `OpenMasterBus` wins because it is
  // written second.
  if (cell.response.secondary_clicked) {
    pending_command = Command{CommandCode::OpenMasterBus};
  }
  return r;
}

// This function is used both for measuring the cluster and for drawing it, so the label width
// always agrees between the two.
std::string_view meter_label(const toolkit::EngineView& ev) {
  return ev.recording.has_value() ? "MIC" : "OUT";
}

BarRect show_right_cluster(const TransportBarInputs& in, float top, float right,
                           std::optional<Command>& pending_command) {
  const toolkit::EngineView& ev = in.engine;
  const ThemePalette& pal = in.palette;
  const float cy = top + kRow2Height * 0.5f;
  // `rx` walks from the right edge leftwards, in the same steps as `right_cluster_width`.
  float rx = right - 6.0f;
  // Gain slider.
  const ImVec2 slider_size = widgets::value_slider_size(kGainSliderWidth, true);
  rx -= slider_size.x;
  ImGui::SetCursorScreenPos(ImVec2(rx, cy - slider_size.y * 0.5f));
  // The slider edits this local copy and leaves the project untouched. A change travels only
  // through the command.
  float gain = in.project.master_gain_db;
  // For example, a gain of 6 displays as "+6.0 dB" and a gain of -12.5 as "-12.5 dB".
  const std::string gain_text = fmt::format("{:+.1f} dB", gain);  // short: no allocation
  if (widgets::value_slider(pal, gain, -36.0f, 12.0f, 0.0f, pal.text, kGainSliderWidth,
                            gain_text)) {
    // The new gain goes in the command's float field, with both integer arguments set to 0.
    pending_command = Command{CommandCode::SetMasterGain, 0, 0, gain};
  }
  rx -= 4.0f + kMonoWidth;
  show_mono_switch(in.project.master_fx.mono_monitor, pal, ImVec2(rx, cy - 11.0f), pending_command);
  rx -= 5.0f + kMeterWidth;
  show_level_meter(ev, pal, ImVec2(rx, cy - kMeterHeight * 0.5f));
  const bool recording = ev.recording.has_value();
  const std::string_view label = meter_label(ev);
  const ImVec2 ls = bar_text_size(FontFamily::Monospace, kMeterLabelSize, label);
  // The label is placed 4 points left of the meter. Its width depends on whether it reads MIC or
  // OUT.
  rx -= 4.0f + ls.x;
  bar_text(FontFamily::Monospace, kMeterLabelSize, ImVec2(rx, cy - ls.y * 0.5f),
           recording ? pal.danger : pal.text_muted, label);
  widgets::record_widget("meter_label", "",
                         ImRect(ImVec2(rx, cy - ls.y * 0.5f), ImVec2(rx + ls.x, cy + ls.y * 0.5f)));
  // This leaves 5 points after the label plus 4 more before the loudness box.
  rx -= 5.0f + 4.0f + kLoudnessBoxWidth;
  const ImRect box = show_loudness_box(ev, pal, ImVec2(rx, cy - 12.0f), pending_command);
  // The tour rectangle runs from the loudness box's left edge to the cluster's right edge, 28 tall
  // from `top + 2`.
  return BarRect{box.Min.x, top + 2.0f, (right - 6.0f) - box.Min.x, 28.0f};
}

// The steps run in a fixed order: measure the texts, lay out the row, draw the left groups, then
// draw the cluster from the right edge, filling the request's rectangles along the way.
void show_transport_controls(const TransportBarInputs& in, float left, float top, float right,
                             TransportBarRequest& request) {
  const float cy = top + kRow2Height * 0.5f;
  const TimeDisplay display = measure_time_display(in.project, in.engine);
  // The label is measured with the same font size and the same `meter_label` as
  // `show_right_cluster`, so the cluster width agrees.
  const float label_w =
      bar_text_size(FontFamily::Monospace, kMeterLabelSize, meter_label(in.engine)).x;
  const TransportRowLayout layout = transport_row_layout(
      left, right, TransportRowWidths{display.width(), right_cluster_width(label_w)});
  const ImRect tools = show_edit_tools(in.edit_tool, in.palette, in.language, layout.tools_x, cy,
                                       layout.tool_cell_width, request.pending_command);
  request.tools = screen_rect(tools);
  const ImRect transport =
      show_transport_buttons(in, layout.transport_x, cy, request.pending_command);
  const ImRect shown = show_session_readout(display, in.palette, layout.time_x, cy);
  // Tour step 1 covers the transport buttons and the time display together, as the union of their
  // frames.
  ImRect both = transport;
  both.Add(shown);
  request.transport = screen_rect(both);
  request.meters = show_right_cluster(in, top, right, request.pending_command);
}

}  // namespace

// ---- the bar -----------------------------------------------------------------------------

TransportBarRequest show_transport_bar(const TransportBarInputs& in) {
  const ThemePalette& pal = in.palette;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float left = origin.x;
  // The right edge is the window's content-region maximum, converted to screen coordinates.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  float y = origin.y;
  TransportBarRequest request;

  // Row 1: undo/redo, status area, title.
  y += 3.0f;
  // The left limit is the right end of the redo button. The right limit is the status area's left
  // edge.
  const auto [left_limit, right_limit] =
      show_undo_redo(in, request.pending_command, left, right, y);
  // The title is drawn after the undo/redo buttons and the status area, because its limits come
  // from them.
  draw_title(in.project, pal, left_limit, right_limit, left, right, y);
  y += kRow1Height;

  // Separator.
  y += 4.0f;
  // The separator extends 6 points past both ends. The half-point offset centres a 1-point line on
  // a pixel row.
  ImGui::GetWindowDrawList()->AddLine(ImVec2(left - 6.0f, y + 0.5f), ImVec2(right + 6.0f, y + 0.5f),
                                      toolkit::to_imu32(pal.border), 1.0f);
  // This adds the line's thickness plus a 5-point gap before row 2.
  y += 1.0f + 5.0f;

  // Row 2: a background drag area (moves nothing on this platform), then the
  // controls.
  const ImRect row2(ImVec2(left, y), ImVec2(right, y + kRow2Height));
  // The whole row is registered as one item before the controls, with no behaviour of its own
  // here.
  ImGui::ItemAdd(row2, ImGui::GetID("macos_transport_bg_drag"));
  show_transport_controls(in, left, y, right, request);
  // The controls position themselves by screen coordinates. Resetting the cursor and calling
  // `ItemSize` for the row's height advances the window layout past the bar.
  ImGui::SetCursorScreenPos(ImVec2(left, y));
  ImGui::ItemSize(ImVec2(1.0f, kRow2Height));
  return request;
}

std::vector<toolkit::LocalText> transport_bar_texts() {
  // The three labels are returned as copies in tool order. This list must grow with any new
  // localized text the bar draws.
  return {kToolSelect, kToolMove, kToolRazor};
}

}  // namespace vorlane::ui::bars
