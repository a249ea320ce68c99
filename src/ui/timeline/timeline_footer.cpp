/*
 * Draws and drives the timeline footer: a visible-range readout that zooms to fit when clicked,
 * and a horizontal scroll bar carrying a miniature map of clips, selection and playhead.
 * draw_timeline_footer lays out the bar from the view and passes this frame's pointer response to
 * scrollbar_input. That function changes view.scroll_s, view.px_per_s and the drag record in
 * view.scrollbar_drag. The bar is then laid out again and draw_footer_strip paints it. While a
 * drag runs, the content length saved at the press is reused, so the bar's scale stays fixed under
 * the pointer.
 */
#include "ui/timeline/timeline_footer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "model/navigation.hpp"
#include "ui/timeline/lane_layout.hpp"
#include "ui/timeline/ruler.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/view_navigation.hpp"
#include "ui/toolkit/cursor.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/hover_text.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::timeline {

using platform::CursorIcon;
using toolkit::Color32;

namespace {

// The span is never treated as narrower than 24 points, so divisions by span_width stay away from
// zero. The thumb is widened to at least 28 points, or to the span when that is narrower.
constexpr float kMinSpan = 24.0f;
constexpr float kMinThumb = 28.0f;

// The view's start when the thumb is centred on x.
double centred_scroll(const ScrollbarLayout& l, float x) {
  // Example: with 100 s of content and 20 s visible, a press a quarter along the span gives 25 −
  // 10 = 15 s. Presses near the ends clamp to 0 s and to content − visible (80 s).
  const double share = std::clamp((x - l.span_left) / l.span_width, 0.0f, 1.0f);
  return std::clamp(l.content_s * share - l.visible_s * 0.5, 0.0,
                    std::max(l.content_s - l.visible_s, 0.0));
}

// x on the bar of a time in seconds, at most the span's right end.
float bar_x(const ScrollbarLayout& l, double seconds) {
  // content_s is at least 1 when it comes from scrollbar_layout, so the division is finite. Times
  // past the content end stay at the span's right end.
  return l.span_left + l.span_width * static_cast<float>(std::min(seconds / l.content_s, 1.0));
}

// One horizontal interval [a, b] on the bar, in points.
struct MapMark {
  float a = 0.0f;
  float b = 0.0f;
};

// Appends the marks of a track's clips in the bar, runs of touching marks as
// one: after a mark, the clips that start before its run ends and, with all
// clips before them, end there too are passed over by binary search.
template <typename BarX>
void map_marks(std::span<const model::Clip> clips, std::span<const std::uint64_t> reach,
               double rate, const BarX& x_of, const ScrollbarLayout& l, std::vector<MapMark>& out) {
  // reach is used only when it has one entry per clip. The binary searches need the clips sorted
  // by timeline_start and reach non-decreasing.
  const bool indexed = reach.size() == clips.size();
  const std::size_t first_new = out.size();
  std::size_t i = 0;
  while (i < clips.size()) {
    const model::Clip& clip = clips[i];
    const float xa = x_of(static_cast<double>(clip.timeline_start) / rate);
    // Every mark is at least 1.5 points wide, so a very short clip still shows.
    const float xb = std::max(xa + 1.5f, x_of(static_cast<double>(clip.end()) / rate));
    // A clip starting within 0.5 points of the current run's end extends that run. first_new keeps
    // this track from extending marks of earlier tracks in the same row; merge_map_marks joins
    // those later.
    if (out.size() > first_new && xa <= out.back().b + 0.5f) {
      out.back().b = std::max(out.back().b, xb);
    } else {
      out.push_back({xa, xb});
    }
    std::size_t next = i + 1;
    if (indexed) {
      // Converts the run's right edge plus the 0.5-point join tolerance back to seconds and then
      // frames. For example, with span_left 300, span_width 600, content 120 s and b = 449.5: (450
      // − 300) / 600 × 120 = 30 s, or 1440000 frames at 48 kHz.
      const double run_end_s =
          (static_cast<double>(out.back().b) + 0.5 - l.span_left) / l.span_width * l.content_s;
      const double f = run_end_s * rate;
      // When the run reaches the content end, or the frame count does not fit in uint64, every
      // later clip counts as inside the run. The negated test also sends NaN that way.
      const std::uint64_t run_end = run_end_s >= l.content_s || !(f < 1.8e19)
                                        ? UINT64_MAX
                                        : static_cast<std::uint64_t>(std::max(f, 0.0));
      // after is the first clip from next onward that starts at or past run_end; the clips before
      // it start inside the run.
      const auto after = std::lower_bound(
          clips.begin() + static_cast<std::ptrdiff_t>(next), clips.end(), run_end,
          [](const model::Clip& c, std::uint64_t v) { return c.timeline_start < v; });
      const auto j = static_cast<std::size_t>(after - clips.begin());
      // Of the clips that start inside the run, those up to the first that
      // reaches past it add nothing (the last usually does: it is looked at).
      if (j > next && reach[next] <= run_end) {
        // Skipping is attempted only when the next clip's reach stays inside the run. upper_bound
        // then finds the first clip whose reach passes run_end, and the walk resumes there.
        const auto past = std::upper_bound(reach.begin() + static_cast<std::ptrdiff_t>(next),
                                           reach.begin() + static_cast<std::ptrdiff_t>(j), run_end);
        next = static_cast<std::size_t>(past - reach.begin());
      }
    }
    i = next;
  }
}

// Sorts a row's marks and joins those that touch.
void merge_map_marks(std::vector<MapMark>& marks) {
  // A row collects marks from several tracks, each list sorted only within itself. So the marks
  // are sorted by start and then joined in place within 0.5 points, with kept as the write index.
  std::sort(marks.begin(), marks.end(),
            [](const MapMark& x, const MapMark& y) { return x.a < y.a; });
  std::size_t kept = 0;
  for (const MapMark& m : marks) {
    if (kept > 0 && m.a <= marks[kept - 1].b + 0.5f) {
      marks[kept - 1].b = std::max(marks[kept - 1].b, m.b);
    } else {
      marks[kept++] = m;
    }
  }
  marks.resize(kept);
}

}  // namespace

