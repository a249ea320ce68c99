// Sections: snap naming, flash and readouts, the pill, guides, decorations.

#include "ui/timeline/snap_guides.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "ui/timeline/label_truncation.hpp"
#include "ui/timeline/lane_layout.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/local_format.hpp"
#include "ui/toolkit/time_format.hpp"

namespace vorlane::ui::timeline {

using toolkit::Color32;
using toolkit::with_alpha;

namespace {}  // namespace

// ---- snap naming ----------------------------------------------------------------

std::vector<LocalText> snap_label_texts() {
  // Returns the seven label tables declared in the header, in declaration order; a table added to
  // the header must also be added here to appear in this list.
  return {kSnapButtSplice, kSnapStartAligned,  kSnapEndAligned, kSnapMarker,
          kSnapPlayhead,   kSnapTimelineStart, kSnapExactMatch};
}

// The name fills the table's single `{}` placeholder in the chosen language; no truncation happens
// here, so the caller cuts it.
std::string format_exact_match(toolkit::Language language, std::string_view name) {
  return toolkit::tr_format(language, kSnapExactMatch, name);
}

// Makes one pass over every clip of every track. Each clip edge lying on `c` becomes a partner,
// whatever its rank, and may offer a ranked clip label. Example: the dragged clip's end moves to
// frame 4800, a clip on the same track starts at 4800, and a clip on another track ends there. The
// guide gets both as partners, and the label is the rank-0 butt splice, which beats the rank-2 end
// alignment. Markers, the playhead and frame 0 are tried only when no clip edge offered a label.
std::optional<SnapGuide> describe_snap_target(const model::Timeline& project,
                                              std::uint64_t track_id, std::uint64_t clip_id,
                                              ClipEdge edge, std::uint64_t c,
                                              std::uint64_t playhead, toolkit::Language language) {
  SnapGuide guide;
  guide.frame = c;
  // The best label so far: its rank (0 best) and its table and name.
  int best_rank = 3;
  const LocalText* best_table = nullptr;
  const model::Clip* best_clip = nullptr;
  // The comparison is strict, so among offers of equal rank the first one found in track and clip
  // order keeps the label.
  const auto offer = [&](int rank, const LocalText& table, const model::Clip& clip) {
    if (rank < best_rank) {
      best_rank = rank;
      best_table = &table;
      best_clip = &clip;
    }
  };
  for (const model::Track& track : project.tracks) {
    const bool same_track = track.id == track_id;
    for (const model::Clip& clip : track.clips) {
      // Skips the dragged clip itself, so its own edges never become partners or name the frame.
      if (clip.id == clip_id) {
        continue;
      }
      // A clip starting on `c` is recorded with partner edge 1. It is a butt splice only when the
      // dragged clip's end meets it on the same track; otherwise it is a start alignment.
      if (clip.timeline_start == c) {
        guide.partners.push_back({track.id, clip.id, 1});
        if (edge == ClipEdge::End && same_track) {
          offer(0, kSnapButtSplice, clip);
        } else {
          offer(same_track ? 1 : 2, kSnapStartAligned, clip);
        }
      }
      // A clip ending on `c` is recorded with partner edge 0. It is a butt splice only when the
      // dragged clip's start meets it on the same track.
      if (clip.end() == c) {
        guide.partners.push_back({track.id, clip.id, 0});
        if (edge == ClipEdge::Start && same_track) {
          offer(0, kSnapButtSplice, clip);
        } else {
          offer(same_track ? 1 : 2, kSnapEndAligned, clip);
        }
      }
    }
  }
  // A clip label wins over markers, the playhead and frame 0, even when one of those also lies on
  // `c`; the clip's name is cut to `kSnapClipNameChars`.
  if (best_table != nullptr) {
    guide.label = toolkit::tr_format(language, *best_table,
                                     truncate_label(best_clip->name, kSnapClipNameChars));
    return guide;
  }
  // Takes the first marker in list order whose frame equals `c`. When several markers share a
  // frame, the others are not named.
  const auto marker = std::ranges::find(project.markers, c, &model::Marker::frame);
  if (marker != project.markers.end()) {
    guide.label = toolkit::tr_format(language, kSnapMarker,
                                     truncate_label(marker->name, kSnapMarkerNameChars));
  } else if (c == playhead) {
    guide.label = std::string(toolkit::tr(language, kSnapPlayhead));
  } else if (c == 0) {
    guide.label = std::string(toolkit::tr(language, kSnapTimelineStart));
  } else {
    // Nothing lies on `c`, so there is no guide.
    return std::nullopt;
  }
  return guide;
}

// ---- flash and readouts ------------------------------------------------------------

float snap_flash(double seconds) noexcept {
  // A negative elapsed time is clamped to 0, which gives full strength 1. Written as `!(t <
  // limit)`, the test also returns 0 for a NaN, since NaN passes through `std::max` here. Example:
  // t = 0.09 gives k = 0.5 and strength 0.25.
  const double t = std::max(seconds, 0.0);
  if (!(t < kSnapFlashSeconds)) {
    return 0.0f;
  }
  const double k = 1.0 - t / kSnapFlashSeconds;
  return static_cast<float>(k * k);
}

std::string readout_time(std::uint64_t frame, std::uint32_t rate) {
  // Converts frames to seconds by dividing by `rate_or_one(rate)` before formatting.
  return toolkit::format_min_sec(static_cast<double>(frame) / rate_or_one(rate), 3, 2);
}

// Each readout shows the state of the clip as it is now, during the drag. Move shows the start
// time, trims show the moved edge's time and the length, and fades show only their own length.
// Example: at rate 48000 a clip 96000 frames long reads "(2.00s)".
std::string clip_drag_readout(ClipDragKind kind, const model::Clip& clip, std::uint32_t rate) {
  const double r = rate_or_one(rate);
  const double length_s = static_cast<double>(clip.length) / r;
  switch (kind) {
    case ClipDragKind::Move:
      return fmt::format("Move · {}", readout_time(clip.timeline_start, rate));
    case ClipDragKind::TrimStart:
      return fmt::format("Trim L · {} ({:.2f}s)", readout_time(clip.timeline_start, rate),
                         length_s);
    case ClipDragKind::TrimEnd:
      return fmt::format("Trim R · {} ({:.2f}s)", readout_time(clip.end(), rate), length_s);
    case ClipDragKind::FadeIn:
      return fmt::format("Fade In · {:.2f}s", static_cast<double>(clip.fade_in_frames) / r);
    case ClipDragKind::FadeOut:
      return fmt::format("Fade Out · {:.2f}s", static_cast<double>(clip.fade_out_frames) / r);
  }
  // Reached only for a `kind` value outside the enumerators; yields an empty readout.
  return {};
}

std::string cut_readout(std::uint64_t frame, std::uint32_t rate) {
  return fmt::format("Cut · {}", readout_time(frame, rate));
}

std::string snapped_readout(std::string_view readout, std::string_view label) {
  // Two spaces and a diamond separate the readout from the snap label it gains.
  return fmt::format("{}  ◆ {}", readout, label);
}

// ---- the pill ----------------------------------------------------------------------

PillRect drag_label_rect(const LaneRect& lane, float centre_x, float top,
                         std::size_t codepoints) noexcept {
  // The width grows 5.9 points per code point plus 16 of padding, held to [58, 320]. Example: 10
  // code points give 75; 3 give 33.7, raised to 58.
  const float w = std::clamp(5.9f * static_cast<float>(codepoints) + 16.0f, 58.0f, 320.0f);
  constexpr float kHeight = 18.0f;
  const ImVec2 lo{lane.left + 4.0f, lane.top + 4.0f};
  // The upper bounds are raised to the lower ones so that `std::clamp` always gets ordered bounds.
  // In a lane narrower than the pill plus 8, the pill therefore sits at the left inset and runs
  // past the right edge.
  const ImVec2 hi{std::max(lo.x, lane.right - (w + 4.0f)), std::max(lo.y, lane.bottom - 22.0f)};
  // Example: a 75-wide pill centred at x = 100 in a lane with left edge 0 starts at 62.5, unless
  // that falls outside [left + 4, right − 79].
  const ImVec2 min{std::clamp(centre_x - w * 0.5f, lo.x, hi.x), std::clamp(top, lo.y, hi.y)};
  return {min, {min.x + w, min.y + kHeight}};
}

void draw_drag_label(toolkit::Painter& painter, Color32 surface, Color32 text_colour,
                     const LaneRect& lane, float centre_x, float top, std::string_view text,
                     std::optional<Color32> accent) {
  // Sizes the pill by code points, not bytes, so multi-byte labels get the width of their
  // characters.
  const PillRect r = drag_label_rect(lane, centre_x, top, toolkit::codepoint_count(text));
  painter.rect_filled(r.min, r.max, accent.value_or(text_colour), 4.0f);
  painter.rect(r.min, r.max, surface, 4.0f, 0.9f);
  constexpr float kSize = 9.5f;
  const ImVec2 extent = painter.text_size(toolkit::FontFamily::Monospace, kSize, text);
  // Centres the measured text extent inside the pill on both axes.
  const ImVec2 pos{(r.min.x + r.max.x - extent.x) * 0.5f, (r.min.y + r.max.y - extent.y) * 0.5f};
  painter.text(toolkit::FontFamily::Monospace, kSize, pos,
               accent ? Color32{255, 255, 255, 255} : surface, text);
}

// ---- guides ------------------------------------------------------------------------

namespace {

// A bar along the edge at x with 8-long ticks at both ends pointing `dir`.
void edge_bar(toolkit::Painter& painter, float x, float top, float bottom, float dir, float width,
              Color32 colour) {
  // The main bar spans the edge; the two 8-long ticks at its ends point to the side given by
  // `dir`.
  painter.line({x, top}, {x, bottom}, colour, width);
  painter.line({x, top}, {x + 8.0f * dir, top}, colour, 2.0f);
  painter.line({x, bottom}, {x + 8.0f * dir, bottom}, colour, 2.0f);
}

void diamond(toolkit::Painter& painter, ImVec2 c, float half, Color32 fill, Color32 outline) {
  // The points run top, right, bottom, left; the shape is filled, then the same points are
  // outlined as a closed loop.
  const std::array<ImVec2, 4> pts = {ImVec2{c.x, c.y - half}, ImVec2{c.x + half, c.y},
                                     ImVec2{c.x, c.y + half}, ImVec2{c.x - half, c.y}};
  painter.convex_polygon_filled(pts, fill);
  painter.polyline(pts, outline, 1.1f, true);
}

// The pointer points into `track.clips` and stays valid only while that vector is unchanged.
const model::Clip* find_clip(const model::Track& track, std::uint64_t clip_id) {
  const auto it = std::ranges::find(track.clips, clip_id, &model::Clip::id);
  return it == track.clips.end() ? nullptr : &*it;
}

void draw_guide(toolkit::Painter& painter, const SnapGuide& guide, const model::Track& track,
                const TimelineViewState& view, const toolkit::ThemePalette& pal,
                const LaneRect& lane, std::uint32_t rate, float s) {
  const TimeAxis axis{lane.left, view.scroll_s, view.px_per_s, rate};
  const float x = axis.x_of_frame(guide.frame);
  // Guides more than 10 points outside the lane are skipped; those just outside are still drawn so
  // their glow reaches the edge.
  if (x < lane.left - 10.0f || x > lane.right + 10.0f) {
    return;
  }
  const Color32 green = pal.success;
  // Flash strength `s` widens the glow from a half-width of 2.5 to 6 and raises its alpha from 20
  // to 54. At s = 1 the line is also 2.2 thick instead of 1.4.
  const float glow = 2.5f + 3.5f * s;
  painter.rect_filled({x - glow, lane.top}, {x + glow, lane.bottom},
                      with_alpha(green, static_cast<std::uint8_t>(20 + std::floor(34.0f * s))),
                      0.0f);
  painter.line({x, lane.top}, {x, lane.bottom}, green, 1.4f + 0.8f * s);

  const float bar_top = lane.top + 5.0f;
  const float bar_bottom = lane.bottom - 5.0f;
  // Records whether any edge bar was drawn in this lane. The diamonds mark only lanes that have
  // one.
  bool drew = false;
  for (const SnapPartner& p : guide.partners) {
    // The guide line runs through every lane, but partner bars appear only in the partner's own
    // lane, and only while that clip still exists there.
    if (p.track_id != track.id || find_clip(track, p.clip_id) == nullptr) {
      continue;
    }
    // Partner edge 1 is the partner's start, so the ticks point right, onto the clip; edge 0 is
    // its end, so they point left.
    edge_bar(painter, x, bar_top, bar_bottom, p.edge == 1 ? 1.0f : -1.0f, 2.5f + 0.6f * s, green);
    drew = true;
  }
  // Adds the dragged clip's own bar in its lane. The start is tested before the end, so a clip
  // with both edges on the frame gets a right-pointing bar.
  if (view.snap_track_id == track.id) {
    if (const model::Clip* dragged = find_clip(track, view.snap_clip_id)) {
      std::optional<float> dir;
      if (dragged->timeline_start == guide.frame) {
        dir = 1.0f;
      } else if (dragged->end() == guide.frame) {
        dir = -1.0f;
      }
      if (dir) {
        edge_bar(painter, x, bar_top, bar_bottom, *dir, 2.6f + 0.7f * s, green);
        drew = true;
      }
    }
  }
  if (drew) {
    const float half = 3.7f + 1.5f * s;
    diamond(painter, {x, bar_top}, half, pal.surface, green);
    diamond(painter, {x, bar_bottom}, half, pal.surface, green);
  }
}

}  // namespace

void keep_frames_coming() {
  // Without a toolkit context this does nothing; otherwise it flags an animation so the frame loop
  // keeps producing frames.
  if (toolkit::ToolkitContext* tc = toolkit::toolkit_context()) {
    tc->animation_running = true;
  }
}

void draw_snap_guides(toolkit::Painter& painter, const model::Track& track,
                      const TimelineViewState& view, const toolkit::ThemePalette& palette,
                      const LaneRect& lane, std::uint32_t rate, float flash) {
  // With no snap record there are no guides. A second guide, when present, is drawn at the same
  // flash strength.
  if (!view.snap_guides) {
    return;
  }
  draw_guide(painter, view.snap_guides->snap_guide, track, view, palette, lane, rate, flash);
  if (view.snap_guides->snap_guide2) {
    draw_guide(painter, *view.snap_guides->snap_guide2, track, view, palette, lane, rate, flash);
  }
}

void draw_lane_snap_guides(toolkit::Painter& painter, const model::Track& track,
                           const TimelineViewState& view, const toolkit::ThemePalette& palette,
                           const LaneRect& lane, std::uint32_t rate) {
  if (!view.snap_guides) {
    return;
  }
  // Seconds elapsed on the steady clock since `view.flash_stamp`.
  const double t =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - view.flash_stamp).count();
  const float s = snap_flash(t);
  // Frames are requested only while the flash is still fading. After 0.18 s the guides stay
  // visible at strength 0, but the loop is no longer driven for them.
  if (s > 0.0f) {
    keep_frames_coming();
  }
  draw_snap_guides(painter, track, view, palette, lane, rate, s);
}

