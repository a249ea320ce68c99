// The transport bar's drawing. Sections:
//   - cells, hover texts and text (helpers shared with the status area and
//     the bottom toolbar)
//   - row 1: menu bar call point, F11, undo/redo, status area, title
//   - row 2: edit tools, transport buttons, time display
//   - row 2, right-hand cluster: gain, MONO, level meter, loudness box
//   - the bar and its installation

#include "ui/shell/transport_bar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "ui/platform/window_control.hpp"
#include "ui/shell/app_keyboard.hpp"
#include "ui/shell/bottom_toolbar.hpp"
#include "ui/shell/key_actions.hpp"
#include "ui/shell/menu_bar.hpp"
#include "ui/shell/recording_finish.hpp"
#include "ui/shell/status_area.hpp"
#include "ui/toolkit/hover_text.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/shortcut_text.hpp"
#include "ui/widgets/value_slider.hpp"
#include "ui/widgets/vector_icons.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::shell {

namespace {

using toolkit::Color32;
using toolkit::FontFamily;
using toolkit::Language;
using toolkit::LocalText;
using toolkit::ThemePalette;
using widgets::IconKind;

// The same three texts are drawn as tool labels and also returned by transport_bar_texts.
constexpr LocalText kToolSelect = {"Select", "Select", "選択", "选择", "선택"};
constexpr LocalText kToolMove = {"Move", "Move", "移動", "移动", "이동"};
constexpr LocalText kToolRazor = {"Razor", "Razor", "分割", "剪刀", "분할"};

// label points at the constexpr texts above; hover stays one fixed string and ends with the tool's
// number key.
struct ToolEntry {
  timeline::EditTool tool;
  const LocalText* label;
  IconKind icon;
  std::string_view hover;
};
// The array order is the drawing order, left to right; edit_tools_width counts exactly these three
// cells.
const std::array<ToolEntry, 3> kTools{{
    {timeline::EditTool::SmartSelect, &kToolSelect, IconKind::TextCursor,
     "Smart Select — drag edges to Trim, corner dots to Fade, clip title bar to Move, or drag "
     "Playhead (1)"},
    {timeline::EditTool::Move, &kToolMove, IconKind::DoubleArrow,
     "Move whole clip, Trim edges & Fade (2)"},
    {timeline::EditTool::Razor, &kToolRazor, IconKind::Razor, "Split clip at cut line (3)"},
}};

// Heights of the two rows; show_transport_bar adds 3 px before row 1 and 4 + 1 + 5 px for the
// separator between them.
constexpr float kRow1Height = 26.0f;
constexpr float kRow2Height = 34.0f;
// 24 px buttons sit inside 28 px group frames, 2 px from the frame edge.
constexpr float kButtonHeight = 24.0f;
constexpr float kGroupMargin = 2.0f;
constexpr float kGroupSpacing = 2.0f;
/// The five transport buttons' widths, in their order.
constexpr std::array<float, 5> kTransportButtonWidths{28.0f, 34.0f, 28.0f, 30.0f, 28.0f};
/// Right-hand cluster: edge margin, gain slider, gaps, MONO, meter, label,
/// loudness box.
constexpr float kGainSliderWidth = 72.0f;
constexpr float kMonoWidth = 36.0f;
constexpr float kLoudnessBoxWidth = 104.0f;
constexpr float kMeterLabelSize = 9.5f;
/// Gaps between the left-hand groups: as laid out, and the least they
/// shrink to; and the least room kept before the right-hand cluster.
constexpr float kGroupGap = 10.0f;
// transport_row_layout falls back to this tighter gap before narrowing the tool cells.
constexpr float kGroupGapTight = 6.0f;
constexpr float kClusterClearance = 8.0f;

ImVec2 add(ImVec2 a, ImVec2 b) {
  return ImVec2(a.x + b.x, a.y + b.y);
}

// Converts to the corner-plus-size form that the tour targets store.
ScreenRect screen_rect(const ImRect& r) {
  return ScreenRect{r.Min.x, r.Min.y, r.GetWidth(), r.GetHeight()};
}

// Fills first and outlines after, so the outline stays on top of the fill.
void fill_and_stroke(const ImRect& r, Color32 fill, Color32 stroke, float rounding,
                     float thickness = 1.0f) {
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  dl.AddRectFilled(r.Min, r.Max, toolkit::to_imu32(fill), rounding);
  dl.AddRect(r.Min, r.Max, toolkit::to_imu32(stroke), rounding, 0, thickness);
}

}  // namespace