double footer_visible_s(float lane_width, double px_per_s) noexcept {
  // The lane width is floored at 100 points and the zoom at kMinPxPerS; for example 1200 points at
  // 120 px/s shows 10 s.
  return std::max(static_cast<double>(lane_width), 100.0) / std::max(px_per_s, kMinPxPerS);
}

double scrollbar_content_s(double project_s, double scroll_s, double visible_s,
                           const ScrollbarDrag& drag) noexcept {
  // While a drag runs, the content length saved at its start is kept. Otherwise it is the larger
  // of the project (at least 10 s) × 1.25 + 15 s and the view's end plus a margin of 15 % of the
  // visible span (at least 5 s). For example, a 60 s project viewed over 0..10 s gives max(90, 15)
  // = 90 s.
  double c = 0.0;
  if (drag.active()) {
    c = drag.content_s;
  } else {
    c = std::max(std::max(project_s, 10.0) * 1.25 + 15.0,
                 scroll_s + visible_s + std::max(0.15 * visible_s, 5.0));
  }
  // The floor of 1 s keeps the divisions by content_s finite; fmax also returns 1.0 when c is NaN.
  return std::fmax(c, 1.0);
}

ScrollbarLayout scrollbar_layout(const FooterGeometry& f, const TimelineViewState& view,
                                 double project_s) noexcept {
  ScrollbarLayout l;
  // The bar starts 6 points right of the header column. The span within which the thumb moves is
  // inset a further 6 points at each end.
  const float lane_left = f.x0 + kHeaderWidth;
  l.bar_min = {lane_left + 6.0f, f.top + 3.0f};
  l.bar_max = {f.x1, f.bottom - 3.0f};
  l.span_left = lane_left + 6.0f;
  l.span_right = f.x1 - 6.0f;
  l.span_width = std::max(l.span_right - l.span_left, kMinSpan);
  l.visible_s = footer_visible_s(f.x1 - lane_left, view.px_per_s);
  l.content_s = scrollbar_content_s(project_s, view.scroll_s, l.visible_s, view.scrollbar_drag);

  const auto at = [&](double share) {
    return l.span_left + l.span_width * static_cast<float>(std::clamp(share, 0.0, 1.0));
  };
  // The thumb's sides are the view's start and end as shares of the content, clamped to the span.
  // For example, scroll 30 s with 10 s visible of 90 s, on a 600-point span starting at 300, gives
  // 500..566.7.
  l.thumb_left = at(view.scroll_s / l.content_s);
  l.thumb_right = at((view.scroll_s + l.visible_s) / l.content_s);
  const float m = std::min(l.span_width, kMinThumb);
  if (l.thumb_right - l.thumb_left < m) {
    // Widened about its centre, kept on the span; on a span narrower than
    // the minimum thumb the left limit wins.
    const float lo = l.span_left + m * 0.5f;
    const float hi = l.span_right - m * 0.5f;
    // Example: on a span of 300..900 a 4-point thumb at 895..899 has its centre 897 pulled to hi =
    // 886, giving 872..900.
    const float c = std::max(lo, std::min(0.5f * (l.thumb_left + l.thumb_right), hi));
    l.thumb_left = c - m * 0.5f;
    l.thumb_right = c + m * 0.5f;
  }
  // A 44-point thumb with 7-point edge zones still leaves 30 points of body between them.
  l.edge_grab = l.thumb_right - l.thumb_left >= 44.0f ? 7.0f : 4.5f;
  return l;
}

