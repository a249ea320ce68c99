/*
 * Computes where a clip and its fade handles sit in a lane and decides what a press or hover at a
 * point would grab. clip_handle_layout maps the clip's frames to points through a TimeAxis.
 * hit_test_timeline builds that layout for each clip and checks in a fixed order: Razor, fade
 * handles, trim edges, the playhead under Smart Select, clip bodies, then the playhead under Move.
 * Every step walks the clips from the end of the list, so the later clip wins. hover_cursor and
 * draw_handle_dots reuse the same hit and layout, so cursors and dots match what a press would
 * grab.
 */
#include "ui/timeline/clip_hit.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

#include "ui/timeline/lane_layout.hpp"
#include "ui/timeline/timeline_coords.hpp"

namespace vorlane::ui::timeline {

namespace {

// The clip body is widened by these amounts for the hover test and the trim edges: 6 points
// sideways and 2 up and down.
constexpr float kHoverSlackX = 6.0f;
constexpr float kHoverSlackY = 2.0f;
// A press within 5.5 points of the playhead's x grabs it, but only while the playhead lies in the
// lane or within 4 points outside either edge.
constexpr float kPlayheadReach = 5.5f;
constexpr float kPlayheadLaneSlack = 4.0f;
// A clip this narrow offers no new fade, only the fades it has.
constexpr float kMinFadeOfferWidth = 22.0f;
// Offered fades show their dots only from this width on.
constexpr float kMinFadeDotWidth = 44.0f;

// The frame where the fade-out begins, clamped to 0 rather than wrapping when the fade is longer
// than the end frame; for example, end 1000 with a 200-frame fade gives 800.
std::uint64_t fade_out_start(const model::Clip& clip) noexcept {
  const std::uint64_t end = clip.end();
  return end > clip.fade_out_frames ? end - clip.fade_out_frames : 0;
}

// The frame where the fade-in ends; if the unsigned sum wraps, which shows as a result below the
// start, it saturates to UINT64_MAX.
std::uint64_t fade_in_end(const model::Clip& clip) noexcept {
  const std::uint64_t f = clip.timeline_start + clip.fade_in_frames;
  return f < clip.timeline_start ? UINT64_MAX : f;
}

float distance(ImVec2 a, float x, float y) noexcept {
  return std::hypot(a.x - x, a.y - y);
}

bool in_body_band(const ClipHandleLayout& l, float y) noexcept {
  return l.body_top - kHoverSlackY <= y && y <= l.body_bottom + kHoverSlackY;
}

// The fade handle a press at (x, y) grabs on this clip, if any.
std::optional<ClipDragKind> fade_handle_hit(const model::Clip& clip, const ClipHandleLayout& l,
                                            float x, float y) noexcept {
  const bool has_in = clip.fade_in_frames > 0;
  const bool has_out = clip.fade_out_frames > 0;
  // A clip narrower than 22 points with no fades offers no handle; with a fade, its existing
  // handles can still be grabbed.
  if (l.x1 - l.x0 < kMinFadeOfferWidth && !has_in && !has_out) {
    return std::nullopt;
  }
  std::optional<float> d_in;
  std::optional<float> d_out;
  // A missing fade-in is offered only once the pointer is at least 1 point inside the start edge,
  // which leaves the edge itself to the trim. Existing handles answer within 8.5 points and
  // offered ones within 7.5.
  if (has_in || x >= l.x0 + 1.0f) {
    const float d = distance(l.fade_in_handle, x, y);
    if (d <= (has_in ? 8.5f : 7.5f)) {
      d_in = d;
    }
  }
  if (has_out || x <= l.x1 - 1.0f) {
    const float d = distance(l.fade_out_handle, x, y);
    if (d <= (has_out ? 8.5f : 7.5f)) {
      d_out = d;
    }
  }
  // When both handles are in reach, the nearer one wins; a tie goes to the fade-in.
  if (d_in && (!d_out || *d_in <= *d_out)) {
    return ClipDragKind::FadeIn;
  }
  if (d_out) {
    return ClipDragKind::FadeOut;
  }
  return std::nullopt;
}

std::optional<ClipDragKind> trim_edge_hit(const ClipHandleLayout& l, float x) noexcept {
  const float width = std::max(l.x1 - l.x0, 1.0f);
  // The grab zone is 7 points on clips 24 points or wider; narrower clips use a quarter of their
  // width, kept within 2.5 to 6. For example, a width of 16 gives 4, and a width of 8 gives 2.5,
  // clamped up from 2.
  const float zone = width >= 24.0f ? 7.0f : std::clamp(width * 0.25f, 2.5f, 6.0f);
  const float dl = std::fabs(x - l.x0);
  const float dr = std::fabs(x - l.x1);
  // The start edge wins if it is in reach and either it is the nearer edge (ties included) or the
  // end edge is out of reach.
  if (dl <= zone && (dl <= dr || dr > zone)) {
    return ClipDragKind::TrimStart;
  }
  if (dr <= zone) {
    return ClipDragKind::TrimEnd;
  }
  return std::nullopt;
}

TimelineHit clip_handle(std::uint64_t clip_id, ClipDragKind kind) {
  TimelineHit h;
  h.target = HitTarget::ClipHandle;
  h.clip_id = clip_id;
  h.kind = kind;
  return h;
}

}  // namespace

ClipHandleLayout clip_handle_layout(const model::Clip& clip, const LaneRect& lane,
                                    std::uint32_t rate, double scroll_s, double px_per_s) noexcept {
  const TimeAxis axis{lane.left, scroll_s, px_per_s, rate};
  ClipHandleLayout l;
  l.x0 = axis.x_of_frame(clip.timeline_start);
  l.x1 = axis.x_of_frame(clip.end());
  l.body_top = lane.top + kClipInset;
  l.body_bottom = lane.bottom - kClipInset;
  // The title band is kTitleBand tall below the body top, but never reaches past the body bottom
  // on a short lane.
  l.band_bottom = std::min(l.body_top + kTitleBand, l.body_bottom);
  const float mid = (l.x0 + l.x1) * 0.5f;
  // Existing fade handles follow their fade's frame but stay 5 points inside each edge; lo and hi
  // meet at the middle, so on a clip under 10 points wide both handles are pinned to its center.
  const float lo = std::min(l.x0 + 5.0f, mid);
  const float hi = std::max(l.x1 - 5.0f, mid);
  // An offered handle for an absent fade sits 7.5 points in from its edge, or at the middle of a
  // clip narrower than 15 points.
  const float hx_in = clip.fade_in_frames > 0
                          ? std::clamp(axis.x_of_frame(fade_in_end(clip)), lo, hi)
                          : std::min(l.x0 + 7.5f, mid);
  const float hx_out = clip.fade_out_frames > 0
                           ? std::clamp(axis.x_of_frame(fade_out_start(clip)), lo, hi)
                           : std::max(l.x1 - 7.5f, mid);
  // Handles sit 5 points below the title band but at least 4 points above the body bottom.
  const float hy = std::min(l.band_bottom + 5.0f, l.body_bottom - 4.0f);
  l.fade_in_handle = {hx_in, hy};
  l.fade_out_handle = {hx_out, hy};
  return l;
}

TimelineHit hit_test_timeline(std::span<const model::Clip> clips, float x, float y,
                              const LaneRect& lane, std::uint32_t rate, std::uint64_t playhead,
                              const TimelineViewState& view) noexcept {
  const auto layout = [&](const model::Clip& c) {
    return clip_handle_layout(c, lane, rate, view.scroll_s, view.px_per_s);
  };
  const auto topmost_first = [&]() { return clips | std::views::reverse; };

  // The hovered clip is found apart from the target and is attached by with_hover to every hit
  // that is returned, including an empty one.
  std::optional<std::uint64_t> hovered;
  for (const model::Clip& c : topmost_first()) {
    const ClipHandleLayout l = layout(c);
    if (l.x0 - kHoverSlackX <= x && x <= l.x1 + kHoverSlackX && in_body_band(l, y)) {
      hovered = c.id;
      break;
    }
  }
  const auto with_hover = [&](TimelineHit h) {
    h.hovered_clip = hovered;
    return h;
  };

  // Razor takes over the whole lane: the cut position is always the pointer, and the clip is the
  // topmost one whose unwidened span holds x, whatever y is.
  if (view.edit_tool == EditTool::Razor) {
    TimelineHit h;
    h.target = HitTarget::Razor;
    h.pointer_x = x;
    for (const model::Clip& c : topmost_first()) {
      const ClipHandleLayout l = layout(c);
      if (l.x0 <= x && x <= l.x1) {
        h.clip_id = c.id;
        break;
      }
    }
    return with_hover(h);
  }

  // Fade handles of every clip come before any trim edge: a handle sits
  // close to the start edge of a narrow clip.
  for (const model::Clip& c : topmost_first()) {
    // Fade handles are tested by distance alone, without the body band that trim edges require
    // below.
    if (const auto kind = fade_handle_hit(c, layout(c), x, y)) {
      return with_hover(clip_handle(c.id, *kind));
    }
  }
  for (const model::Clip& c : topmost_first()) {
    const ClipHandleLayout l = layout(c);
    if (!in_body_band(l, y)) {
      continue;
    }
    if (const auto kind = trim_edge_hit(l, x)) {
      return with_hover(clip_handle(c.id, *kind));
    }
  }

  const TimeAxis axis{lane.left, view.scroll_s, view.px_per_s, rate};
  const float xp = axis.x_of_frame(playhead);
  // Only x is compared with the playhead; a press anywhere up and down the lane can grab it.
  const bool near_playhead = lane.left - kPlayheadLaneSlack <= xp &&
                             xp <= lane.right + kPlayheadLaneSlack &&
                             std::fabs(x - xp) <= kPlayheadReach;
  TimelineHit grab_playhead;
  grab_playhead.target = HitTarget::Playhead;
  grab_playhead.pointer_y = y;
  // Smart Select lets the playhead win over clip bodies, while Move tests bodies first and falls
  // back to the playhead after.
  if (view.edit_tool == EditTool::SmartSelect && near_playhead) {
    return with_hover(grab_playhead);
  }

  for (const model::Clip& c : topmost_first()) {
    const ClipHandleLayout l = layout(c);
    // Under Smart Select only the title band grabs a clip: the body below
    // selects time.
    const float grab_bottom =
        view.edit_tool == EditTool::SmartSelect ? l.band_bottom : l.body_bottom;
    // Bodies use the unwidened span, so a press that lands only in the hover slack never starts a
    // Move.
    if (l.x0 <= x && x <= l.x1 && l.body_top <= y && y <= l.body_bottom && y <= grab_bottom) {
      return with_hover(clip_handle(c.id, ClipDragKind::Move));
    }
  }
  if (view.edit_tool == EditTool::Move && near_playhead) {
    return with_hover(grab_playhead);
  }
  return with_hover(TimelineHit{});
}

toolkit::CursorIcon hover_cursor(const TimelineHit& hit, EditTool tool) noexcept {
  using toolkit::CursorIcon;
  switch (hit.target) {
    case HitTarget::ClipHandle:
      return hit.kind == ClipDragKind::Move ? CursorIcon::Grab : CursorIcon::ResizeHorizontal;
    case HitTarget::Playhead:
      return CursorIcon::ResizeHorizontal;
    case HitTarget::Razor:
      return CursorIcon::Crosshair;
    case HitTarget::Nothing:
      break;
  }
  // With nothing under the pointer, Smart Select shows a text cursor, because a press on the empty
  // lane selects time.
  return tool == EditTool::SmartSelect ? CursorIcon::Text : CursorIcon::Default;
}

void draw_handle_dots(toolkit::Painter& painter, std::span<const model::Clip> clips,
                      const LaneRect& lane, std::uint32_t rate, const TimelineViewState& view,
                      const toolkit::ThemePalette& palette, const HandleDotsInput& in) {
  const auto handle_in_lane = [&](ImVec2 h) {
    return lane.left - 4.0f <= h.x && h.x <= lane.right + 4.0f;
  };
  const auto fade_dots = [&](const model::Clip& c) {
    const ClipHandleLayout l = clip_handle_layout(c, lane, rate, view.scroll_s, view.px_per_s);
    // Clips entirely outside the lane or narrower than kNarrowClipWidth get no dots.
    if (l.x0 > lane.right || l.x1 < lane.left || l.x1 - l.x0 < kNarrowClipWidth) {
      return;
    }
    if (c.fade_in_frames > 0 && handle_in_lane(l.fade_in_handle)) {
      painter.circle_filled(l.fade_in_handle, 3.1f, palette.surface);
      painter.circle(l.fade_in_handle, 3.1f, palette.accent, 1.2f);
    }
    if (c.fade_out_frames > 0 && handle_in_lane(l.fade_out_handle)) {
      painter.circle_filled(l.fade_out_handle, 3.1f, palette.surface);
      painter.circle(l.fade_out_handle, 3.1f, palette.accent, 1.2f);
    }
  };
  // With `drawn` set, only those indices are visited, and any index past the end of clips is
  // skipped.
  if (in.drawn) {
    for (const std::size_t i : *in.drawn) {
      if (i < clips.size()) {
        fade_dots(clips[i]);
      }
    }
  } else {
    for (const model::Clip& c : clips) {
      fade_dots(c);
    }
  }

  // Dots for offered fades appear only when the lane is hovered over a clip, the tool is not
  // Razor, and no clip drag or playhead grab runs in this row.
  if (!in.lane_hovered || in.clip_drag_in_row || in.tool == EditTool::Razor ||
      in.playhead_grabbed_in_row || !in.hovered_clip) {
    return;
  }
  // The hovered clip is looked up in near_pointer when it is given, else in all clips; if it is
  // not found, nothing more is drawn.
  const std::span<const model::Clip> candidates = in.near_pointer.value_or(clips);
  const auto it = std::ranges::find(candidates, *in.hovered_clip, &model::Clip::id);
  if (it == candidates.end()) {
    return;
  }
  const ClipHandleLayout l = clip_handle_layout(*it, lane, rate, view.scroll_s, view.px_per_s);
  // Offered dots need at least 44 points of width, twice the 22 from which a press can already
  // create a fade.
  if (l.x1 - l.x0 < kMinFadeDotWidth) {
    return;
  }
  const toolkit::Color32 outline = palette.text_muted;
  // Only handles of missing fades get the muted dot; existing fades got accent dots above.
  if (it->fade_in_frames == 0) {
    painter.circle_filled(l.fade_in_handle, 3.0f, palette.surface);
    painter.circle(l.fade_in_handle, 3.0f, outline, 1.0f);
  }
  if (it->fade_out_frames == 0) {
    painter.circle_filled(l.fade_out_handle, 3.0f, palette.surface);
    painter.circle(l.fade_out_handle, 3.0f, outline, 1.0f);
  }
}

}  // namespace vorlane::ui::timeline