// ---- cells, hover texts and text -----------------------------------------------

BarCell bar_cell(ImVec2 pos, ImVec2 size, std::string_view kind, std::string_view label) {
  // The ID hashes "kind:label", so equal labels of different kinds get different IDs. ItemSize
  // advances ImGui's layout over the cell, and record_widget logs its rect.
  BarCell c;
  std::string name(kind);
  name += ':';
  name += label;
  c.id = ImGui::GetID(name.data(), name.data() + name.size());
  c.rect = ImRect(pos, add(pos, size));
  ImGui::SetCursorScreenPos(pos);
  ImGui::ItemSize(size);
  c.response = toolkit::pointer_response(c.id, c.rect);
  widgets::record_widget(kind, label, c.rect);
  return c;
}

void bar_hover_text(const ThemePalette& pal, const BarCell& cell, std::string_view text) {
  toolkit::show_hover_text(pal, cell.id, cell.response.hovered, text);
}

void bar_text(FontFamily family, float size, ImVec2 pos, Color32 colour, std::string_view text) {
  // Whole pixels: thin strokes of small text (a dash) stay sharp.
  toolkit::add_text(*ImGui::GetWindowDrawList(), family, size,
                    ImVec2(std::round(pos.x), std::round(pos.y)), toolkit::to_imu32(colour), text);
}

ImVec2 bar_text_size(FontFamily family, float size, std::string_view text) {
  return toolkit::measure_text(family, size, text);
}

// ---- row 2 layout -------------------------------------------------------------------

float edit_tools_width(float cell_width) noexcept {
  // Two 2 px margins and two 2 px gaps: with a cell width of w this is 8 + 3w.
  return 2.0f * kGroupMargin + 3.0f * cell_width + 2.0f * kGroupSpacing;
}

float transport_buttons_width() noexcept {
  // Four 2 px gaps between five buttons plus two margins: 4 + 8 + 148 = 160 px.
  float w = 2.0f * kGroupMargin + kGroupSpacing * (kTransportButtonWidths.size() - 1);
  for (const float b : kTransportButtonWidths) {
    w += b;
  }
  return w;
}

float right_cluster_width(float meter_label_width) noexcept {
  // Each term mirrors a step in show_right_cluster: 6 edge, slider, 4, MONO, 5, meter, 4, label, 5
  // + 4, loudness box. Changing one side without the other makes the layout and the drawing
  // disagree.
  const float slider = widgets::value_slider_size(kGainSliderWidth, true).x;
  return 6.0f + slider + 4.0f + kMonoWidth + 5.0f + kMeterWidth + 4.0f + meter_label_width + 5.0f +
         4.0f + kLoudnessBoxWidth;
}

TransportRowLayout transport_row_layout(float left, float right,
                                        const TransportRowWidths& widths) noexcept {
  TransportRowLayout l;
  // The cluster is anchored to the right edge; the left groups must end before it.
  l.cluster_x = right - widths.right_cluster;
  // place writes every position into l and reports whether the time display plus the clearance
  // still ends at or before the cluster.
  const auto place = [&](float cell, float gap) {
    l.tool_cell_width = cell;
    l.tools_x = left + 6.0f;
    l.transport_x = l.tools_x + edit_tools_width(cell) + gap;
    l.time_x = l.transport_x + transport_buttons_width() + gap;
    return l.time_x + widths.time_display + kClusterClearance <= l.cluster_x;
  };
  // Tries normal cells with the wide gap, then with the tight gap. If both overflow it settles on
  // compact cells with the tight gap and keeps that result even if it still overlaps.
  if (!place(kToolCellWidth, kGroupGap) && !place(kToolCellWidth, kGroupGapTight)) {
    place(kToolCellCompactWidth, kGroupGapTight);
  }
  return l;
}

