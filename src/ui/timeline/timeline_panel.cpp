#include "ui/timeline/timeline_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/navigation.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/timeline/view_navigation.hpp"
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/hover_text.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::timeline {

using toolkit::Color32;

namespace {

constexpr float kCornerButtonW = 22.0f;
constexpr float kCornerButtonH = 20.0f;

// A 22 x 20 corner button with a drawn glyph and a hover text.
bool corner_button(toolkit::Painter& painter, const toolkit::ThemePalette& pal, const char* id,
                   ImVec2 pos, widgets::IconKind icon, bool selected, Color32 selected_colour,
                   std::string_view hover) {
  const ImRect rect(pos, {pos.x + kCornerButtonW, pos.y + kCornerButtonH});
  const ImGuiID item_id = ImGui::GetID(id);
  const toolkit::PointerResponse r = toolkit::pointer_response(item_id, rect);
  toolkit::record_widget_rect(id, rect);
  widgets::draw_icon_row_button(
      painter, widgets::icon_button_look(pal, selected, selected_colour, r.hovered), icon, rect);
  if (r.hovered) {
    toolkit::show_hover_text(pal, item_id, true, widgets::platform_shortcut_text(hover));
  }
  return r.clicked;
}

std::string tracks_label(toolkit::Language language, std::size_t count) {
  std::string text(tr(language, kTracksLabel));
  const auto brace = text.find("{}");
  if (brace != std::string::npos) {
    text.replace(brace, 2, std::to_string(count));
  }
  return text;
}

void draw_corner_box(toolkit::Painter& painter, const toolkit::ThemePalette& pal,
                     toolkit::Language language, model::Timeline& project, TimelineViewState& view,
                     TimelineAction& action, float x0, float y0, float x1) {
  const float right = x0 + kHeaderWidth;
  const float bottom = y0 + kRulerHeight;
  painter.rect_filled({x0, y0}, {right, bottom}, pal.panel_bg, 0.0f);
  painter.line({right, y0}, {right, bottom}, pal.border, 1.0f);
  painter.line({x0, bottom}, {x1, bottom}, pal.border, 1.0f);

  const float mid = (y0 + bottom) * 0.5f;
  const std::string label = tracks_label(language, project.tracks.size());
  const ImVec2 extent = painter.text_size(toolkit::FontFamily::Proportional, 10.0f, label);
  painter.text(toolkit::FontFamily::Proportional, 10.0f, {x0 + 10.0f, mid - extent.y * 0.5f},
               pal.text_muted, label);

  // Right-aligned from the right edge leftwards.
  const float by = mid - kCornerButtonH * 0.5f;
  float bx = right - 10.0f - kCornerButtonW;
  if (corner_button(painter, pal, "add_track_corner", {bx, by}, widgets::IconKind::Plus, false,
                    pal.success, tr(language, kAddTrackHover))) {
    action = {TimelineActionCode::AddTrack, 0};
  }
  bx -= kCornerButtonW;
  if (corner_button(painter, pal, "zoom_fit_corner", {bx, by}, widgets::IconKind::ZoomFit, false,
                    pal.success, tr(language, kZoomFitHover))) {
    zoom_to_fit(view, project);
  }
  bx -= kCornerButtonW;
  if (corner_button(painter, pal, "smart_snap_corner", {bx, by}, widgets::IconKind::Magnet,
                    view.smart_snap, pal.success,
                    tr(language, view.smart_snap ? kSnapOnHover : kSnapOffHover))) {
    view.smart_snap = !view.smart_snap;
  }
}

float centred_text(toolkit::Painter& painter, float size, Color32 colour, std::string_view text,
                   float centre_x, float y) {
  const ImVec2 extent = painter.text_size(toolkit::FontFamily::Proportional, size, text);
  painter.text(toolkit::FontFamily::Proportional, size, {centre_x - extent.x * 0.5f, y}, colour,
               text);
  return extent.y;
}

void draw_empty_timeline(toolkit::Painter& painter, const toolkit::ThemePalette& pal,
                         toolkit::Language language, toolkit::KeymapPreset keymap,
                         TimelineAction& action, float x0, float y0, float x1, float y1) {
  const float header_right = x0 + kHeaderWidth;
  const float top = y0 + kRulerHeight;
  painter.rect_filled({x0, top}, {header_right, y1}, pal.panel_bg, 0.0f);
  painter.rect_filled({header_right, top}, {x1, y1}, pal.bg, 0.0f);
  painter.line({header_right, top}, {header_right, y1}, pal.border, 1.0f);

  const float centre = (header_right + x1) * 0.5f;
  float y = top + std::max(0.38f * (y1 - y0 - kRulerHeight), 40.0f);
  y += centred_text(painter, 15.0f, pal.text, tr(language, kDropAudioHere), centre, y) + 4.0f;
  y += centred_text(painter, 11.5f, pal.text_muted, tr(language, kFormatsLine), centre, y) + 16.0f;
  ImGui::SetCursorScreenPos({header_right, y});
  show_empty_timeline_actions(language, pal, action);
  y = ImGui::GetItemRectMax().y + 20.0f;
  centred_text(painter, 10.0f, pal.text_muted, empty_timeline_key_line(keymap), centre, y);
}

/// The panel's window (or one of its children, the rows) is under the
/// pointer. ImGui denies a window its hover while an item is held; a drag of
/// the panel's own (a clip move, a trim, a scrub) still lets the wheel zoom
/// and scroll, a drag held elsewhere (a knob of the side panel) does not.
bool panel_hovered_during_own_drags() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* panel = ImGui::GetCurrentWindow();
  const bool own_drag = g.ActiveId != 0 && g.ActiveIdWindow != nullptr &&
                        ImGui::IsWindowChildOf(g.ActiveIdWindow, panel, false);
  return ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                (own_drag ? ImGuiHoveredFlags_AllowWhenBlockedByActiveItem : 0));
}

}  // namespace