std::string format_zoom_readout(double px_per_s) {
  // 1500 px/s reads "1.5k px/s" and 120 px/s reads "120 px/s".
  if (px_per_s >= 1000.0) {
    return fmt::format("{:.1f}k px/s", px_per_s / 1000.0);
  }
  return fmt::format("{:.0f} px/s", px_per_s);
}

std::string format_visible_range(double scroll_s, double visible_s) {
  return format_ruler_label(scroll_s) + " — " + format_ruler_label(scroll_s + visible_s);
}

ScrollbarInputResult scrollbar_input(TimelineViewState& view, const ScrollbarLayout& l,
                                     float lane_width, double project_s,
                                     const toolkit::PointerResponse& r) {
  ScrollbarInputResult out;
  ScrollbarDrag& drag = view.scrollbar_drag;
  const float x = r.pos.x;

  // Cursor.
  if (drag.active()) {
    // During a drag the cursor follows the grip, not the pointer position. When hovering near the
    // thumb, positions within edge_grab of a side show resize and the rest shows grab; elsewhere
    // on the bar a pointing hand shows.
    out.cursor =
        drag.grip == ScrollbarGrip::Body ? CursorIcon::Grabbing : CursorIcon::ResizeHorizontal;
  } else if (r.hovered) {
    if (l.near_thumb(x)) {
      const bool edge =
          std::fabs(x - l.thumb_left) <= l.edge_grab || std::fabs(x - l.thumb_right) <= l.edge_grab;
      out.cursor = edge ? CursorIcon::ResizeHorizontal : CursorIcon::Grab;
    } else {
      out.cursor = CursorIcon::PointingHand;
    }
  }

  // A drag whose press the bar no longer holds is over.
  if (drag.active() && !r.held && !r.drag_stopped) {
    // A response with neither a held press nor a drag end means the drag has no press behind it,
    // so the grip is cleared before it can move the view.
    drag.grip = ScrollbarGrip::None;
  }

  if (r.double_clicked) {
    // A double click zooms to fit the project and ends any drag. It returns before the press and
    // click handling below.
    zoom_to_fit_duration(view, project_s);
    drag.grip = ScrollbarGrip::None;
    return out;
  }

  if (r.drag_started) {
    // The press point decides: the pointer has moved by the drag
    // threshold since, and that movement counts towards the drag.
    const float px = r.press_origin.x;
    ScrollbarGrip grip = ScrollbarGrip::Body;
    // The grip is chosen from the press origin against this frame's layout: within edge_grab of a
    // thumb side it is that edge, otherwise the body. A press away from the thumb first centres
    // the view there and then drags the body.
    if (l.near_thumb(px)) {
      if (std::fabs(px - l.thumb_left) <= l.edge_grab) {
        grip = ScrollbarGrip::StartEdge;
      } else if (std::fabs(px - l.thumb_right) <= l.edge_grab) {
        grip = ScrollbarGrip::EndEdge;
      }
    } else {
      view.scroll_s = centred_scroll(l, px);
    }
    // The record keeps the view's start, visible length and content length at the press, so each
    // later frame measures from the press instead of adding up per-frame steps.
    drag = ScrollbarDrag{view.scroll_s, l.visible_s, l.content_s, px, grip};
    if (r.drag_stopped) {
      // A drag that starts and stops in the same frame leaves no active grip.
      drag.grip = ScrollbarGrip::None;
    }
    return out;
  }

  if (r.dragged && drag.active()) {
    // Pointer travel is turned into seconds at the saved content scale; 60 points on a 600-point
    // span of 90 s is 9 s. vmin and vmax are the visible lengths at the highest and lowest zoom
    // for this lane width.
    const double delta = (x - drag.press_x) / l.span_width * drag.content_s;
    const double width = std::max(static_cast<double>(lane_width), 100.0);
    const double vmin = width / kMaxPxPerS;
    const double vmax = width / kMinPxPerS;
    switch (drag.grip) {
      case ScrollbarGrip::Body:
        // The view moves by delta and stays between 0 and the content length minus the visible
        // length at the press.
        view.scroll_s = std::clamp(drag.start_scroll_s + delta, 0.0,
                                   std::max(drag.content_s - drag.start_visible_s, 0.0));
        break;
      case ScrollbarGrip::EndEdge: {
        // The start stays fixed while the visible length stretches, and the zoom follows as width
        // / v; 1200 points over 10 + 5 s gives 80 px/s.
        const double v = std::clamp(drag.start_visible_s + delta, vmin, vmax);
        view.px_per_s = std::clamp(width / v, kMinPxPerS, kMaxPxPerS);
        break;
      }
      case ScrollbarGrip::StartEdge: {
        // The end stays fixed while the start moves. The start is limited so the visible length
        // stays within vmin..vmax and the start never goes below 0.
        const double end = drag.start_scroll_s + drag.start_visible_s;
        view.scroll_s = std::clamp(drag.start_scroll_s + delta, std::max(end - vmax, 0.0),
                                   std::max(end - vmin, 0.0));
        const double v = std::clamp(end - view.scroll_s, vmin, vmax);
        view.px_per_s = std::clamp(width / v, kMinPxPerS, kMaxPxPerS);
        break;
      }
      case ScrollbarGrip::None:
        break;
    }
  }

  if (r.drag_stopped) {
    // The drag's last movement was applied above, before the grip is cleared here.
    drag.grip = ScrollbarGrip::None;
    return out;
  }

  if (r.clicked && !l.near_thumb(x)) {
    // Only a click away from the thumb recentres the view; a click on the thumb changes nothing.
    view.scroll_s = centred_scroll(l, x);
  }
  return out;
}

