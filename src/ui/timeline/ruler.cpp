#include "ui/timeline/ruler.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "model/navigation.hpp"
#include "ui/timeline/lane_layout.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/view_navigation.hpp"
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/time_format.hpp"

namespace vorlane::ui::timeline {

using platform::CursorIcon;
using toolkit::Color32;

namespace {

constexpr float kFlagTop = 2.0f;        // below the ruler top
constexpr float kFlagBottom = 15.5f;    // below the ruler top
constexpr float kFlagHitMargin = 2.5f;  // around the flag row and each flag
constexpr float kMaxFlagWidth = 92.0f;  // of the longest name
constexpr float kLabelSize = 9.5f;
constexpr Color32 kWhite{255, 255, 255, 255};

// ImGui marks an unknown pointer position with -FLT_MAX.
bool position_known(ImVec2 p) {
  return p.x > -1.0e30f && p.y > -1.0e30f;
}

TimeAxis axis_of(const TimelineViewState& view, float lane_left, std::uint32_t rate) {
  return TimeAxis{lane_left, view.scroll_s, view.px_per_s, rate};
}

std::optional<std::uint64_t> marker_at(const model::Timeline& project,
                                       const TimelineViewState& view, const RulerGeometry& g,
                                       ImVec2 p) {
  return hit_test_marker(project.markers, project.sample_rate, view.scroll_s, view.px_per_s,
                         g.lane_left, g.top, p.x, p.y);
}

// Of the markers in one pixel column only the last one's flag is drawn: its
// flag lies on top of the others' there, and a dense project draws one flag
// per column instead of thousands. The hit test skips the same markers, so
// a click finds only a flag the user can see.
bool flag_hidden(std::span<const model::Marker> markers, const TimeAxis& axis, std::size_t i,
                 float x) {
  return i + 1 < markers.size() &&
         std::floor(axis.x_of_frame(markers[i + 1].frame)) == std::floor(x);
}

// x within the strip; a strip without width leaves x at its left edge.
float clamp_to_strip(float x, const RulerGeometry& g) {
  return std::clamp(x, g.lane_left, std::max(g.right, g.lane_left));
}

}  // namespace

std::string format_ruler_label(double x) {
  if (!(x >= 0.0)) {
    return "0s";
  }
  if (x < 60.0) {
    if (std::fabs(x - std::round(x)) < 0.001) {
      return fmt::format("{:.0f}s", x);
    }
    if (std::fabs(10.0 * x - std::round(10.0 * x)) < 0.01) {
      return fmt::format("{:.1f}s", x);
    }
    return fmt::format("{:.2f}s", x);
  }
  // Whole seconds when the label sits on one, else tenths; the shared
  // formatter rounds before it splits, so 119.97 s reads 2:00.0.
  const double m = std::floor(x / 60.0);
  const double s = x - 60.0 * m;
  return toolkit::format_min_sec(x, std::fabs(s - std::round(s)) < 0.01 ? 0 : 1);
}

float marker_flag_width(std::string_view name) noexcept {
  const auto chars = static_cast<float>(toolkit::codepoint_count(name));
  return std::clamp(5.8f * chars + 10.0f, 24.0f, kMaxFlagWidth);
}

std::optional<std::uint64_t> hit_test_marker(std::span<const model::Marker> markers,
                                             std::uint32_t rate, double scroll_s, double px_per_s,
                                             float lane_left, float ruler_top, float x, float y) {
  if (markers.empty() || y > ruler_top + 19.0f) {
    return std::nullopt;
  }
  if (y < ruler_top + kFlagTop - kFlagHitMargin || y > ruler_top + kFlagBottom + kFlagHitMargin) {
    return std::nullopt;
  }
  const TimeAxis axis{lane_left, scroll_s, px_per_s, rate};
  // Only markers whose widest flag could reach x.
  const MarkerRange near =
      markers_between_x(markers, axis, x - kMaxFlagWidth - kFlagHitMargin, x + kFlagHitMargin);
  for (std::size_t i = near.end; i > near.begin; --i) {
    const model::Marker& m = markers[i - 1];
    const float mx = axis.x_of_frame(m.frame);
    if (flag_hidden(markers, axis, i - 1, mx)) {
      continue;
    }
    if (x >= mx - kFlagHitMargin && x <= mx + marker_flag_width(m.name) + kFlagHitMargin) {
      return m.id;
    }
  }
  return std::nullopt;
}

std::optional<model::LoopRange> ruler_loop_band(const model::Timeline& project) {
  if (!project.loop_enabled) {
    return std::nullopt;
  }
  if (project.selection_loop_range) {
    return project.selection_loop_range;
  }
  if (project.loop_range) {
    return project.loop_range;
  }
  if (project.tracks.empty()) {
    return std::nullopt;
  }
  return model::LoopRange{0, model::project_end_frame(project.tracks)};
}

RulerInputResult ruler_input(model::Timeline& project, TimelineViewState& view,
                             const RulerGeometry& g, std::uint64_t playhead,
                             const toolkit::PointerResponse& r, double dt, TimelineAction& action) {
  RulerInputResult out;
  const bool pos_known = position_known(r.pos);

  // 1. Cursor, from the state before this frame's changes.
  if (view.marker_drag != MarkerDragState::None) {
    out.cursor = CursorIcon::Grabbing;
  } else if (r.dragged) {
    out.cursor = CursorIcon::ResizeHorizontal;
  } else if (r.hovered && pos_known) {
    const float xp = axis_of(view, g.lane_left, project.sample_rate).x_of_frame(playhead);
    if (marker_at(project, view, g, r.pos)) {
      out.cursor = CursorIcon::Grab;
    } else if (std::fabs(r.pos.x - xp) <= 8.0f) {
      out.cursor = CursorIcon::ResizeHorizontal;
    } else {
      out.cursor = CursorIcon::PointingHand;
    }
  }

  // A marker drag whose press the strip no longer holds is over.
  if (view.marker_drag != MarkerDragState::None && !r.held && !r.drag_stopped) {
    view.marker_drag = MarkerDragState::None;
  }

  // 2. A drag that begins on a flag grabs its marker; the press point
  // decides, as the pointer has moved by the drag threshold since.
  if (r.drag_started) {
    if (const auto id = marker_at(project, view, g, r.press_origin)) {
      view.marker_drag_id = *id;
      view.marker_drag = MarkerDragState::Pressed;
    }
  }

  // 3. Marker drag, from its first frame on; no seeking meanwhile.
  if (r.dragged && view.marker_drag != MarkerDragState::None) {
    if (pos_known) {
      if (view.marker_drag == MarkerDragState::Pressed) {
        model::push_undo_snapshot(project);
      }
      float x = r.pos.x;
      if (autoscroll_step(view, g.lane_left, g.right, x, dt)) {
        out.scrolled = true;
        x = clamp_to_strip(x, g);
      }
      const std::uint64_t f = axis_of(view, g.lane_left, project.sample_rate).frame_at_x(x);
      const auto it = std::ranges::find(project.markers, view.marker_drag_id, &model::Marker::id);
      if (it != project.markers.end() && it->frame != f) {
        it->frame = f;
        model::sort_markers_small(project.markers);
        project.mark_edited();
      }
      view.marker_drag = MarkerDragState::Dragging;
    }
    if (r.drag_stopped) {
      view.marker_drag = MarkerDragState::None;
    }
    return out;
  }

  // 4. The end of a marker drag.
  if (r.drag_stopped && view.marker_drag != MarkerDragState::None) {
    view.marker_drag = MarkerDragState::None;
    return out;
  }

  // 5. The marker editor: double or secondary click on a flag.
  if ((r.double_clicked || r.secondary_clicked) && pos_known) {
    if (const auto id = marker_at(project, view, g, r.pos)) {
      action = {TimelineActionCode::EditMarker, *id};
      return out;
    }
  }

  // 6. Seeking: a click on a flag seeks to its marker, elsewhere to the
  // frame under the pointer; a drag through the strip scrubs.
  if ((r.clicked || r.dragged) && view.marker_drag == MarkerDragState::None && pos_known) {
    if (r.clicked) {
      if (const auto id = marker_at(project, view, g, r.pos)) {
        const auto it = std::ranges::find(project.markers, *id, &model::Marker::id);
        action = {TimelineActionCode::Seek, it->frame};
        return out;
      }
    }
    float x = r.pos.x;
    if (r.dragged && autoscroll_step(view, g.lane_left, g.right, x, dt)) {
      out.scrolled = true;
      x = clamp_to_strip(x, g);
    }
    action = {TimelineActionCode::Seek,
              axis_of(view, g.lane_left, project.sample_rate).frame_at_x(x)};
  }
  return out;
}

void draw_ruler_strip(toolkit::Painter& painter, const model::Timeline& project,
                      const TimelineViewState& view, const toolkit::ThemePalette& pal,
                      const RulerGeometry& g, std::uint64_t playhead) {
  const float y0 = g.top;
  const float b = g.bottom;
  const float left = g.lane_left;
  const float right = g.right;
  const TimeAxis axis = axis_of(view, left, project.sample_rate);

  painter.push_clip_rect({left, y0}, {right, b});
  painter.rect_filled({left, y0}, {right, b}, pal.panel_bg, 0.0f);

  // Loop band.
  if (const auto band = ruler_loop_band(project)) {
    const float xs = std::max(axis.x_of_frame(band->first), left);
    const float xe = std::min(axis.x_of_frame(band->second), right);
    if (band->first < band->second && xe > xs) {
      painter.rect_filled({xs, y0 + 2.0f}, {xe, y0 + 6.0f}, pal.accent, 2.0f);
    }
  }

  // Ticks at whole multiples of the step, so labels never drift.
  const double step = major_grid_step(view.px_per_s);
  for_each_grid_line(view.scroll_s, view.px_per_s, right - left, [&](double a) {
    const float x = axis.x_of_seconds(a);
    if (x < left - 40.0f || x > right + 40.0f) {
      return;
    }
    painter.line({x, b - 8.0f}, {x, b}, pal.border_strong, 1.0f);
    painter.text(toolkit::FontFamily::Proportional, kLabelSize, {x + 4.0f, b - 17.0f},
                 pal.text_muted, format_ruler_label(a));
    for (const double k : {0.25, 0.5, 0.75}) {
      const float xm = axis.x_of_seconds(a + step * k);
      if (xm >= left && xm <= right) {
        painter.line({xm, b - 4.0f}, {xm, b}, pal.border, 0.7f);
      }
    }
  });

  // Marker flags, later ones on top, one per pixel column.
  const MarkerRange in_view = markers_between_x(project.markers, axis, left - 80.0f, right + 20.0f);
  for (std::size_t i = in_view.begin; i < in_view.end; ++i) {
    const model::Marker& m = project.markers[i];
    const float x = axis.x_of_frame(m.frame);
    if (x < left - 80.0f || x > right + 20.0f) {
      continue;
    }
    if (flag_hidden(project.markers, axis, i, x)) {
      continue;
    }
    const float w = marker_flag_width(m.name);
    painter.line({x, y0 + kFlagBottom}, {x, b}, pal.accent, 1.2f);
    painter.rect_filled({x, y0 + kFlagTop}, {x + w, y0 + kFlagBottom}, pal.accent, 3.0f);
    if (!m.name.empty()) {
      const ImVec2 extent =
          painter.text_size(toolkit::FontFamily::Proportional, kLabelSize, m.name);
      painter.push_clip_rect({x + 4.0f, y0 + kFlagTop}, {x + w - 4.0f, y0 + kFlagBottom});
      painter.text(toolkit::FontFamily::Proportional, kLabelSize,
                   {x + 4.0f, y0 + 0.5f * (kFlagTop + kFlagBottom) - 0.5f * extent.y}, kWhite,
                   m.name);
      painter.pop_clip_rect();
    }
  }

  // Playhead.
  const float xp = axis.x_of_frame(playhead);
  if (xp >= left - 8.0f && xp <= right + 8.0f) {
    const std::array<ImVec2, 5> pentagon = {
        ImVec2{xp - 5.5f, b - 11.0f}, ImVec2{xp + 5.5f, b - 11.0f}, ImVec2{xp + 5.5f, b - 5.0f},
        ImVec2{xp, b}, ImVec2{xp - 5.5f, b - 5.0f}};
    painter.convex_polygon_filled(pentagon, pal.playhead);
  }

  // Snap guides of a clip drag.
  if (view.snap_guides) {
    const auto guide = [&](std::uint64_t frame) {
      const float x = axis.x_of_frame(frame);
      if (x < left - 6.0f || x > right + 6.0f) {
        return;
      }
      painter.line({x, y0 + 4.0f}, {x, b}, pal.success, 1.4f);
      const std::array<ImVec2, 4> diamond = {ImVec2{x, b - 10.0f}, ImVec2{x + 4.5f, b - 5.5f},
                                             ImVec2{x, b - 1.0f}, ImVec2{x - 4.5f, b - 5.5f}};
      painter.convex_polygon_filled(diamond, pal.surface);
      painter.polyline(diamond, pal.success, 1.0f, true);
    };
    guide(view.snap_guides->snap_guide.frame);
    if (view.snap_guides->snap_guide2) {
      guide(view.snap_guides->snap_guide2->frame);
    }
  }
  painter.pop_clip_rect();
  painter.line({left, b}, {right, b}, pal.border, 1.0f);
}

void draw_ruler(toolkit::Painter& painter, model::Timeline& project, TimelineViewState& view,
                const toolkit::ThemePalette& palette, float left, float top, float right,
                float bottom, std::uint64_t playhead, TimelineAction& action) {
  if (right <= left) {
    return;
  }
  const ImRect rect({left, top}, {right, bottom});
  const toolkit::PointerResponse r =
      toolkit::pointer_response(ImGui::GetID("timeline_ruler"), rect);
  toolkit::record_widget_rect("timeline_ruler", rect);
  const RulerGeometry g{left, top, right, bottom};
  const RulerInputResult in =
      ruler_input(project, view, g, playhead, r, ImGui::GetIO().DeltaTime, action);
  if (in.cursor) {
    toolkit::set_cursor(*in.cursor);
  }
  if (in.scrolled) {
    // The scroll goes on while the pointer rests at the edge.
    if (toolkit::ToolkitContext* tc = toolkit::toolkit_context()) {
      tc->animation_running = true;
    }
  }
  draw_ruler_strip(painter, project, view, palette, g, playhead);
}

}  // namespace vorlane::ui::timeline