namespace {

// ---- row 1 -----------------------------------------------------------------------

/// An icon button at `pos`; a disabled one is drawn faint and senses nothing.
bool bar_icon_button(const ThemePalette& pal, ImVec2 pos, ImVec2 size, IconKind kind, bool enabled,
                     bool selected, std::optional<Color32> highlight, std::string_view hover) {
  ImGui::SetCursorScreenPos(pos);
  // A disabled button still claims its layout space but gets no ID and no pointer response, so it
  // shows no hover text and always reports false.
  if (!enabled) {
    ImGui::ItemSize(size);
    const ImRect r(pos, add(pos, size));
    toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
    widgets::draw_icon_row_button(painter,
                                  widgets::IconButtonLook{std::nullopt, std::nullopt,
                                                          toolkit::scale_alpha(pal.text_dim, 0.4f)},
                                  kind, r);
    // The record uses the icon kind as a number for its label.
    widgets::record_widget("icon_button", std::to_string(static_cast<int>(kind)), r);
    return false;
  }
  return widgets::icon_row_button(pal, kind, size.x, size.y, selected, highlight, hover).clicked;
}

/// Undo and redo, then the status area; gives the left and right limits of
/// the title.
std::pair<float, float> show_undo_redo(App& app, const ThemePalette& pal, Language lang,
                                       MenuCommand& pending_command, float left, float right,
                                       float top) {
  float x = left + 2.0f;
  const float centre_y = top + 13.0f;
  const ImVec2 size(24.0f, 22.0f);
  const model::Timeline& p = app.doc.project;
  // Undo is enabled only with a non-empty undo stack. A click only stores the command; it runs
  // after the title is drawn.
  if (bar_icon_button(pal, ImVec2(x, centre_y - 11.0f), size, IconKind::Undo, !p.undo_stack.empty(),
                      false, std::nullopt, "Undo (⌘Z)")) {
    pending_command = MenuCommand{kCmdUndo, 0, 0};
  }
  x += size.x + 4.0f;
  // If both were clicked in one frame, redo would overwrite undo, since only one slot exists.
  if (bar_icon_button(pal, ImVec2(x, centre_y - 11.0f), size, IconKind::Redo, !p.redo_stack.empty(),
                      false, std::nullopt, "Redo (⇧⌘Z)")) {
    pending_command = MenuCommand{kCmdRedo, 0, 0};
  }
  // x now sits at the right edge of redo, the title's left limit; the status area's left edge is
  // its right limit.
  x += size.x;
  const float status_left = show_status_area(app, pal, lang, pending_command, right, centre_y);
  return {x, status_left};
}

void draw_title(const App& app, const ThemePalette& pal, float left_limit, float right_limit,
                float row_left, float row_right, float top) {
  const std::string text = title_text(app.doc.project.name, app.doc.project.modified);
  const ImVec2 size = bar_text_size(FontFamily::Proportional, 11.5f, text);
  const auto cx = title_centre_x(left_limit, right_limit, (row_left + row_right) * 0.5f, size.x);
  // title_centre_x gives no value when the title cannot be placed between the limits, and then
  // nothing is drawn.
  if (!cx) {
    return;
  }
  bar_text(FontFamily::Proportional, 11.5f,
           ImVec2(*cx - size.x * 0.5f, top + 13.0f - size.y * 0.5f - 0.5f), pal.text_muted, text);
}

// ---- row 2 -----------------------------------------------------------------------

ImRect show_edit_tools(App& app, const ThemePalette& pal, Language lang, float x, float cy,
                       float cell_width) {
  // Labels show only at the full cell width; compact cells show only icons.
  const bool labels = cell_width >= kToolCellWidth;
  const ImRect frame(ImVec2(x, cy - 14.0f), ImVec2(x + edit_tools_width(cell_width), cy + 14.0f));
  fill_and_stroke(frame, pal.sunken_bg, pal.border, 6.0f);
  widgets::record_widget("edit_tools", "", frame);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  float cx = x + kGroupMargin;
  for (const ToolEntry& t : kTools) {
    const BarCell cell = bar_cell(ImVec2(cx, cy - 12.0f), ImVec2(cell_width, kButtonHeight),
                                  "edit_tool", std::to_string(static_cast<int>(t.tool)));
    const bool current = app.ui.view.edit_tool == t.tool;
    // The current tool gets a surface fill and a strong outline; others only highlight on hover.
    if (current) {
      dl.AddRectFilled(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(pal.surface), 4.0f);
      dl.AddRect(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(pal.border_strong), 4.0f, 0, 1.0f);
    } else if (cell.response.hovered) {
      dl.AddRectFilled(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(pal.hover_bg), 4.0f);
    }
    const Color32 c = current ? pal.text : pal.text_dim;
    const float mid = cell.rect.GetCenter().y;
    toolkit::DrawListPainter painter(dl);
    // A 12 px icon square centred 13 px from the cell's left edge; labels start at 24 px.
    widgets::paint_icon(
        painter, t.icon,
        ImRect(ImVec2(cx + 13.0f - 6.0f, mid - 6.0f), ImVec2(cx + 13.0f + 6.0f, mid + 6.0f)), c);
    if (labels) {
      const std::string_view label = toolkit::tr(lang, *t.label);
      const ImVec2 ls = bar_text_size(FontFamily::Proportional, 11.5f, label);
      bar_text(FontFamily::Proportional, 11.5f, ImVec2(cx + 24.0f, mid - ls.y * 0.5f), c, label);
    }
    bar_hover_text(pal, cell, t.hover);
    // The click sets the tool after this cell is drawn, so the new highlight appears on the next
    // frame.
    if (cell.response.clicked) {
      app.ui.view.edit_tool = t.tool;
    }
    cx += cell_width + kGroupSpacing;
  }
  return frame;
}

void stop_pressed(App& app) {
  finish_recording(app);  // nothing when no recording runs
  // Stops, rewinds to 0, raises the generation and the meter-reset counter,
  // sets the loudness readings to -70 and wakes the mixer; nothing without
  // a stream.
  app.audio.engine.stop_transport();
}

ImRect show_transport_buttons(App& app, const ThemePalette& pal, float x, float cy) {
  engine::AudioEngine& e = app.audio.engine;
  const bool stream = output_stream_open(e);
  // The playing flag is read here only to pick the icon and highlight; without a stream it counts
  // as not playing.
  const bool playing = stream && e.shared()->playing.load(std::memory_order_relaxed);
  const bool recording = e.recording.has_value();
  struct Button {
    IconKind icon;
    float width;
    std::string_view hover;
    bool selected;
    std::optional<Color32> highlight;
  };
  // The order must match kTransportButtonWidths and the switch cases below: rewind, play/pause,
  // stop, record, loop.
  const std::array<Button, 5> buttons{{
      {IconKind::RewindToStart, kTransportButtonWidths[0], "Rewind to Start (Home)", false,
       std::nullopt},
      {playing ? IconKind::Pause : IconKind::Play, kTransportButtonWidths[1],
       "Play / Pause (Space)", playing, pal.success},
      {IconKind::Stop, kTransportButtonWidths[2], "Stop & Return to 00:00.000", false,
       std::nullopt},
      {IconKind::Record, kTransportButtonWidths[3], "Record Microphone (R)", recording, pal.danger},
      {IconKind::Loop, kTransportButtonWidths[4], "Toggle Loop (L)", app.doc.project.loop_enabled,
       pal.accent},
  }};
  const ImRect frame(ImVec2(x, cy - 14.0f), ImVec2(x + transport_buttons_width(), cy + 14.0f));
  fill_and_stroke(frame, pal.sunken_bg, pal.border, 6.0f);
  widgets::record_widget("transport_buttons", "", frame);
  float bx = x + kGroupMargin;
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const Button& b = buttons[i];
    // PushID by index separates the five buttons, which share one icon_row_button call site.
    ImGui::PushID(static_cast<int>(i));
    if (bar_icon_button(pal, ImVec2(bx, cy - 12.0f), ImVec2(b.width, kButtonHeight), b.icon, true,
                        b.selected, b.highlight, b.hover)) {
      clicked = i;
    }
    ImGui::PopID();
    bx += b.width + kGroupSpacing;
  }
  // Clicks are handled after all five buttons are drawn; no click maps to buttons.size() and falls
  // to default.
  switch (clicked.value_or(buttons.size())) {
    case 0:
      e.seek(0);  // nothing without a stream; playback goes on from 0
      break;
    case 1:
      // Goes through the key action state, so the button does what the play/pause key does.
      with_key_action_state(app, [](KeyActionState& st) { toggle_playback(st); });
      break;
    case 2:
      stop_pressed(app);
      break;
    case 3:
      // Uses the recording state read before drawing, matching the highlight shown this frame.
      if (recording) {
        finish_recording(app);
      } else {
        // Starting goes through the shortcut host, the same path the record key takes.
        with_key_action_state(app, [](KeyActionState& st) { st.host.start_recording(); });
      }
      break;
    case 4:
      model::toggle_loop(app.doc.project);
      break;
    default:
      break;
  }
  return frame;
}