// ---- decorations ---------------------------------------------------------------------

namespace {

// A filled arrow head with its tip at (tip_x, y) pointing `dir` (−1 left,
// +1 right), `depth` long and ±`half_height` high at its base.
void arrow_head(toolkit::Painter& painter, float tip_x, float y, float dir, float depth,
                float half_height, Color32 colour) {
  // The base lies `depth` behind the tip, against `dir`. For dir = −1 the base is to the right of
  // the tip.
  const float base = tip_x - dir * depth;
  painter.triangle_filled({tip_x, y}, {base, y - half_height}, {base, y + half_height}, colour);
}

// Holds references only, so it must not outlive the painter, palette and lane it was built from.
struct DecorationContext {
  toolkit::Painter& painter;
  const toolkit::ThemePalette& pal;
  const LaneRect& lane;
  std::uint32_t rate;
};

void move_decoration(const DecorationContext& d, const ClipHandleLayout& l, bool dragging,
                     Color32 colour, const std::string* readout, std::optional<Color32> accent) {
  // Works on the part of the clip that is visible inside the lane. The top line needs more than 8
  // points of width; the grip dots need 64.
  const float left = std::max(l.x0, d.lane.left);
  const float right = std::min(l.x1, d.lane.right);
  const float width = right - left;
  if (width > 8.0f) {
    d.painter.line({left + 3.0f, l.body_top + 1.0f}, {right - 3.0f, l.body_top + 1.0f}, colour,
                   2.0f);
  }
  if (width >= 64.0f) {
    const float mid = (l.body_top + l.band_bottom) * 0.5f;
    const Color32 dot = with_alpha(d.pal.text, dragging ? 210 : 135);
    // Six dots in three columns, 17.4, 14 and 10.6 points left of the visible right edge, and two
    // rows 2.2 points above and below the middle of the body. They are drawn brighter while
    // dragging.
    for (const float dx : {-14.0f - 3.4f, -14.0f, -14.0f + 3.4f}) {
      for (const float dy : {-2.2f, 2.2f}) {
        d.painter.circle_filled({right + dx, mid + dy}, 1.0f, dot);
      }
    }
  }
  if (readout != nullptr) {
    draw_drag_label(d.painter, d.pal.surface, d.pal.text, d.lane, (left + right) * 0.5f,
                    l.band_bottom + 6.0f, *readout, accent);
  }
}

void trim_decoration(const DecorationContext& d, const ClipHandleLayout& l, float x, bool dragging,
                     Color32 colour, const std::string* readout, std::optional<Color32> accent) {
  // Trim handles more than 10 points outside the lane are not drawn, and neither is their readout.
  if (x < d.lane.left - 10.0f || x > d.lane.right + 10.0f) {
    return;
  }
  d.painter.line({x, l.body_top + 2.0f}, {x, l.body_bottom - 2.0f}, colour, 2.0f);
  const float half_w = dragging ? 3.0f : 2.5f;
  // The grip is 44% of the body below the band, held to [16, 30]. Example: a 50-point body gives
  // 22.
  const float h = std::clamp((l.body_bottom - l.band_bottom) * 0.44f, 16.0f, 30.0f);
  const float ym = (l.band_bottom + l.body_bottom) * 0.5f;
  const ImVec2 gmin{x - half_w, ym - h * 0.5f};
  const ImVec2 gmax{x + half_w, ym + h * 0.5f};
  d.painter.rect_filled(gmin, gmax, colour, 3.0f);
  d.painter.rect(gmin, gmax, d.pal.surface, 3.0f, 1.0f);
  d.painter.line({x, ym - 0.24f * h}, {x, ym + 0.24f * h}, with_alpha(d.pal.surface, 210), 1.0f);
  arrow_head(d.painter, x - (half_w + 6.5f), ym, -1.0f, 3.6f, 2.592f, colour);
  arrow_head(d.painter, x + (half_w + 6.5f), ym, 1.0f, 3.6f, 2.592f, colour);
  if (readout != nullptr) {
    draw_drag_label(d.painter, d.pal.surface, d.pal.text, d.lane, x, l.band_bottom + 6.0f, *readout,
                    accent);
  }
}

void fade_decoration(const DecorationContext& d, const model::Clip& clip, const ClipHandleLayout& l,
                     bool fade_in, bool dragging, const std::string* readout) {
  const Color32 accent = d.pal.accent;
  const ImVec2 h = fade_in ? l.fade_in_handle : l.fade_out_handle;
  const std::uint64_t fade = fade_in ? clip.fade_in_frames : clip.fade_out_frames;
  // An unfaded edge gets a faint slope hint across 40% of the clip's width, capped at 22. Example:
  // a 30-point clip gives 12. A nonzero fade draws no slope here.
  if (fade == 0) {
    const float dd = std::min(0.4f * (l.x1 - l.x0), 22.0f);
    const Color32 slope = with_alpha(accent, 130);
    if (fade_in) {
      d.painter.line({l.x0, l.body_bottom}, {l.x0 + dd, l.band_bottom}, slope, 1.1f);
    } else {
      d.painter.line({l.x1 - dd, l.band_bottom}, {l.x1, l.body_bottom}, slope, 1.1f);
    }
  }
  // The handle grows while dragging and fills with the accent. The outer ring is drawn 1.1 beyond
  // the accent ring in the surface colour.
  const float r = dragging ? 5.4f : 4.8f;
  d.painter.circle(h, r + 1.1f, d.pal.surface, 1.1f);
  d.painter.circle_filled(h, r, dragging ? accent : d.pal.surface);
  d.painter.circle(h, r, accent, 1.8f);
  arrow_head(d.painter, h.x - (r + 6.5f), h.y, -1.0f, 3.2f, 2.304f, accent);
  arrow_head(d.painter, h.x + (r + 6.5f), h.y, 1.0f, 3.2f, 2.304f, accent);
  if (readout != nullptr) {
    // Fade readouts never take the snap accent; the pill hangs 12 below the handle.
    draw_drag_label(d.painter, d.pal.surface, d.pal.text, d.lane, h.x, h.y + 12.0f, *readout,
                    std::nullopt);
  }
}

void playhead_decoration(const DecorationContext& d, std::uint64_t playhead, bool recording,
                         std::optional<float> pointer_y, bool grabbed,
                         const TimelineViewState& view) {
  const TimeAxis axis{d.lane.left, view.scroll_s, view.px_per_s, d.rate};
  const float x = axis.x_of_frame(playhead);
  // The playhead grip is culled with a 4-point margin, tighter than the guides' 10.
  if (x < d.lane.left - 4.0f || x > d.lane.right + 4.0f) {
    return;
  }
  const Color32 colour = recording ? d.pal.danger : d.pal.playhead;
  const float top = d.lane.top;
  const float bottom = d.lane.bottom;
  d.painter.rect_filled({x - 3.5f, top}, {x + 3.5f, bottom}, with_alpha(colour, 26), 0.0f);
  d.painter.line({x, top}, {x, bottom}, colour, 2.2f);
  // The grip follows the pointer but stays 18 from the lane's ends. The `max` keeps the bounds
  // ordered in lanes shorter than 36. With no pointer, the grip sits mid-lane.
  const float y = pointer_y
                      ? std::clamp(*pointer_y, top + 18.0f, std::max(top + 18.0f, bottom - 18.0f))
                      : (top + bottom) * 0.5f;
  d.painter.rect_filled({x - 3.5f, y - 10.0f}, {x + 3.5f, y + 10.0f}, d.pal.surface, 3.0f);
  d.painter.rect({x - 3.5f, y - 10.0f}, {x + 3.5f, y + 10.0f}, colour, 3.0f, 1.3f);
  d.painter.line({x, y - 5.0f}, {x, y + 5.0f}, colour, 1.1f);
  arrow_head(d.painter, x - 9.0f, y, -1.0f, 3.4f, 2.448f, colour);
  arrow_head(d.painter, x + 9.0f, y, 1.0f, 3.4f, 2.448f, colour);
  // The time pill shows only while the playhead is grabbed in this row; it sits 24 above the grip,
  // but no higher than top + 6.
  if (grabbed) {
    draw_drag_label(d.painter, d.pal.surface, d.pal.text, d.lane, x,
                    std::max(y - 24.0f, top + 6.0f), readout_time(playhead, d.rate), std::nullopt);
  }
}

}  // namespace