void zoom_to_fit(TimelineViewState& view, const model::Timeline& project) {
  zoom_to_fit_duration(view, model::project_duration_secs(project));
}

void show_empty_timeline_actions(toolkit::Language language, const toolkit::ThemePalette& pal,
                                 TimelineAction& action) {
  // Emphasised: white 12-point label on the palette's text colour.
  const std::string_view open = tr(language, kOpenAudioFile);
  const float size = 12.0f;
  const ImVec2 extent = toolkit::measure_text(toolkit::FontFamily::Proportional, size, open);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  ImGui::Dummy({std::max((ImGui::GetContentRegionAvail().x - 340.0f) * 0.5f, 0.0f), 1.0f});
  ImGui::SameLine(0.0f, 0.0f);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 button{extent.x + 2.0f * pad.x, extent.y + 2.0f * pad.y};
  const ImRect rect(pos, {pos.x + button.x, pos.y + button.y});
  ImGui::ItemSize(button);
  const toolkit::PointerResponse r =
      toolkit::pointer_response(ImGui::GetID("open_audio_file"), rect);
  toolkit::record_widget_rect("open_audio_file", rect);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  painter.rect_filled(rect.Min, rect.Max, pal.text, 5.0f);
  painter.rect(rect.Min, rect.Max, pal.text, 5.0f, 1.0f);
  // The fill is the text colour: near-white in the dark theme, where the
  // white label would vanish.
  painter.text(toolkit::FontFamily::Proportional, size, {pos.x + pad.x, pos.y + pad.y},
               toolkit::label_on(pal, pal.text), open);
  if (r.clicked) {
    action = {TimelineActionCode::ImportAudio, 0};
  }
  ImGui::SameLine();
  const std::string demo(tr(language, kLoadDemo));
  if (ImGui::Button(demo.c_str())) {
    action = {TimelineActionCode::LoadDemo, 0};
  }
  toolkit::record_widget_rect("load_demo", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
  ImGui::SameLine();
  const std::string record(tr(language, kRecordMic));
  if (ImGui::Button(record.c_str())) {
    action = {TimelineActionCode::StartRecording, 0};
  }
  toolkit::record_widget_rect("record_mic", {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
}

TimelineAction show_timeline_panel(const toolkit::ThemePalette& palette, toolkit::Language language,
                                   toolkit::KeymapPreset keymap, model::Timeline& project,
                                   const toolkit::EngineView& engine, TimelineViewState& view,
                                   SpectrogramCache& spectrogram_cache,
                                   const SpectrogramSettings& spectrogram_settings) {
  TimelineAction action;
  RowRequests requests;

  // 1. Guides belong to a running clip drag only. A drag whose track was
  // deleted meanwhile (a shortcut while the button is held) would otherwise
  // stay active with no lane to release it, keeping follow-playhead off.
  if (view.clip_drag.active() && project.find_track(view.clip_drag.track_id) == nullptr) {
    view.clip_drag = ClipDrag{};
  }
  if (!view.clip_drag.active()) {
    view.snap_guides.reset();
  }

  // 2. Geometry.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float x0 = origin.x;
  const float y0 = origin.y;
  const float x1 = origin.x + std::max(avail.x, 1.0f);
  const float y1 = origin.y + std::max(avail.y, 1.0f);
  const float lane_left = x0 + kHeaderWidth;
  view.lane_width = std::max(x1 - x0 - kHeaderWidth, 100.0f);
  const std::uint32_t rate = project.sample_rate;
  const std::uint64_t playhead = engine.playhead;

  ImDrawList& dl = *ImGui::GetWindowDrawList();
  toolkit::DrawListPainter painter(dl);

  // 3. Corner box. 4. Ruler.
  draw_corner_box(painter, palette, language, project, view, action, x0, y0, x1);
  draw_ruler(painter, project, view, palette, lane_left, y0, x1, y0 + kRulerHeight, playhead,
             action);

  if (project.tracks.empty()) {
    // 5. The empty timeline.
    draw_empty_timeline(painter, palette, language, keymap, action, x0, y0, x1, y1);
    ImGui::SetCursorScreenPos({x0, y1});
    return action;
  }

  // 6. Follow the playhead.
  if (view.drags_idle() && view.follow_playhead && (engine.playing || engine.recording)) {
    follow_playhead_jump(view, playhead, rate, lane_left, x1);
  }

  // 7. Wheel and gestures over the ruler, lanes and footer.
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 mouse = io.MousePos;
  const bool over_lanes = panel_hovered_during_own_drags() && mouse.x >= lane_left &&
                          mouse.x < x1 && mouse.y >= y0 && mouse.y < y1;
  // The middle button holds the view while the pointer is over it.
  const bool middle_pan = over_lanes && io.MouseDown[ImGuiMouseButton_Middle];
  if (over_lanes) {
    WheelInput in;
    in.dx = io.MouseWheelH * toolkit::kWheelPointsPerNotch;
    in.dy = io.MouseWheel * toolkit::kWheelPointsPerNotch;
    in.ctrl = io.KeyCtrl || io.KeySuper;
    in.shift = io.KeyShift;
    in.middle_down = io.MouseDown[ImGuiMouseButton_Middle];
    in.pointer_move_x = io.MouseDelta.x;
    in.pointer_dx = mouse.x - lane_left;
    apply_wheel(view, in);
  }

  // 8. Backgrounds between ruler and footer.
  const float footer_top = std::max(y1 - kFooterHeight, y0 + kRulerHeight);
  painter.rect_filled({x0, y0 + kRulerHeight}, {lane_left, footer_top}, palette.panel_bg, 0.0f);
  painter.rect_filled({lane_left, y0 + kRulerHeight}, {x1, footer_top},
                      palette.dark ? Color32{20, 21, 24, 255} : Color32{236, 236, 232, 255}, 0.0f);
  painter.line({lane_left, y0 + kRulerHeight}, {lane_left, footer_top}, palette.border, 1.0f);

  // 9. Track rows in a vertical scroll area; Ctrl and Shift wheel gestures
  // act on time, so the area does not scroll with them.
  const RecordingView* recording = engine.recording ? &*engine.recording : nullptr;
  ImGui::SetCursorScreenPos({x0, y0 + kRulerHeight});
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground;
  if (io.KeyCtrl || io.KeyShift || io.KeySuper) {
    flags |= ImGuiWindowFlags_NoScrollWithMouse;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  const float rows_height = std::max(footer_top - (y0 + kRulerHeight), 1.0f);
  if (ImGui::BeginChild("timeline_rows", {x1 - x0, rows_height}, false, flags)) {
    // Memory the rows reuse from frame to frame; it holds nothing from one
    // frame to the next.
    static thread_local LaneScratch scratch;
    LanesContext ctx{project,
                     view,
                     palette,
                     language,
                     requests,
                     action,
                     rate,
                     playhead,
                     recording,
                     spectrogram_cache,
                     spectrogram_settings,
                     scratch};
    draw_timeline(ctx);
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();

  // 10. Footer.
  if (x1 - x0 > 262.0f && y1 - footer_top >= 6.0f) {
    draw_timeline_footer(painter, project, view, palette, language, x0, footer_top, x1, y1,
                         playhead);
  }

  // 11. The rows' requests leave with the action (set last: a code written
  // above replaces the whole action): the App carries them out once every
  // panel and window of the frame has drawn.
  action.rows = requests;

  // The pan's hand, asked for after the ruler, the rows and the footer so
  // that it wins over the cursor of whatever lies under the pointer; also in
  // a frame in which the pointer rests, else the lane's cursor would show
  // between two movements.
  if (middle_pan) {
    toolkit::set_cursor(toolkit::CursorIcon::Grabbing);
  }
  ImGui::SetCursorScreenPos({x0, y1});
  return action;
}

}  // namespace vorlane::ui::timeline
