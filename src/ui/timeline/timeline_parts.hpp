#pragma once
// The timeline's parts that are drawn inside the panel's frame by their own
// code: ruler strip, track header controls, clip handles and drags, volume
// envelope and footer. The panel and the lanes call them at fixed points of
// the frame.

#include <cstdint>
#include <optional>
#include <span>

#include "model/timeline.hpp"
#include "ui/timeline/row_requests.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

/// The rectangle of a lane: lane left .. row right, row top .. row bottom.
struct LaneRect {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

/// Ruler strip over the lanes (x0 + header .. x1, y0 .. y0 + ruler height):
/// draws it and takes its clicks; may set the action (seek, edit marker).
void draw_ruler(toolkit::Painter& painter, model::Timeline& project, TimelineViewState& view,
                const toolkit::ThemePalette& palette, float left, float top, float right,
                float bottom, std::uint64_t playhead, TimelineAction& action);

/// The three rows of the header of track `index`, inside the header's child
/// area. Each gesture that edits the track (a click of M or S, a gain or pan
/// drag, one editing of the name from focus to blur) pushes one undo
/// snapshot of `project` before its first change.
void show_track_row_menu(model::Timeline& project, std::size_t index,
                         const toolkit::ThemePalette& palette, toolkit::Language language,
                         TimelineViewState& view, RowRequests& requests);
void show_track_header(model::Timeline& project, std::size_t index,
                       const toolkit::ThemePalette& palette, toolkit::Language language,
                       TimelineViewState& view, RowRequests& requests, TimelineAction& action);
void show_track_gain_pan(model::Timeline& project, std::size_t index,
                         const toolkit::ThemePalette& palette, TimelineViewState& view,
                         RowRequests& requests);

/// The snap guides of a running clip drag in every lane; in a lane whose
/// envelope is not being edited also the fade handle dots and the hover and drag
/// decorations of the clips, the playhead grip and the readouts.
void draw_clip_decorations(toolkit::Painter& painter, const model::Track& track,
                           const TimelineViewState& view, const toolkit::ThemePalette& palette,
                           const LaneRect& lane, std::uint32_t rate,
                           const toolkit::PointerResponse& response, std::uint64_t playhead,
                           bool recording, bool envelope_editing,
                           std::span<const std::uint64_t> clip_reach = {},
                           std::optional<std::span<const std::size_t>> drawn_clips = std::nullopt);

/// Clicks and drags in a clip lane: selection, clip moves, trims, fades,
/// time selection, playhead grab, Razor.
void handle_lane_input(model::Timeline& project, std::size_t track_index, TimelineViewState& view,
                       const LaneRect& lane, std::uint32_t rate, std::uint64_t playhead,
                       const toolkit::PointerResponse& response, RowRequests& requests,
                       TimelineAction& action, toolkit::Language language);

/// The volume envelope of a track, drawn over its lane.
void draw_volume_envelope(toolkit::Painter& painter, const model::Track& track,
                          const TimelineViewState& view, const toolkit::ThemePalette& palette,
                          const LaneRect& lane, std::uint32_t rate);

/// Clicks and drags on the envelope of a lane whose envelope is shown.
void handle_envelope_input(model::Timeline& project, std::size_t track_index,
                           TimelineViewState& view, const LaneRect& lane, std::uint32_t rate,
                           const toolkit::PointerResponse& response, RowRequests& requests);

/// Footer strip over the whole panel width (panel left .. right): visible
/// range and zoom readouts and the overview scroll bar.
void draw_timeline_footer(toolkit::Painter& painter, const model::Timeline& project,
                          TimelineViewState& view, const toolkit::ThemePalette& palette,
                          toolkit::Language language, float left, float top, float right,
                          float bottom, std::uint64_t playhead);

}  // namespace vorlane::ui::timeline
