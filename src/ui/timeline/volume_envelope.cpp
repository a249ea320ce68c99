/*
 * Maps gain to height inside a lane, builds the envelope polyline, hit tests its points, and runs
 * the envelope editor's input and drawing for one track. Each frame, handle_envelope_input calls
 * envelope_input with the GUI frame time. envelope_input edits track.volume_automation and keeps
 * the drag in view.envelope_drag, which draw_volume_envelope then reads to draw the held point
 * with its readout. Every lookup assumes the points are sorted by frame: points_between_x binary
 * searches them, and move_envelope_point restores the order after a drag. An undo snapshot is
 * pushed before a removal, before an addition and at a drag's first movement, and requests.changed
 * is set for each of these edits.
 */
#include "ui/timeline/volume_envelope.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "model/tracks.hpp"
#include "ui/timeline/view_navigation.hpp"
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/time_format.hpp"

namespace vorlane::ui::timeline {

using platform::CursorIcon;
using toolkit::Color32;

namespace {

// The gain range spans kMaxGain - kMinGain = 72 dB, the divisor used by envelope_y and
// envelope_gain_at.
constexpr float kMaxGain = 12.0f;
constexpr float kMinGain = -60.0f;
constexpr float kDeadZone = 0.7f;     // dB around 0 that snap to 0
constexpr float kPointReach = 10.0f;  // points from a point that grab it
constexpr float kBoxW = 114.0f;
constexpr float kBoxH = 16.0f;
constexpr float kDiscReach = 12.0f;   // points beyond the lane whose discs show
constexpr float kDiscSpacing = 3.0f;  // points between two discs, at least

// A position at or below -1e30 in either coordinate counts as unknown, and the input steps then do
// no hit test or edit with it.
bool position_known(ImVec2 p) {
  return p.x > -1.0e30f && p.y > -1.0e30f;
}

// Every frame/x conversion goes through this axis, built from the view's current scroll and zoom,
// so it has to be rebuilt after an auto-scroll changes scroll_s.
TimeAxis axis_of(const TimelineViewState& view, const LaneRect& lane, std::uint32_t rate) {
  return TimeAxis{lane.left, view.scroll_s, view.px_per_s, rate};
}

}  // namespace

EnvelopeArea envelope_area(const LaneRect& lane) noexcept {
  return EnvelopeArea{lane.top + 10.0f, lane.bottom - 10.0f};
}

// The gain is clamped first and then mapped linearly down the area. Example: with an area of
// 20..80, -24 dB gives (12 + 24) / 72 = 1/2, so y = 50.
float envelope_y(const EnvelopeArea& a, float gain_db) noexcept {
  const float g = std::clamp(gain_db, kMinGain, kMaxGain);
  const float h = a.bottom - a.top;
  return a.top + h * std::clamp((kMaxGain - g) / 72.0f, 0.0f, 1.0f);
}

float envelope_gain_at(const EnvelopeArea& a, float y) noexcept {
  const float h = std::max(a.bottom - a.top, 1.0f);
  const float g = kMaxGain - 72.0f * std::clamp((y - a.top) / h, 0.0f, 1.0f);
  if (std::fabs(g) < kDeadZone) {
    return 0.0f;
  }
  return std::clamp(g, kMinGain, kMaxGain);
}

PointRange points_between_x(std::span<const model::AutomationPoint> points, const TimeAxis& axis,
                            float x0, float x1) noexcept {
  // One frame more on each side than the rounding of the edges could miss.
  const std::uint64_t f0 = axis.frame_at_x(x0);
  const std::uint64_t f1 = axis.frame_at_x(x1);
  // The guards keep the widening from wrapping below frame 0 or past UINT64_MAX.
  const std::uint64_t lo = f0 > 0 ? f0 - 1 : 0;
  const std::uint64_t hi = f1 < UINT64_MAX ? f1 + 1 : f1;
  const auto by_frame = [](const model::AutomationPoint& p, std::uint64_t f) {
    return p.frame < f;
  };
  // lower_bound finds the first point at a frame >= lo, and upper_bound, searching from there,
  // finds the first point past hi. Points with equal frames at either end are therefore kept, and
  // an empty span gives {0, 0}.
  const auto first = std::lower_bound(points.begin(), points.end(), lo, by_frame);
  const auto last = std::upper_bound(
      first, points.end(), hi,
      [](std::uint64_t f, const model::AutomationPoint& p) { return f < p.frame; });
  return {static_cast<std::size_t>(first - points.begin()),
          static_cast<std::size_t>(last - points.begin())};
}

void envelope_line(std::span<const model::AutomationPoint> points, const TimeAxis& axis,
                   const EnvelopeArea& area, const LaneRect& lane, std::vector<ImVec2>& out) {
  out.clear();
  if (points.empty()) {
    return;
  }
  // When the first point lies right of the lane's left edge, the line starts flat at that point's
  // gain from the edge.
  if (axis.x_of_frame(points.front().frame) > lane.left) {
    out.push_back({lane.left, envelope_y(area, points.front().gain_db)});
  }
  // The visible points and one on each side, for the segments that enter
  // and leave the lane.
  PointRange r = points_between_x(points, axis, lane.left, lane.right);
  // Widening by one index on each side brings in the off-screen neighbours whose segments cross
  // the lane edges, clamped to [0, size].
  r.begin = r.begin > 0 ? r.begin - 1 : 0;
  r.end = std::min(r.end + 1, points.size());
  // Columns are floored x values. Clamping x to two points beyond the lane puts all far off-screen
  // points on one side into a single edge column, where they are thinned like any dense column.
  const auto column = [&](float x) {
    return static_cast<std::int64_t>(
        std::floor(std::clamp(x, lane.left - 2.0f, lane.right + 2.0f)));
  };
  std::size_t i = r.begin;
  while (i < r.end) {
    const ImVec2 first{axis.x_of_frame(points[i].frame), envelope_y(area, points[i].gain_db)};
    const std::int64_t col = column(first.x);
    // The points that share this pixel column.
    std::size_t j = i + 1;
    std::size_t top = i;
    std::size_t bottom = i;
    float y_top = first.y;
    float y_bottom = first.y;
    // Scans ahead while points share the column and records the indices of the smallest y (highest
    // gain) and the largest y (lowest gain); on ties the earlier index stays.
    while (j < r.end) {
      const float x = axis.x_of_frame(points[j].frame);
      if (column(x) != col) {
        break;
      }
      const float y = envelope_y(area, points[j].gain_db);
      if (y < y_top) {
        y_top = y;
        top = j;
      }
      if (y > y_bottom) {
        y_bottom = y;
        bottom = j;
      }
      ++j;
    }
    const auto point_at = [&](std::size_t k) {
      return ImVec2{axis.x_of_frame(points[k].frame), envelope_y(area, points[k].gain_db)};
    };
    if (j - i <= kEnvelopePointsPerColumn) {
      for (std::size_t k = i; k < j; ++k) {
        out.push_back(point_at(k));
      }
    } else {
      // Denser: the column's first point, its highest and lowest in the
      // order they come, and its last.
      const std::size_t earlier = std::min(top, bottom);
      const std::size_t later = std::max(top, bottom);
      out.push_back(first);
      // An extreme that is also the column's first or last point is not pushed again. For example,
      // when the first point is also the highest, only first, lowest and last are pushed.
      if (earlier != i && earlier != j - 1) {
        out.push_back(point_at(earlier));
      }
      if (later != earlier && later != j - 1) {
        out.push_back(point_at(later));
      }
      out.push_back(point_at(j - 1));
    }
    i = j;
  }
  // Likewise the line ends flat at the last point's gain at the right edge when that point lies
  // left of it.
  if (axis.x_of_frame(points.back().frame) < lane.right) {
    out.push_back({lane.right, envelope_y(area, points.back().gain_db)});
  }
}

// Only the candidates from points_between_x within ±kPointReach in x are measured. Distance is
// Euclidean in points, and the strict < keeps the lower index when distances are equal.
std::optional<std::size_t> envelope_point_under(std::span<const model::AutomationPoint> points,
                                                const TimeAxis& axis, const EnvelopeArea& area,
                                                ImVec2 pos) noexcept {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  const PointRange near = points_between_x(points, axis, pos.x - kPointReach, pos.x + kPointReach);
  for (std::size_t i = near.begin; i < near.end; ++i) {
    const float dx = axis.x_of_frame(points[i].frame) - pos.x;
    const float dy = envelope_y(area, points[i].gain_db) - pos.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d <= kPointReach && (!best || d < best_d)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// Rate 0 counts as 1. Other gains carry an explicit sign and one decimal; for example -6.02 prints
// as "-6.0 dB".
std::string envelope_readout(float gain_db, std::uint64_t frame, std::uint32_t rate) {
  const std::string time =
      toolkit::format_min_sec(static_cast<double>(frame) / rate_or_one(rate), 3, 2);
  if (gain_db <= -59.5f) {
    return fmt::format("-∞ dB @ {}", time);
  }
  return fmt::format("{:+.1f} dB @ {}", gain_db, time);
}

// 118 is kBoxW + 4, so the box ends 4 points inside the right edge. The left bound is applied last
// and wins when a lane is narrower than the box. Example: lane 0..500 and a point at x = 450 give
// min(460, 382) = 382.
ImVec2 envelope_readout_box(float x, float y, const LaneRect& lane) noexcept {
  return ImVec2{std::max(std::min(x + 10.0f, lane.right - 118.0f), lane.left + 4.0f),
                std::max(y - 18.0f, lane.top + 4.0f)};
}

// One insertion-sort pass: the point moves left while its frame is below its left neighbour's,
// then right while the next frame is below it. Requires i < size and the other points sorted.
// Example: frames [0, 10, 20, 30] with point 1 set to 25 ends at index 2.
std::size_t move_envelope_point(std::vector<model::AutomationPoint>& points, std::size_t i,
                                std::uint64_t frame, float gain_db) {
  points[i] = model::AutomationPoint{frame, gain_db};
  while (i > 0 && points[i].frame < points[i - 1].frame) {
    std::swap(points[i], points[i - 1]);
    --i;
  }
  while (i + 1 < points.size() && points[i + 1].frame < points[i].frame) {
    std::swap(points[i], points[i + 1]);
    ++i;
  }
  return i;
}

EnvelopeInputResult envelope_input(model::Timeline& project, std::size_t track_index,
                                   TimelineViewState& view, const LaneRect& lane,
                                   std::uint32_t rate, const toolkit::PointerResponse& r,
                                   RowRequests& requests, double dt) {
  EnvelopeInputResult out;
  // An out-of-range index or a hidden envelope returns an empty result: no cursor is set and any
  // drag state is left as it is.
  if (track_index >= project.tracks.size()) {
    return out;
  }
  model::Track& track = project.tracks[track_index];
  if (!track.show_automation) {
    return out;
  }
  EnvelopeDrag& drag = view.envelope_drag;
  // One drag state serves every track in the view, and only a drag carrying this track's id is
  // acted on here.
  const auto drag_here = [&] { return drag.active() && drag.track_id == track.id; };
  const EnvelopeArea area = envelope_area(lane);
  const auto under = [&](ImVec2 p) {
    return envelope_point_under(track.volume_automation, axis_of(view, lane, rate), area, p);
  };
  const bool pos_known = position_known(r.pos);

  // 1. Cursor.
  if (drag_here()) {
    out.cursor = CursorIcon::Grabbing;
  } else if (r.hovered && pos_known) {
    out.cursor = under(r.pos) ? CursorIcon::Grab : CursorIcon::Crosshair;
  }

  // A drag whose press the lane no longer holds is over.
  if (drag_here() && !r.held && !r.drag_stopped) {
    drag.state = EnvelopeDragState::None;
  }

  // 2. Remove: double or secondary click on a point.
  if ((r.double_clicked || r.secondary_clicked) && pos_known) {
    // Returns right after the erase, so no later step in this frame uses a stale index.
    if (const auto i = under(r.pos)) {
      model::push_undo_snapshot(project);
      track.volume_automation.erase(track.volume_automation.begin() +
                                    static_cast<std::ptrdiff_t>(*i));
      drag.state = EnvelopeDragState::None;
      requests.changed = true;
      return out;
    }
  }

  // 3. Drag start, decided at the press point (the pointer has moved by
  // the drag threshold since): grab a point, or add one and drag it.
  if (r.drag_started) {
    view.selected_track = track.id;
    const ImVec2 p = r.press_origin;
    // A press on a point only arms the drag (Pressed) and takes no undo step yet. A press on empty
    // space adds a point at the press position and drags it at once, with its undo step already
    // taken.
    if (const auto hit = under(p)) {
      drag = EnvelopeDrag{track.id, *hit, EnvelopeDragState::Pressed};
    } else {
      model::push_undo_snapshot(project);
      const std::size_t added = model::set_automation_point(
          track, axis_of(view, lane, rate).frame_at_x(p.x), envelope_gain_at(area, p.y));
      drag = EnvelopeDrag{track.id, added, EnvelopeDragState::Dragging};
      requests.changed = true;
    }
    // A drag that starts and stops within one frame ends here.
    if (r.drag_stopped) {
      drag.state = EnvelopeDragState::None;
    }
    return out;
  }

  // 4. Dragging a point; its first movement takes the undo step.
  if (r.dragged && drag_here()) {
    if (pos_known) {
      if (drag.state == EnvelopeDragState::Pressed) {
        model::push_undo_snapshot(project);
      }
      float x = r.pos.x;
      // After an edge scroll, x is clamped into the lane so the point follows the lane edge and
      // not the pointer beyond it. The max guards the clamp against an inverted lane, and the axis
      // below is rebuilt with the new scroll.
      if (autoscroll_step(view, lane.left, lane.right, x, dt)) {
        out.scrolled = true;
        x = std::clamp(x, lane.left, std::max(lane.right, lane.left));
      }
      const std::uint64_t f = axis_of(view, lane, rate).frame_at_x(x);
      const float g = envelope_gain_at(area, r.pos.y);
      std::size_t index = static_cast<std::size_t>(drag.point_index);
      // An index past the end is not moved, and the drag keeps it as it is.
      if (index < track.volume_automation.size()) {
        index = move_envelope_point(track.volume_automation, index, f, g);
        requests.changed = true;
      }
      // Storing the reordered index keeps the drag on the same point. The Dragging state means no
      // further undo snapshot is pushed during this gesture.
      drag = EnvelopeDrag{track.id, index, EnvelopeDragState::Dragging};
    }
    if (r.drag_stopped) {
      drag.state = EnvelopeDragState::None;
    }
    return out;
  }

  // 5. The end of a drag.
  if (r.drag_stopped && drag_here()) {
    drag.state = EnvelopeDragState::None;
    return out;
  }

  // 6. A click away from every point adds one.
  if (r.clicked && pos_known) {
    // A click also selects the track; a click on an existing point adds nothing.
    view.selected_track = track.id;
    if (!under(r.pos)) {
      model::push_undo_snapshot(project);
      model::set_automation_point(track, axis_of(view, lane, rate).frame_at_x(r.pos.x),
                                  envelope_gain_at(area, r.pos.y));
      requests.changed = true;
    }
  }
  return out;
}

void draw_volume_envelope(toolkit::Painter& painter, const model::Track& track,
                          const TimelineViewState& view, const toolkit::ThemePalette& pal,
                          const LaneRect& lane, std::uint32_t rate) {
  const auto& points = track.volume_automation;
  const bool editing = track.show_automation;
  // With no points and the editor off nothing is drawn; with the editor on and no points the flat
  // 0 dB line is drawn.
  if (points.empty() && !editing) {
    return;
  }
  const EnvelopeArea area = envelope_area(lane);
  const TimeAxis axis = axis_of(view, lane, rate);
  const float y_zero = envelope_y(area, 0.0f);

  Color32 colour = pal.accent;
  float width = 1.8f;
  // In the editor a dashed reference marks 0 dB (5-point dashes every 10 points) with a label at
  // the right; otherwise the line is drawn fainter and thinner.
  if (editing) {
    const Color32 dash = toolkit::with_alpha(pal.text_muted, 90);
    for (float x = lane.left; x < lane.right; x += 10.0f) {
      painter.line({x, y_zero}, {std::min(x + 5.0f, lane.right), y_zero}, dash, 0.8f);
    }
    const ImVec2 extent = painter.text_size(toolkit::FontFamily::Monospace, 8.5f, "0 dB");
    painter.text(toolkit::FontFamily::Monospace, 8.5f,
                 {lane.right - 6.0f - extent.x, y_zero - 3.0f - extent.y}, pal.text_muted, "0 dB");
  } else {
    colour = toolkit::with_alpha(pal.accent, 110);
    width = 1.1f;
  }

  if (points.empty()) {
    painter.line({lane.left, y_zero}, {lane.right, y_zero}, colour, width);
  } else {
    std::vector<ImVec2> line;
    envelope_line(points, axis, area, lane, line);
    painter.polyline(line, colour, width, false);
  }
  if (!editing) {
    return;
  }

  const bool drag_here = view.envelope_drag.active() && view.envelope_drag.track_id == track.id;
  std::optional<std::size_t> held;
  const float disc_left = lane.left - kDiscReach;
  const float disc_right = lane.right + kDiscReach;
  const PointRange near = points_between_x(points, axis, disc_left, disc_right);
  // A disc at least kDiscSpacing right of the one before: denser points would
  // only pile up, so the points between are passed over by binary search.
  std::size_t i = near.begin;
  while (i < near.end) {
    const float x = axis.x_of_frame(points[i].frame);
    // Points outside the disc band, which the one-frame margins can let in, and the held point are
    // stepped over one at a time; the held point is drawn after the loop.
    if (x < disc_left || x > disc_right || (drag_here && view.envelope_drag.point_index == i)) {
      ++i;
      continue;
    }
    const ImVec2 c{x, envelope_y(area, points[i].gain_db)};
    painter.circle_filled(c, 4.2f, pal.surface);
    painter.circle(c, 4.2f, pal.accent, 1.6f);
    // next is the frame 3 points right of this disc, and lower_bound jumps to the first point at
    // or after it.
    const std::uint64_t next = axis.frame_at_x(x + kDiscSpacing);
    const auto after = std::lower_bound(
        points.begin() + static_cast<std::ptrdiff_t>(i) + 1,
        points.begin() + static_cast<std::ptrdiff_t>(near.end), next,
        [](const model::AutomationPoint& p, std::uint64_t f) { return p.frame < f; });
    i = static_cast<std::size_t>(after - points.begin());
  }
  // The held point is drawn only when it lies within the disc band.
  if (drag_here && view.envelope_drag.point_index < points.size()) {
    const float x = axis.x_of_frame(points[view.envelope_drag.point_index].frame);
    if (x >= disc_left && x <= disc_right) {
      held = view.envelope_drag.point_index;
    }
  }
  if (held) {
    // The held point and its readout go on top of the others.
    const model::AutomationPoint& p = points[*held];
    const ImVec2 c{axis.x_of_frame(p.frame), envelope_y(area, p.gain_db)};
    painter.circle_filled(c, 5.5f, pal.accent);
    const ImVec2 box = envelope_readout_box(c.x, c.y, lane);
    painter.rect_filled(box, {box.x + kBoxW, box.y + kBoxH}, pal.text, 4.0f);
    const std::string text = envelope_readout(p.gain_db, p.frame, rate);
    const ImVec2 extent = painter.text_size(toolkit::FontFamily::Monospace, 9.5f, text);
    painter.text(toolkit::FontFamily::Monospace, 9.5f,
                 {box.x + 0.5f * (kBoxW - extent.x), box.y + 0.5f * (kBoxH - extent.y)},
                 pal.surface, text);
  }
}

// Runs envelope_input with the GUI frame time and applies its result: the cursor through the
// toolkit, and animation_running when the view scrolled.
void handle_envelope_input(model::Timeline& project, std::size_t track_index,
                           TimelineViewState& view, const LaneRect& lane, std::uint32_t rate,
                           const toolkit::PointerResponse& response, RowRequests& requests) {
  const EnvelopeInputResult in = envelope_input(project, track_index, view, lane, rate, response,
                                                requests, ImGui::GetIO().DeltaTime);
  if (in.cursor) {
    toolkit::set_cursor(*in.cursor);
  }
  if (in.scrolled) {
    // The scroll goes on while the pointer rests at the edge.
    if (toolkit::ToolkitContext* tc = toolkit::toolkit_context()) {
      tc->animation_running = true;
    }
  }
}

}  // namespace vorlane::ui::timeline