/// The time display's texts and their extents, measured before the row is
/// laid out.
struct TimeDisplay {
  // The texts are measured before layout because transport_row_layout needs width().
  std::string time, rate, length;
  ImVec2 time_size, rate_size, length_size;
  bool recording = false;

  float width() const {
    // For example, a time 120 px wide with rate 60 and length 70 gives 10 + 120 + 8 + 70 + 10 =
    // 218 px.
    return 10.0f + time_size.x + 8.0f + std::max(rate_size.x, length_size.x) + 10.0f;
  }
};

TimeDisplay measure_time_display(const App& app) {
  const engine::AudioEngine& e = app.audio.engine;
  const model::Timeline& p = app.doc.project;
  TimeDisplay d;
  d.recording = e.recording.has_value();
  d.time = transport_time_text(transport_position(e), p.sample_rate);
  d.rate = project_rate_text(p.sample_rate, p.tracks.size());
  d.length = project_length_text(p);
  d.time_size = bar_text_size(FontFamily::Monospace, 15.5f, d.time);
  d.rate_size = bar_text_size(FontFamily::Monospace, 9.0f, d.rate);
  d.length_size = bar_text_size(FontFamily::Monospace, 9.0f, d.length);
  return d;
}

ImRect show_session_readout(const TimeDisplay& d, const ThemePalette& pal, float x, float cy) {
  // The frame fits the taller of the large time or the two stacked small lines, plus 6 px.
  const float content_h = std::max(d.time_size.y, d.rate_size.y + d.length_size.y);
  const float h = content_h + 6.0f;
  const ImRect frame(ImVec2(x, cy - h * 0.5f), ImVec2(x + d.width(), cy + h * 0.5f));
  fill_and_stroke(frame, pal.surface, pal.border, 6.0f);
  bar_text(FontFamily::Monospace, 15.5f, ImVec2(x + 10.0f, cy - d.time_size.y * 0.5f),
           d.recording ? pal.danger : pal.text, d.time);
  const float col_x = x + 10.0f + d.time_size.x + 8.0f;
  // Rate and length are stacked and centred on cy as a pair.
  const float col_y = cy - (d.rate_size.y + d.length_size.y) * 0.5f;
  bar_text(FontFamily::Monospace, 9.0f, ImVec2(col_x, col_y), pal.text_muted, d.rate);
  bar_text(FontFamily::Monospace, 9.0f, ImVec2(col_x, col_y + d.rate_size.y), pal.text_dim,
           d.length);
  widgets::record_widget("time_display", "", frame);
  return frame;
}

