/*
 * Turns zoom and scroll requests into new values of the view's px_per_s and scroll_s, by
 * arithmetic over the view state alone except in the wrapper that reads the GUI's frame time. Each
 * function that sets scroll_s floors it at 0. Zoom factors pass through the shared clamp to
 * [kMinPxPerS, kMaxPxPerS], except the fit zoom, whose upper bound is 4000. Each function that
 * reads the zoom raises it to at least kMinPxPerS before dividing by it. apply_wheel tries its
 * cases in a fixed order and hands zooms to zoom_about.
 */
#include "ui/timeline/view_navigation.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/timeline/timeline_coords.hpp"

namespace vorlane::ui::timeline {

namespace {

double clamp_zoom(double p) noexcept {
  return std::clamp(p, kMinPxPerS, kMaxPxPerS);
}

}  // namespace

// Lanes narrower than 300 points count as 300, and projects shorter than 2 s count as 2 s, so a
// tiny lane or an empty project still gets a finite zoom. Example: a 1000-point lane and a 10 s
// project give 0.85 * 1000 / 10 = 85 px/s.
void zoom_to_fit_duration(TimelineViewState& view, double duration_s) noexcept {
  const double w = std::max(static_cast<double>(view.lane_width), 300.0);
  view.scroll_s = 0.0;
  view.px_per_s = std::clamp(0.85 * w / std::max(duration_s, 2.0), kMinPxPerS, 4000.0);
}

// Example: frames 48000..96000 at 48000 Hz are 1..2 s; in a 1000-point lane px_per_s = 840 / 1 =
// 840 (within the clamp), and scroll_s = 1 - 80 / 840 ≈ 0.905 s. The 0.05 s floor keeps an empty
// or reversed selection from giving a zero or negative width.
void zoom_to_selection(TimelineViewState& view, std::uint64_t start_frame, std::uint64_t end_frame,
                       std::uint32_t rate) noexcept {
  const double r = rate_or_one(rate);
  const double a = static_cast<double>(start_frame) / r;
  const double b = static_cast<double>(end_frame) / r;
  const double w = std::max(static_cast<double>(view.lane_width), 300.0);
  view.px_per_s = clamp_zoom(0.84 * w / std::max(b - a, 0.05));
  view.scroll_s = std::max(0.0, a - 0.08 * w / view.px_per_s);
}

// The time under the pointer is scroll_s + dx / p before and scroll_s' + dx / p2 after; setting
// them equal gives the new scroll. Example: p = 100, factor 2, dx = 200: scroll grows by 2 - 1 = 1
// s. Near the start the floor at 0 can move the anchored time.
void zoom_about(TimelineViewState& view, double factor, double pointer_dx) noexcept {
  const double p = std::max(view.px_per_s, kMinPxPerS);
  const double p2 = clamp_zoom(p * factor);
  view.px_per_s = p2;
  view.scroll_s = std::max(0.0, view.scroll_s + pointer_dx / p - pointer_dx / p2);
}

WheelEffect apply_wheel(TimelineViewState& view, const WheelInput& in) noexcept {
  const double p = std::max(view.px_per_s, kMinPxPerS);
  const double s = view.scroll_s;
  if (std::fabs(in.zoom_factor - 1.0f) > 0.001f) {
    zoom_about(view, in.zoom_factor, in.pointer_dx);
    return WheelEffect::Zoomed;
  }
  // Ctrl+wheel zooms by 0.004 per point of dy, held to 0.7..1.4 per frame; for example dy = 50
  // gives 1.2.
  if (std::fabs(in.dy) > 0.1f && in.ctrl) {
    zoom_about(view, std::clamp(1.0 + 0.004 * in.dy, 0.7, 1.4), in.pointer_dx);
    return WheelEffect::Zoomed;
  }
  if (std::fabs(in.dx) > 0.1f) {
    // A delta in points becomes seconds through p; a negative dx raises scroll_s.
    view.scroll_s = std::max(0.0, s - in.dx / p);
    return WheelEffect::Scrolled;
  }
  if (std::fabs(in.dy) > 0.1f && in.shift) {
    view.scroll_s = std::max(0.0, s - in.dy / p);
    return WheelEffect::Scrolled;
  }
  if (in.middle_down && std::fabs(in.pointer_move_x) > 0.01f) {
    view.scroll_s = std::max(0.0, s - in.pointer_move_x / p);
    return WheelEffect::Panned;
  }
  return WheelEffect::None;
}

bool follow_playhead_jump(TimelineViewState& view, std::uint64_t playhead, std::uint32_t rate,
                          float lane_left, float right) noexcept {
  const double p = std::max(view.px_per_s, kMinPxPerS);
  const double t = static_cast<double>(playhead) / rate_or_one(rate);
  const double x = (t - view.scroll_s) * p + lane_left;
  if (x > static_cast<double>(right) - 40.0 || x < lane_left) {
    view.scroll_s = std::max(0.0, t - 0.15 * view.lane_width / p);
    return true;
  }
  return false;
}

// dt is held to 1..50 ms so that one long frame cannot jump the view. The margin m is 12 % of the
// span, held to 24..46 points. The speed is 150 pt/s plus 10.5 per point of depth past the margin,
// capped at 1800 pt/s and turned into seconds through p. Example: a 300-point span gives m = 36;
// 10 points deep at dt 0.016 and p = 100 gives (150 + 105) * 0.016 / 100 = 0.0408 s. The left case
// runs only while scroll_s > 0 and never scrolls back past 0.
bool autoscroll_step(TimelineViewState& view, float left, float right, float x,
                     double dt) noexcept {
  dt = std::clamp(dt, 0.001, 0.05);
  const double p = std::max(view.px_per_s, kMinPxPerS);
  const double m = std::clamp(0.12 * std::max(static_cast<double>(right) - left, 1.0), 24.0, 46.0);
  double delta = 0.0;
  if (x > right - m) {
    const double depth = std::max(x - (right - m), 0.0);
    delta = std::min(150.0 + 10.5 * depth, 1800.0) * dt / p;
  } else if (x < left + m && view.scroll_s > 0.0) {
    const double depth = std::max(left + m - x, 0.0);
    delta = -std::min(std::min(150.0 + 10.5 * depth, 1800.0) * dt / p, view.scroll_s);
  }
  if (delta == 0.0) {
    return false;
  }
  view.scroll_s = std::max(0.0, view.scroll_s + delta);
  return true;
}

bool autoscroll_at_edges(TimelineViewState& view, float left, float right, float x) {
  // The scroll goes on only while frames keep coming: a caller that gets
  // true asks the frame loop for the next frame soon.
  return autoscroll_step(view, left, right, x, ImGui::GetIO().DeltaTime);
}

}  // namespace vorlane::ui::timeline