void draw_footer_strip(toolkit::Painter& painter, const model::Timeline& project,
                       const TimelineViewState& view, const toolkit::ThemePalette& pal,
                       const FooterGeometry& f, const ScrollbarLayout& l, std::uint64_t playhead) {
  // Layers are painted in order: background, borders, readouts, bar, clip map, selection, thumb,
  // playhead. Each later layer covers the earlier ones.
  const float header_right = f.x0 + kHeaderWidth;
  const float mid = 0.5f * (f.top + f.bottom);
  painter.rect_filled({f.x0, f.top}, {f.x1, f.bottom}, pal.panel_bg, 0.0f);
  painter.line({f.x0, f.top}, {f.x1, f.top}, pal.border, 1.0f);
  painter.line({header_right, f.top}, {header_right, f.bottom}, pal.border, 1.0f);

  // Readouts under the header column.
  const std::string range = format_visible_range(view.scroll_s, l.visible_s);
  const ImVec2 range_size = painter.text_size(toolkit::FontFamily::Proportional, 9.0f, range);
  painter.text(toolkit::FontFamily::Proportional, 9.0f, {f.x0 + 10.0f, mid - 0.5f * range_size.y},
               pal.text_muted, range);
  const std::string zoom = format_zoom_readout(view.px_per_s);
  const ImVec2 zoom_size = painter.text_size(toolkit::FontFamily::Proportional, 8.8f, zoom);
  // The zoom readout is right-aligned 10 points inside the 242-point header column.
  painter.text(toolkit::FontFamily::Proportional, 8.8f,
               {f.x0 + 232.0f - zoom_size.x, mid - 0.5f * zoom_size.y}, pal.text_muted, zoom);

  // The bar.
  const bool dragged = view.scrollbar_drag.active();
  painter.rect_filled(l.bar_min, l.bar_max, pal.sunken_bg, 4.0f);
  painter.rect(l.bar_min, l.bar_max, pal.border, 4.0f, 0.8f);

  // Miniature map: one strip per track, a mark per clip. Marks that touch
  // on screen are drawn as one, and tracks whose strips start on one pixel
  // row share that row's marks, so the map costs what the bar can show.
  const double rate = rate_or_one(project.sample_rate);
  const float bar_h = l.bar_max.y - l.bar_min.y;
  if (!project.tracks.empty()) {
    // Each track gets an equal share of the bar height less 5 points (at least 2), and marks are
    // 1.5 to 4 points tall. With 20 tracks on a 14-point bar, h = 0.45, so several tracks start on
    // the same pixel row.
    const float h = std::max(bar_h - 5.0f, 2.0f) / static_cast<float>(project.tracks.size());
    const float mark_h = std::max(1.5f, std::min(h, 4.0f));
    // Reused from frame to frame; empty between frames.
    static thread_local std::vector<MapMark> marks;
    // row holds the floored y of the current pixel row and starts empty, so the first track always
    // opens a row. Tracks on the same row add their marks to one list, drawn in the colour of the
    // row's first track.
    std::optional<float> row;
    float row_y = 0.0f;
    float row_end = 0.0f;
    Color32 row_colour{};
    // Sorts, merges and draws the row's marks, then empties the vector for the next row. When
    // marks is empty it draws nothing.
    const auto flush = [&] {
      merge_map_marks(marks);
      for (const MapMark& m : marks) {
        painter.rect_filled({m.a, row_y}, {m.b, row_end}, row_colour, 1.0f);
      }
      marks.clear();
    };
    for (std::size_t i = 0; i < project.tracks.size(); ++i) {
      const model::Track& track = project.tracks[i];
      const float y = l.bar_min.y + 2.5f + static_cast<float>(i) * h;
      const float y_end = std::min(y + mark_h, l.bar_max.y - 2.0f);
      // A track is skipped when its strip would start at or below the point 2 points above the
      // bar's bottom.
      if (y_end <= y) {
        continue;
      }
      // An empty std::optional compares unequal to any float, so the first visible track flushes
      // an empty list and opens its row.
      if (row != std::floor(y)) {
        flush();
        row = std::floor(y);
        row_y = y;
        row_end = y_end;
        const model::Rgb c = track_colour_drawn(track.color, pal.dark);
        row_colour = Color32{c.r, c.g, c.b, 110};
      }
      // When the reach table's size differs from the clip count, map_marks looks at every clip.
      map_marks(
          track.clips, track_clip_reach(view, project, track), rate,
          [&](double seconds) { return bar_x(l, seconds); }, l, marks);
    }
    // Draws the last row, which no later row change would flush.
    flush();
  }
  const model::Selection& sel = project.selection;
  // Only a non-empty selection is drawn, at least 1.5 points wide.
  if (sel.kind != model::SelectionKind::None && sel.start < sel.end) {
    const float xa = bar_x(l, static_cast<double>(sel.start) / rate);
    const float xb = std::max(xa + 1.5f, bar_x(l, static_cast<double>(sel.end) / rate));
    painter.rect_filled({xa, l.bar_min.y + 1.0f}, {xb, l.bar_max.y - 1.0f},
                        toolkit::with_alpha(pal.selection, 75), 0.0f);
  }

  // Thumb: a light veil, given premultiplied.
  Color32 veil{};
  // The veil is given premultiplied and converted before drawing. Dragging strengthens it in both
  // themes and switches the outline to the accent colour.
  if (pal.dark) {
    veil = dragged ? Color32{43, 43, 43, 46} : Color32{28, 28, 28, 30};
  } else {
    veil = dragged ? Color32{195, 195, 195, 195} : Color32{155, 155, 155, 155};
  }
  const ImVec2 t_min{l.thumb_left, l.bar_min.y};
  const ImVec2 t_max{l.thumb_right, l.bar_max.y};
  painter.rect_filled(t_min, t_max, toolkit::from_premultiplied(veil), 4.0f);
  if (dragged) {
    painter.rect(t_min, t_max, pal.accent, 4.0f, 1.3f);
  } else {
    painter.rect(t_min, t_max, pal.border_strong, 4.0f, 1.0f);
  }
  // Grip lines appear only on thumbs at least 24 points wide, 4 points in from each side.
  if (l.thumb_right - l.thumb_left >= 24.0f) {
    const float cy = 0.5f * (l.bar_min.y + l.bar_max.y);
    const Color32 grip = dragged ? pal.accent : pal.text_muted;
    for (const float gx : {l.thumb_left + 4.0f, l.thumb_right - 4.0f}) {
      painter.line({gx, cy - 3.0f}, {gx, cy + 3.0f}, grip, 1.2f);
    }
  }

  // bar_x holds a playhead past the content end at the span's right end.
  const float xp = bar_x(l, static_cast<double>(playhead) / rate);
  painter.line({xp, l.bar_min.y + 1.0f}, {xp, l.bar_max.y - 1.0f}, pal.playhead, 1.5f);
}