// ---- row 2, right-hand cluster ------------------------------------------------------

void show_mono_switch(App& app, const ThemePalette& pal, ImVec2 pos) {
  const BarCell cell = bar_cell(pos, ImVec2(kMonoWidth, 22.0f), "mono", "");
  const bool on = app.doc.project.master_fx.mono_monitor;
  // When on, the fill is the accent colour; when off, hover decides between the hover and surface
  // fills.
  const Color32 fill = on ? pal.accent : cell.response.hovered ? pal.hover_bg : pal.surface;
  fill_and_stroke(cell.rect, fill, on ? pal.accent : pal.border, 4.0f);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  widgets::draw_centred_text(painter, FontFamily::Monospace, 8.5f, cell.rect.GetCenter(),
                             on ? widgets::kWhite : pal.text_dim, "MONO");
  bar_hover_text(pal, cell,
                 "Mono compatibility check (sums monitor output to Mono only; never affects "
                 "exported files)");
  if (cell.response.clicked) {
    // mark_edited flags the project as modified, although only monitoring changes.
    app.doc.project.master_fx.mono_monitor = !on;
    app.doc.project.mark_edited();
  }
}

void show_level_meter(const App& app, const ThemePalette& pal, ImVec2 pos) {
  const ImRect r(pos, add(pos, ImVec2(kMeterWidth, kMeterHeight)));
  ImGui::SetCursorScreenPos(pos);
  ImGui::ItemSize(r.GetSize());
  fill_and_stroke(r, pal.sunken_bg, pal.border, 5.0f);
  const LevelReadings lv = level_readings(app.audio.engine);
  // Segments are drawn inside a 5 px horizontal and 4 px vertical inset.
  const ImRect inner(ImVec2(r.Min.x + 5.0f, r.Min.y + 4.0f),
                     ImVec2(r.Max.x - 5.0f, r.Max.y - 4.0f));
  const float bar_h = meter_bar_height(r.GetHeight());
  const float seg_w = meter_segment_width(r.GetWidth());
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // Each channel pairs an RMS fraction with a peak fraction, and these two decide every segment's
  // colour.
  const std::array<std::pair<float, float>, 2> channels{
      {{level_fraction(lv.rms_left), level_fraction(lv.peak_left)},
       {level_fraction(lv.rms_right), level_fraction(lv.peak_right)}}};
  for (std::size_t ch = 0; ch < channels.size(); ++ch) {
    // Left bar on top, right bar below it, 3 px apart.
    const float y = inner.Min.y + static_cast<float>(ch) * (bar_h + 3.0f);
    for (std::size_t i = 0; i < kMeterSegments; ++i) {
      // Segments step by their width plus 1.5 px.
      const float sx = inner.Min.x + static_cast<float>(i) * (seg_w + 1.5f);
      const Color32 c = meter_segment_colour(pal, i, channels[ch].first, channels[ch].second);
      dl.AddRectFilled(ImVec2(sx, y), ImVec2(sx + seg_w, y + bar_h), toolkit::to_imu32(c), 1.0f);
    }
  }
  widgets::record_widget("level_meter", "", r);
}

