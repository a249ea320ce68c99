#pragma once
// Zoom and horizontal scroll of the timeline view: zoom to fit, zoom to a
// selection, zoom about the pointer, the wheel and gesture cases, the
// follow-playhead jump and the edge auto-scroll of drags.
//
// All of it is plain arithmetic over the view state, so the menu, the
// keyboard and the panel share one rule each and tests need no GUI.

#include <cstdint>

#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::timeline {

/// Zoom to fit of a project of `duration_s` seconds: scroll to 0 and fit it
/// into 85 % of the lane (at least 300 points), at most 4000 px/s.
void zoom_to_fit_duration(TimelineViewState& view, double duration_s) noexcept;

/// Shows the frames [start, end) in 84 % of the lane, 8 % of it left of the
/// start; `rate` 0 counts as 1.
void zoom_to_selection(TimelineViewState& view, std::uint64_t start_frame, std::uint64_t end_frame,
                       std::uint32_t rate) noexcept;

/// Multiplies the zoom by `factor` (clamped to the zoom range), keeping the
/// time `pointer_dx` points right of the lane's left edge in place.
void zoom_about(TimelineViewState& view, double factor, double pointer_dx) noexcept;

/// One frame of wheel, gesture and middle-drag input over the lane area.
struct WheelInput {
  float zoom_factor = 1.0f;  ///< the toolkit's pinch or Ctrl+wheel factor
  float dx = 0.0f;           ///< horizontal smooth-scroll delta, in points
  float dy = 0.0f;           ///< vertical smooth-scroll delta, in points
  bool ctrl = false;         ///< the command modifier
  bool shift = false;
  bool middle_down = false;
  float pointer_move_x = 0.0f;  ///< horizontal pointer movement this frame
  float pointer_dx = 0.0f;      ///< pointer x minus lane left
};

enum class WheelEffect : std::uint8_t { None, Zoomed, Scrolled, Panned };

/// Applies the first matching case: gesture zoom, Ctrl+wheel zoom,
/// horizontal scroll, Shift+wheel scroll, middle-button pan. `Panned` asks
/// for the grabbing hand.
WheelEffect apply_wheel(TimelineViewState& view, const WheelInput& in) noexcept;

/// Keeps the playhead in view while playing or recording: when its x is
/// within 40 points of `right` or left of the lane, the view jumps so that it
/// sits 15 % of the lane width from the left edge. True when it jumped.
/// The caller checks that following applies (no drag, following on, moving).
bool follow_playhead_jump(TimelineViewState& view, std::uint64_t playhead, std::uint32_t rate,
                          float lane_left, float right) noexcept;

/// Edge auto-scroll of a drag over [left, right] with the pointer at `x`,
/// for a frame step `dt` seconds. True when it scrolled (the caller then
/// asks for another frame).
bool autoscroll_step(TimelineViewState& view, float left, float right, float x, double dt) noexcept;

/// `autoscroll_step` with the GUI's frame time step. When it scrolled the
/// caller asks for the next frame soon, so the scroll goes on while the
/// pointer rests.
bool autoscroll_at_edges(TimelineViewState& view, float left, float right, float x);

}  // namespace vorlane::ui::timeline