void draw_lane_decorations(toolkit::Painter& painter, const model::Track& track,
                           const TimelineViewState& view, const toolkit::ThemePalette& palette,
                           const LaneRect& lane, std::uint32_t rate, const DecorationInput& in) {
  const DecorationContext d{painter, palette, lane, rate};
  const bool drag_here = view.clip_drag.active() && view.clip_drag.track_id == track.id;
  const bool grabbed_here = view.playhead_grab == track.id;
  std::optional<TimelineHit> hover;
  std::optional<std::span<const model::Clip>> near_pointer;
  // Hover is tested only for a hovered lane with a known pointer. `clip_reach` narrows the
  // candidates near the pointer, and the same narrowed span goes to the handle dots.
  if (in.lane_hovered && in.pointer) {
    const TimeAxis axis{lane.left, view.scroll_s, view.px_per_s, rate};
    near_pointer = clips_near_x(track.clips, in.clip_reach, axis, in.pointer->x, kHitSlackPx);
    hover = hit_test_timeline(*near_pointer, in.pointer->x, in.pointer->y, lane, rate, in.playhead,
                              view);
  }

  HandleDotsInput dots;
  dots.lane_hovered = in.lane_hovered;
  dots.clip_drag_in_row = drag_here;
  dots.playhead_grabbed_in_row = grabbed_here;
  dots.tool = view.edit_tool;
  dots.hovered_clip = hover ? hover->hovered_clip : std::nullopt;
  dots.drawn = in.drawn_clips;
  dots.near_pointer = near_pointer;
  // Dots are painted first, so the drag and hover decorations below draw over them.
  draw_handle_dots(painter, track.clips, lane, rate, view, palette, dots);

  const auto layout_of = [&](const model::Clip& c) {
    return clip_handle_layout(c, lane, rate, view.scroll_s, view.px_per_s);
  };

  if (drag_here) {
    const ClipDrag& drag = view.clip_drag;
    if (const model::Clip* clip = find_clip(track, drag.clip_id)) {
      const ClipHandleLayout l = layout_of(*clip);
      // Snapping counts only when the snap record belongs to this track; it turns the colour and
      // the pill accent green.
      const bool snapping = view.snap_guides.has_value() && view.snap_track_id == track.id;
      const Color32 colour = snapping ? palette.success : palette.accent;
      std::string readout = clip_drag_readout(drag.kind, *clip, rate);
      const std::optional<Color32> accent =
          snapping ? std::optional<Color32>(palette.success) : std::nullopt;
      // Fade drags keep their plain readout even while snapping; move and trim readouts gain the
      // snap label.
      if (snapping && drag.kind != ClipDragKind::FadeIn && drag.kind != ClipDragKind::FadeOut) {
        readout = snapped_readout(readout, view.snap_guides->snap_guide.label);
      }
      switch (drag.kind) {
        case ClipDragKind::Move:
          move_decoration(d, l, true, colour, &readout, accent);
          break;
        case ClipDragKind::TrimStart:
          trim_decoration(d, l, l.x0, true, colour, &readout, accent);
          break;
        case ClipDragKind::TrimEnd:
          trim_decoration(d, l, l.x1, true, colour, &readout, accent);
          break;
        case ClipDragKind::FadeIn:
        case ClipDragKind::FadeOut:
          fade_decoration(d, *clip, l, drag.kind == ClipDragKind::FadeIn, true, &readout);
          break;
      }
    }
  } else if (hover) {
    switch (hover->target) {
      case HitTarget::ClipHandle:
        if (const model::Clip* clip = find_clip(track, hover->clip_id.value_or(0))) {
          const ClipHandleLayout l = layout_of(*clip);
          switch (hover->kind) {
            case ClipDragKind::Move:
              move_decoration(d, l, false, palette.accent, nullptr, std::nullopt);
              break;
            case ClipDragKind::TrimStart:
              trim_decoration(d, l, l.x0, false, palette.accent, nullptr, std::nullopt);
              break;
            case ClipDragKind::TrimEnd:
              trim_decoration(d, l, l.x1, false, palette.accent, nullptr, std::nullopt);
              break;
            case ClipDragKind::FadeIn:
            case ClipDragKind::FadeOut:
              fade_decoration(d, *clip, l, hover->kind == ClipDragKind::FadeIn, false, nullptr);
              break;
          }
        }
        break;
      // Over a clip, the razor draws a cut line across its body with a notch at the top, plus a
      // pill giving the frame under the pointer. Elsewhere it draws a faint line through the whole
      // lane.
      case HitTarget::Razor: {
        const float x = hover->pointer_x;
        if (const model::Clip* clip = find_clip(track, hover->clip_id.value_or(0));
            clip != nullptr && hover->clip_id) {
          const ClipHandleLayout l = layout_of(*clip);
          painter.line({x, l.body_top}, {x, l.body_bottom}, palette.accent, 1.3f);
          painter.triangle_filled({x - 4.0f, l.body_top}, {x + 4.0f, l.body_top},
                                  {x, l.body_top + 5.0f}, palette.accent);
          const TimeAxis axis{lane.left, view.scroll_s, view.px_per_s, rate};
          draw_drag_label(painter, palette.surface, palette.text, lane, x, l.body_bottom - 22.0f,
                          cut_readout(axis.frame_at_x(x), rate), std::nullopt);
        } else {
          painter.line({x, lane.top}, {x, lane.bottom}, with_alpha(palette.accent, 110), 1.3f);
        }
        break;
      }
      case HitTarget::Playhead:
      case HitTarget::Nothing:
        break;
    }
  }

  // The grip is drawn when the playhead is hovered with no drag in this row, or whenever it is
  // grabbed here.
  const bool playhead_hover = !drag_here && hover && hover->target == HitTarget::Playhead;
  if (playhead_hover || grabbed_here) {
    std::optional<float> y;
    if (in.pointer) {
      y = in.pointer->y;
    }
    playhead_decoration(d, in.playhead, in.recording, y, grabbed_here, view);
  }
}

void draw_clip_decorations(toolkit::Painter& painter, const model::Track& track,
                           const TimelineViewState& view, const toolkit::ThemePalette& palette,
                           const LaneRect& lane, std::uint32_t rate,
                           const toolkit::PointerResponse& response, std::uint64_t playhead,
                           bool recording, bool envelope_editing,
                           std::span<const std::uint64_t> clip_reach,
                           std::optional<std::span<const std::size_t>> drawn_clips) {
  // Snap guides are drawn even during envelope editing; only the handle, hover and playhead
  // decorations are skipped then.
  draw_lane_snap_guides(painter, track, view, palette, lane, rate);
  if (envelope_editing) {
    return;
  }
  DecorationInput in;
  in.playhead = playhead;
  in.recording = recording;
  in.lane_hovered = response.hovered;
  in.clip_reach = clip_reach;
  in.drawn_clips = drawn_clips;
  // The pointer is passed on only when ImGui reports a valid position; otherwise hover testing is
  // skipped.
  if (ImGui::IsMousePosValid(&response.pos)) {
    in.pointer = response.pos;
  }
  draw_lane_decorations(painter, track, view, palette, lane, rate, in);
}

}  // namespace vorlane::ui::timeline