ImRect show_loudness_box(App& app, const ThemePalette& pal, ImVec2 pos) {
  const BarCell cell = bar_cell(pos, ImVec2(kLoudnessBoxWidth, 24.0f), "loudness_box", "");
  const LoudnessReadings lr = loudness_readings(app.audio.engine);
  const ImRect& r = cell.rect;
  // The outline colour follows the true peak reading.
  fill_and_stroke(r, cell.response.hovered ? pal.hover_bg : pal.surface,
                  loudness_outline_colour(pal, lr.true_peak), 5.0f);
  auto left_text = [&](float size, float centre_y, Color32 c, const std::string& t) {
    const ImVec2 s = bar_text_size(FontFamily::Monospace, size, t);
    bar_text(FontFamily::Monospace, size, ImVec2(r.Min.x + 6.0f, centre_y - s.y * 0.5f), c, t);
  };
  auto right_text = [&](float size, float centre_y, Color32 c, const std::string& t) {
    const ImVec2 s = bar_text_size(FontFamily::Monospace, size, t);
    bar_text(FontFamily::Monospace, size, ImVec2(r.Max.x - 5.0f - s.x, centre_y - s.y * 0.5f), c,
             t);
  };
  // Top line: short-term loudness left, true peak right; bottom line: integrated loudness and the
  // unit label.
  left_text(8.4f, r.Min.y + 6.5f, short_term_colour(pal, lr.short_term),
            "ST " + loudness_value_text(lr.short_term));
  right_text(8.2f, r.Min.y + 6.5f, true_peak_colour(pal, lr.true_peak),
             "TP " + loudness_value_text(lr.true_peak));
  left_text(8.4f, r.Max.y - 6.0f, pal.text_dim, "I  " + loudness_value_text(lr.integrated));
  right_text(7.2f, r.Max.y - 6.0f, pal.text_muted, "LUFS/TP");
  bar_hover_text(pal, cell,
                 "ITU-R BS.1770-4 Loudness (ST 3s / Integrated) & 4× True Peak (dBTP)\n"
                 "Click: reset meters · Right-click: open Master Bus");
  if (cell.response.clicked) {
    // A left click resets the meters and posts a status line even though the reset does nothing
    // without a stream.
    app.audio.engine.reset_meters();  // nothing without a stream
    set_status(app, "Reset Integrated LUFS & True Peak meters.", kStatusInfo);
  }
  if (cell.response.secondary_clicked) {
    // A right click opens the FX panel on its master tab.
    app.ui.fx_panel_open = true;
    app.ui.fx_panel_master_tab = true;
  }
  return r;
}

