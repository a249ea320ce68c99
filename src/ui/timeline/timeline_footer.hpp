#pragma once
// The footer under the track rows: the visible time range (a click there
// zooms to fit), the zoom readout, and the overview scroll bar whose track
// is a miniature map of the project. Dragging the thumb scrolls; dragging
// one of its ends zooms while the other end stays put.
//
// Layout, readouts and the scroll bar's input step are plain functions over
// the view and a few numbers of the project; `draw_timeline_footer`
// (timeline_parts.hpp) runs them in the current ImGui window.

#include <cstdint>
#include <optional>
#include <string>

#include "model/timeline.hpp"
#include "ui/platform/cursors.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

/// Hover text of the footer's visible-range area.
inline constexpr toolkit::LocalText kFooterRangeHover = {
    "Visible time range · Click to Zoom Fit All (⌘0)",
    "Visible time range · Click to Zoom Fit All (⌘0)",
    "Visible time range · Click to Zoom Fit All (⌘0)",
    "Visible time range · Click to Zoom Fit All (⌘0)",
    "Visible time range · Click to Zoom Fit All (⌘0)"};

/// The footer's rectangle: panel left .. right, footer top .. panel bottom.
struct FooterGeometry {
  float x0 = 0.0f;
  float top = 0.0f;
  float x1 = 0.0f;
  float bottom = 0.0f;
};

/// Where the scroll bar and its thumb lie this frame.
struct ScrollbarLayout {
  ImVec2 bar_min;  ///< the bar's track rectangle
  ImVec2 bar_max;
  float span_left = 0.0f;   ///< L: the usable span's left end
  float span_right = 0.0f;  ///< R
  float span_width = 0.0f;  ///< W = max(R - L, 24)
  double visible_s = 0.0;   ///< seconds the lanes show
  double content_s = 1.0;   ///< seconds the whole bar stands for
  float thumb_left = 0.0f;
  float thumb_right = 0.0f;
  float edge_grab = 4.5f;  ///< distance from a thumb end that grabs the end

  /// The thumb widened by 4 points on each side holds x.
  bool near_thumb(float x) const noexcept {
    return x >= thumb_left - 4.0f && x <= thumb_right + 4.0f;
  }
};

/// Seconds the lane area of `lane_width` points shows at the view's zoom
/// (the width floored at 100 points).
double footer_visible_s(float lane_width, double px_per_s) noexcept;

/// Length the bar stands for: a running drag's recorded length; otherwise
/// 1.25 x the project (at least 10 s) + 15 s, or further when the view
/// reaches past that; never below 1 s.
double scrollbar_content_s(double project_s, double scroll_s, double visible_s,
                           const ScrollbarDrag& drag) noexcept;

ScrollbarLayout scrollbar_layout(const FooterGeometry& footer, const TimelineViewState& view,
                                 double project_s) noexcept;

/// "12 px/s", or "1.5k px/s" from 1000 on.
std::string format_zoom_readout(double px_per_s);

/// "{start} — {end}" of the visible range, in ruler labels.
std::string format_visible_range(double scroll_s, double visible_s);

struct ScrollbarInputResult {
  std::optional<platform::CursorIcon> cursor;
};

/// One frame of the scroll bar's pointer input: double-click fits, press
/// outside the thumb centres the view there, drags scroll or zoom. Writes
/// only `scroll_s`, `px_per_s` and `scrollbar_drag`.
ScrollbarInputResult scrollbar_input(TimelineViewState& view, const ScrollbarLayout& layout,
                                     float lane_width, double project_s,
                                     const toolkit::PointerResponse& pointer);

/// Paints the footer's background, readouts and scroll bar with its map.
void draw_footer_strip(toolkit::Painter& painter, const model::Timeline& project,
                       const TimelineViewState& view, const toolkit::ThemePalette& palette,
                       const FooterGeometry& footer, const ScrollbarLayout& layout,
                       std::uint64_t playhead);

}  // namespace vorlane::ui::timeline
