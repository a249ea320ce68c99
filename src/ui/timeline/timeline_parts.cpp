// Plain forms of the timeline parts whose full behaviour is built on top of
// the panel separately: each draws its background or its plainest content
// and takes no input yet, so the panel's frame order is already final.

#include <imgui.h>

#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_parts.hpp"

namespace vorlane::ui::timeline {

void draw_ruler(toolkit::Painter& painter, model::Timeline& /*project*/,
                TimelineViewState& /*view*/, const toolkit::ThemePalette& palette, float left,
                float top, float right, float bottom, std::uint64_t /*playhead*/,
                TimelineAction& /*action*/) {
  if (right <= left) {
    return;
  }
  painter.rect_filled({left, top}, {right, bottom}, palette.panel_bg, 0.0f);
  painter.line({left, bottom}, {right, bottom}, palette.border, 1.0f);
}

void show_track_row_menu(model::Track& track, std::size_t /*index*/, std::size_t /*track_count*/,
                         const toolkit::ThemePalette& palette, toolkit::Language /*language*/,
                         RowRequests& /*requests*/) {
  ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imvec4(palette.text));
  ImGui::TextUnformatted(track.name.data(), track.name.data() + track.name.size());
  ImGui::PopStyleColor();
}

void show_track_header(model::Track& /*track*/, const toolkit::ThemePalette& /*palette*/,
                       toolkit::Language /*language*/, TimelineViewState& /*view*/,
                       RowRequests& /*requests*/, TimelineAction& /*action*/) {}

void show_track_gain_pan(model::Track& /*track*/, const toolkit::ThemePalette& /*palette*/,
                         RowRequests& /*requests*/) {}

void draw_clip_decorations(toolkit::Painter& /*painter*/, const model::Track& /*track*/,
                           const TimelineViewState& /*view*/,
                           const toolkit::ThemePalette& /*palette*/, const LaneRect& /*lane*/,
                           std::uint32_t /*rate*/, const toolkit::PointerResponse& /*response*/) {}

void handle_lane_input(model::Timeline& /*project*/, std::size_t /*track_index*/,
                       TimelineViewState& /*view*/, const LaneRect& /*lane*/,
                       std::uint32_t /*rate*/, std::uint64_t /*playhead*/,
                       const toolkit::PointerResponse& /*response*/, RowRequests& /*requests*/,
                       TimelineAction& /*action*/) {}

void draw_volume_envelope(toolkit::Painter& /*painter*/, const model::Track& /*track*/,
                          const TimelineViewState& /*view*/,
                          const toolkit::ThemePalette& /*palette*/, const LaneRect& /*lane*/,
                          std::uint32_t /*rate*/) {}

void handle_envelope_input(model::Timeline& /*project*/, std::size_t /*track_index*/,
                           TimelineViewState& /*view*/, const LaneRect& /*lane*/,
                           std::uint32_t /*rate*/, const toolkit::PointerResponse& /*response*/,
                           RowRequests& /*requests*/) {}

void draw_timeline_footer(toolkit::Painter& painter, const model::Timeline& /*project*/,
                          TimelineViewState& /*view*/, const toolkit::ThemePalette& palette,
                          toolkit::Language /*language*/, float left, float top, float right,
                          float bottom, std::uint64_t /*playhead*/) {
  painter.rect_filled({left, top}, {right, bottom}, palette.panel_bg, 0.0f);
  painter.line({left, top}, {right, top}, palette.border, 1.0f);
  painter.line({left + kHeaderWidth, top}, {left + kHeaderWidth, bottom}, palette.border, 1.0f);
}

}  // namespace vorlane::ui::timeline