std::string_view meter_label(const App& app) {
  // The label reads MIC while recording and OUT otherwise; its width feeds the layout.
  return app.audio.engine.recording.has_value() ? "MIC" : "OUT";
}

void show_right_cluster(App& app, const ThemePalette& pal, float top, float right) {
  const float cy = top + kRow2Height * 0.5f;
  // rx walks leftward from 6 px inside the right edge, mirroring right_cluster_width.
  float rx = right - 6.0f;
  // Gain slider.
  const ImVec2 slider_size = widgets::value_slider_size(kGainSliderWidth, true);
  rx -= slider_size.x;
  ImGui::SetCursorScreenPos(ImVec2(rx, cy - slider_size.y * 0.5f));
  // The slider edits a copy. Only a reported change writes it back and marks the project edited;
  // the range is -36 to +12 dB with 0 as the default.
  float gain = app.doc.project.master_gain_db;
  // For example, 3 dB shows as "+3.0 dB".
  const std::string gain_text = fmt::format("{:+.1f} dB", gain);
  if (widgets::value_slider(pal, gain, -36.0f, 12.0f, 0.0f, pal.text, kGainSliderWidth,
                            gain_text)) {
    app.doc.project.master_gain_db = gain;
    app.doc.project.mark_edited();
  }
  rx -= 4.0f + kMonoWidth;
  show_mono_switch(app, pal, ImVec2(rx, cy - 11.0f));
  rx -= 5.0f + kMeterWidth;
  show_level_meter(app, pal, ImVec2(rx, cy - kMeterHeight * 0.5f));
  const bool recording = app.audio.engine.recording.has_value();
  const std::string_view label = meter_label(app);
  const ImVec2 ls = bar_text_size(FontFamily::Monospace, kMeterLabelSize, label);
  rx -= 4.0f + ls.x;
  bar_text(FontFamily::Monospace, kMeterLabelSize, ImVec2(rx, cy - ls.y * 0.5f),
           recording ? pal.danger : pal.text_muted, label);
  widgets::record_widget("meter_label", "",
                         ImRect(ImVec2(rx, cy - ls.y * 0.5f), ImVec2(rx + ls.x, cy + ls.y * 0.5f)));
  // A 5 + 4 px gap separates the label from the loudness box.
  rx -= 5.0f + 4.0f + kLoudnessBoxWidth;
  const ImRect box = show_loudness_box(app, pal, ImVec2(rx, cy - 12.0f));
  // Tour target 5 spans from the loudness box to the right margin, over the full row height.
  app.overlay.tour_targets[5] =
      ScreenRect{box.Min.x, top + 2.0f, (right - 6.0f) - box.Min.x, 28.0f};
}