void draw_timeline_footer(toolkit::Painter& painter, const model::Timeline& project,
                          TimelineViewState& view, const toolkit::ThemePalette& palette,
                          toolkit::Language language, float left, float top, float right,
                          float bottom, std::uint64_t playhead) {
  const FooterGeometry f{left, top, right, bottom};
  const float lane_left = left + kHeaderWidth;
  const double project_s = model::project_duration_secs(project);

  // The visible-range area under the header column zooms to fit.
  const ImRect range_rect({left, top}, {lane_left, bottom});
  const ImGuiID range_id = ImGui::GetID("timeline_hscroll_footer");
  const toolkit::PointerResponse range = toolkit::pointer_response(range_id, range_rect);
  toolkit::record_widget_rect("timeline_hscroll_footer", range_rect);
  // The hover text is shown only while the pointer is over the readout area.
  if (range.hovered) {
    toolkit::set_cursor(CursorIcon::PointingHand);
    toolkit::show_hover_text(palette, range_id, true,
                             widgets::platform_shortcut_text(tr(language, kFooterRangeHover)));
  }
  if (range.clicked) {
    // A single click on the readout area zooms to fit the project, the same as a double click on
    // the bar.
    zoom_to_fit_duration(view, project_s);
  }

  // The scroll bar, laid out before its input so the press sees this
  // frame's thumb.
  ScrollbarLayout layout = scrollbar_layout(f, view, project_s);
  const ImRect bar_rect(layout.bar_min, layout.bar_max);
  // Input is skipped when the bar has no area, for example when the footer is narrower than the
  // header column plus the 6-point inset.
  if (bar_rect.GetWidth() > 0.0f && bar_rect.GetHeight() > 0.0f) {
    const toolkit::PointerResponse r =
        toolkit::pointer_response(ImGui::GetID("timeline_hscroll_bar"), bar_rect);
    toolkit::record_widget_rect("timeline_hscroll_bar", bar_rect);
    // The lane width given here, right minus lane_left, is the same width scrollbar_layout used to
    // compute visible_s.
    const ScrollbarInputResult in = scrollbar_input(view, layout, right - lane_left, project_s, r);
    if (in.cursor) {
      toolkit::set_cursor(*in.cursor);
    }
    // Laid out again so the strip shows the scroll and zoom that this frame's input has just set.
    layout = scrollbar_layout(f, view, project_s);
  }
  draw_footer_strip(painter, project, view, palette, f, layout, playhead);
}

}  // namespace vorlane::ui::timeline
