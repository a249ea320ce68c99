#pragma once
// The ruler strip over the lanes: time scale, loop band, marker flags,
// playhead and snap guides; seeking and scrubbing by click and drag, marker
// drags (one undo step each) and the marker editor request.
//
// The input step (`ruler_input`) and the drawing (`draw_ruler_strip`) are
// plain functions over the project, the view and the pointer's facts, so
// tests run them without a GUI; `draw_ruler` (timeline_parts.hpp) runs both
// in the current ImGui window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/timeline.hpp"
#include "ui/platform/cursors.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

/// Label of a ruler tick (also the footer's visible-range readout): "0s"
/// below 0; "2s", "2.5s", "2.25s" below a minute; then "m:ss" or "m:ss.s",
/// rounded to the digits shown before minutes and seconds are split.
std::string format_ruler_label(double seconds);

/// Width of a marker's flag: 5.8 points per character of the name plus 10,
/// within [24, 92]. Characters are code points, so no text is laid out.
float marker_flag_width(std::string_view name) noexcept;

/// The marker whose flag is under (x, y) in a ruler whose top is `ruler_top`:
/// the flag row widened by 2.5 points on every side; of overlapping flags the
/// later in the list (drawn on top) wins.
std::optional<std::uint64_t> hit_test_marker(std::span<const model::Marker> markers,
                                             std::uint32_t rate, double scroll_s, double px_per_s,
                                             float lane_left, float ruler_top, float x, float y);

/// The frames the loop band covers while looping is on: the selection range
/// when present, else the saved loop range, else 0 to the project end; none
/// while looping is off or without tracks.
std::optional<model::LoopRange> ruler_loop_band(const model::Timeline& project);

/// The strip: lane left .. right, top .. bottom (top + 34).
struct RulerGeometry {
  float lane_left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

struct RulerInputResult {
  std::optional<platform::CursorIcon> cursor;  ///< the cursor the ruler asks for
  bool scrolled = false;                       ///< an edge auto-scroll moved the view
};

/// One frame of the ruler's pointer input: marker drags, the marker editor
/// request (double or secondary click on a flag), seeking and scrubbing.
/// `dt` is the frame time for the edge auto-scroll.
RulerInputResult ruler_input(model::Timeline& project, TimelineViewState& view,
                             const RulerGeometry& geometry, std::uint64_t playhead,
                             const toolkit::PointerResponse& pointer, double dt,
                             TimelineAction& action);

/// Paints the strip, clipped to it: background, loop band, ticks and labels,
/// marker flags, playhead, snap guides.
void draw_ruler_strip(toolkit::Painter& painter, const model::Timeline& project,
                      const TimelineViewState& view, const toolkit::ThemePalette& palette,
                      const RulerGeometry& geometry, std::uint64_t playhead);

}  // namespace vorlane::ui::timeline