void show_transport_controls(App& app, const ThemePalette& pal, Language lang, float left,
                             float top, float right) {
  const float cy = top + kRow2Height * 0.5f;
  const TimeDisplay display = measure_time_display(app);
  // The label is measured here too, since right_cluster_width needs its width before the row is
  // laid out.
  const float label_w = bar_text_size(FontFamily::Monospace, kMeterLabelSize, meter_label(app)).x;
  const TransportRowLayout layout = transport_row_layout(
      left, right, TransportRowWidths{display.width(), right_cluster_width(label_w)});
  const ImRect tools = show_edit_tools(app, pal, lang, layout.tools_x, cy, layout.tool_cell_width);
  // Tour target 0 is the edit tool group; target 1, below, is the transport buttons and time
  // display together.
  app.overlay.tour_targets[0] = screen_rect(tools);
  const ImRect transport = show_transport_buttons(app, pal, layout.transport_x, cy);
  const ImRect shown = show_session_readout(display, pal, layout.time_x, cy);
  // ImRect::Add grows the rect to cover both.
  ImRect both = transport;
  both.Add(shown);
  app.overlay.tour_targets[1] = screen_rect(both);
  show_right_cluster(app, pal, top, right);
}

}  // namespace

// ---- the bar -----------------------------------------------------------------------------

void show_transport_bar(App& app, const PanelFrame& frame, platform::WindowControl* window) {
  const ThemePalette& pal = frame.palette;
  const Language lang = frame.language;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float left = origin.x;
  // The right edge is the window's content region edge in screen coordinates.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  float y = origin.y;

  // Menu bar over a copy of the published menu (none before the first
  // build); a clicked window entry leaves its action in the slot.
  std::uint8_t pending_window_action = kWindowActionNone;
  // The menu is copied each frame; while it is empty, no button is drawn and y stays at the
  // origin.
  if (const std::vector<MenuEntry> menu = copy_app_menu(); !menu.empty()) {
    y = show_app_menu_button(menu, pal.text, pending_window_action);
  }
  // window may be null, and then window actions and the full-screen key are ignored.
  if (window != nullptr && pending_window_action != kWindowActionNone) {
    carry_out_window_action(*window, pending_window_action);
  }
  if (window != nullptr && frame.input != nullptr && full_screen_key_pressed(*frame.input)) {
    window->set_fullscreen(!window->fullscreen());
  }

  // Row 1: undo/redo, status area, title; the command of a click runs after
  // the title.
  y += 3.0f;
  // One slot takes the single command that row 1 can produce per frame.
  MenuCommand pending_command{kNoCommand, 0, 0};
  const auto [left_limit, right_limit] =
      show_undo_redo(app, pal, lang, pending_command, left, right, y);
  draw_title(app, pal, left_limit, right_limit, left, right, y);
  // The command runs after the title is drawn, and only when a menu-command hook is set.
  if (pending_command.code != kNoCommand && app.hooks.run_menu_command) {
    app.hooks.run_menu_command(app, pending_command);
  }
  y += kRow1Height;

  // Separator.
  y += 4.0f;
  // The separator reaches 6 px past both edges of the content area.
  ImGui::GetWindowDrawList()->AddLine(ImVec2(left - 6.0f, y + 0.5f), ImVec2(right + 6.0f, y + 0.5f),
                                      toolkit::to_imu32(pal.border), 1.0f);
  y += 1.0f + 5.0f;

  // Row 2: a background drag area (moves nothing on this platform), then the
  // controls.
  const ImRect row2(ImVec2(left, y), ImVec2(right, y + kRow2Height));
  // Registers the whole row as an item under that ID before the controls are drawn over it;
  // nothing here reads its response.
  ImGui::ItemAdd(row2, ImGui::GetID("macos_transport_bg_drag"));
  show_transport_controls(app, pal, lang, left, y, right);
  // The controls set the cursor freely, so it is reset to the row top and advanced once by the row
  // height.
  ImGui::SetCursorScreenPos(ImVec2(left, y));
  ImGui::ItemSize(ImVec2(1.0f, kRow2Height));
}

std::vector<toolkit::LocalText> transport_bar_texts() {
  return {kToolSelect, kToolMove, kToolRazor};
}

void install_transport_and_toolbar(ShellHooks& hooks, platform::WindowControl* window) {
  // The raw window pointer is captured by value and must stay valid while the hook can run.
  hooks.show_transport_bar = [window](App& app, const PanelFrame& frame) {
    show_transport_bar(app, frame, window);
  };
  hooks.show_bottom_toolbar = [](App& app, const PanelFrame& frame) {
    show_bottom_toolbar(app, frame);
  };
}

}  // namespace vorlane::ui::shell
