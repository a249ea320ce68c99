/*
 * Draws the last row of the track lanes: a header cell with an add-track button and an open-file
 * button, and to its right a drop hint over the lane area. A click on either button sets
 * ctx.action to AddTrack or ImportAudio with argument 0. The row is painted at absolute positions
 * through a painter. The cursor is then put back at the origin, and a dummy of the full width and
 * 36 points is added, so the layout advances by exactly one row.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/timeline/track_lanes.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/pointer.hpp"

namespace vorlane::ui::timeline {

namespace {

constexpr float kFinalRowHeight = 36.0f;
constexpr float kButtonTextSize = 10.8f;
constexpr float kButtonPadX = 8.0f;
constexpr float kButtonHeight = 22.0f;

// A framed button of the final row; true on a primary click.
bool final_row_button(toolkit::Painter& painter, const toolkit::ThemePalette& pal,
                      const char* id_name, std::string_view label) {
  // The button is as wide as the label plus 8 points on each side and 22 points tall; ItemSize
  // advances the layout so the SameLine button that follows is placed after it.
  const ImVec2 extent =
      toolkit::measure_text(toolkit::FontFamily::Proportional, kButtonTextSize, label);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 size{extent.x + 2.0f * kButtonPadX, kButtonHeight};
  const ImRect rect(pos, {pos.x + size.x, pos.y + size.y});
  ImGui::ItemSize(size);
  // The id is hashed on the ImGui ID stack, so the PushID in draw_final_row keeps it apart from
  // same-named ids elsewhere.
  const toolkit::PointerResponse r = toolkit::pointer_response(ImGui::GetID(id_name), rect);
  toolkit::record_widget_rect(id_name, rect);
  painter.rect_filled(rect.Min, rect.Max, r.hovered ? pal.hover_bg : pal.surface, 5.0f);
  painter.rect(rect.Min, rect.Max, pal.border, 5.0f, 1.0f);
  painter.text(toolkit::FontFamily::Proportional, kButtonTextSize,
               {pos.x + kButtonPadX, pos.y + (size.y - extent.y) * 0.5f}, pal.text_dim, label);
  return r.clicked;
}

}  // namespace

void draw_final_row(LanesContext& ctx) {
  const toolkit::ThemePalette& pal = ctx.palette;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float left = origin.x;
  const float right = origin.x + width;
  const float top = origin.y;
  const float bottom = origin.y + kFinalRowHeight;
  const float header_right = left + kHeaderWidth;
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());

  painter.rect_filled({left, top}, {header_right, bottom}, pal.panel_bg, 0.0f);
  painter.rect_filled({header_right, top}, {right, bottom}, pal.bg_alt, 0.0f);
  painter.line({header_right, top}, {header_right, bottom}, pal.border, 1.0f);
  painter.line({left, bottom - 0.5f}, {right, bottom - 0.5f}, pal.border, 1.0f);

  const std::string_view hint = tr(ctx.language, kDropHint);
  const float hint_size = 10.5f;
  const ImVec2 hint_extent =
      toolkit::measure_text(toolkit::FontFamily::Proportional, hint_size, hint);
  // The hint is clipped to the lane area so a long translation cannot spill into the header or
  // past the row.
  painter.push_clip_rect({header_right, top}, {right, bottom});
  painter.text(toolkit::FontFamily::Proportional, hint_size,
               {header_right + 12.0f, (top + bottom - hint_extent.y) * 0.5f}, pal.text_muted, hint);
  painter.pop_clip_rect();

  // The two buttons, side by side in the header column.
  ImGui::PushID("final_row");
  // The buttons are centred vertically: (36 - 22) / 2 = 7 points below the top.
  ImGui::SetCursorScreenPos({left + 10.0f, top + (kFinalRowHeight - kButtonHeight) * 0.5f});
  // The 6-point item spacing is the gap SameLine leaves between the two buttons; it is popped
  // before the row ends.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6.0f, 0.0f});
  // The buttons are clipped to the header column, less 10 points on each side, so a long label is
  // cut off instead of drawn over the lanes.
  painter.push_clip_rect({left + 10.0f, top}, {header_right - 10.0f, bottom});
  if (final_row_button(painter, pal, "add_track", tr(ctx.language, kAddTrackButton))) {
    ctx.action = {TimelineActionCode::AddTrack, 0};
  }
  ImGui::SameLine();
  if (final_row_button(painter, pal, "open_file", tr(ctx.language, kOpenFileButton))) {
    ctx.action = {TimelineActionCode::ImportAudio, 0};
  }
  painter.pop_clip_rect();
  ImGui::PopStyleVar();
  ImGui::PopID();

  // Drawing moved the cursor; putting it back at the origin and adding a dummy makes the row take
  // exactly its width by 36 points in the layout.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, kFinalRowHeight});
}

}  // namespace vorlane::ui::timeline
