// Sections: saturating frame arithmetic, snap search, apply, start / update /
// release of a clip drag, the lane's input per frame.

#include "ui/timeline/clip_drag.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/numeric.hpp"
#include "model/clip_edit.hpp"
#include "model/zero_crossing.hpp"
#include "ui/timeline/clip_hit.hpp"
#include "ui/timeline/label_truncation.hpp"
#include "ui/timeline/lane_layout.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/view_navigation.hpp"
#include "ui/toolkit/cursor.hpp"

namespace vorlane::ui::timeline {

namespace {

// ---- saturating frame arithmetic ----------------------------------------------------

using Wide = __int128;

// The widest frame position as a signed 128-bit value, so `to_frame` can compare a `Wide` result
// against it without overflow.
constexpr Wide kU64Max = static_cast<Wide>(std::numeric_limits<std::uint64_t>::max());

// Narrows a `Wide` frame back to a position, saturating at both ends: an original start of 10 with
// a delta of -50 gives -40, which becomes 0 rather than wrapping to a huge unsigned value.
std::uint64_t to_frame(Wide v) noexcept {
  return v <= 0 ? 0
                : (v >= kU64Max ? std::numeric_limits<std::uint64_t>::max()
                                : static_cast<std::uint64_t>(v));
}

// Narrows a `Wide` delta to a signed 64-bit offset, clamping to that type's range, so a snapped
// delta never overflows `SnapResult::delta`.
std::int64_t to_offset(Wide v) noexcept {
  constexpr Wide lo = std::numeric_limits<std::int64_t>::min();
  constexpr Wide hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::clamp(v, lo, hi));
}

// All frame arithmetic in this file widens to 128 bits first. Unsigned frames plus signed deltas
// can then go negative or exceed 64 bits, and the results are narrowed only at the end through
// `to_frame` or `to_offset`.
Wide wide(std::uint64_t v) noexcept {
  return static_cast<Wide>(v);
}

// Absolute difference of two frames.
Wide distance(Wide a, Wide b) noexcept {
  return a > b ? a - b : b - a;
}

// The clamp range of a TrimStart offset: the start may not pass the timeline
// start nor the source the asset's first frame; 64 frames stay.
struct TrimStartRange {
  Wide lo = 0;
  Wide hi = 0;
};
// `lo` is how far the left edge may move left: an offset of 100 and a start of 40 give -40,
// limited by the timeline. `hi` is the original length less `kMinClipFrames`, floored at 0, so a
// clip already at the minimum cannot be shortened from the left.
TrimStartRange trim_start_range(const ClipDrag& drag) noexcept {
  return {-wide(std::min(drag.orig_offset, drag.orig_start)),
          std::max<Wide>(0, wide(drag.orig_length) - wide(kMinClipFrames))};
}

// The nearest candidate within `radius` of `target` inside [lo, hi]; the
// first in ascending order on a tie.
std::optional<std::uint64_t> nearest_candidate(std::span<const std::uint64_t> candidates,
                                               Wide target, Wide radius, Wide lo, Wide hi) {
  // The comparison is strict (`d < best_d`), so an equally close later candidate never replaces
  // the first. With target 100, radius 10 and candidates 95 and 105, both are 5 away and 95 wins.
  // This matches "earlier" only because `snap_candidates` sorts its output.
  std::optional<std::uint64_t> best;
  Wide best_d = 0;
  for (const std::uint64_t c : candidates) {
    const Wide cw = wide(c);
    if (cw < lo || cw > hi) {
      continue;
    }
    const Wide d = distance(cw, target);
    if (d <= radius && (!best || d < best_d)) {
      best = c;
      best_d = d;
    }
  }
  return best;
}

// A clip without an asset counts as 0 frames, so `trim_end_max_length` then allows exactly
// `kMinClipFrames`.
std::uint64_t asset_frames_of(const model::Clip& clip) noexcept {
  return clip.asset ? clip.asset->total_frames() : 0;
}

// Each fade is capped at the clip length on its own; their sum may still exceed the length.
void limit_fades(model::Clip& clip) noexcept {
  clip.fade_in_frames = std::min(clip.fade_in_frames, clip.length);
  clip.fade_out_frames = std::min(clip.fade_out_frames, clip.length);
}

// Returns a pointer into `track.clips`, which is only good until that vector is next changed.
model::Clip* find_clip(model::Track& track, std::uint64_t clip_id) noexcept {
  const auto it = std::ranges::find(track.clips, clip_id, &model::Clip::id);
  return it == track.clips.end() ? nullptr : &*it;
}

// Only moves and trims snap. Fade drags skip the snap search, and `release_clip_drag` runs the
// auto-crossfade pass only for these kinds.
bool snaps(ClipDragKind kind) noexcept {
  return kind == ClipDragKind::Move || kind == ClipDragKind::TrimStart ||
         kind == ClipDragKind::TrimEnd;
}

// The Move search: both edges against every candidate; the start edge and
// the earlier candidate win ties.
SnapResult snap_move(const model::Timeline& project, const ClipDrag& drag, std::int64_t delta,
                     std::span<const std::uint64_t> candidates, Wide radius, bool magnet,
                     std::uint64_t playhead, toolkit::Language language) {
  // Start and end edges are measured from the proposed start, clamped at 0. Each candidate tests
  // the start edge first, and only a strictly closer end edge replaces it, so the start edge wins
  // ties. The end edge is only eligible when `cw >= length`, meaning the start would not have to
  // go below frame 0.
  SnapResult out;
  out.delta = delta;
  const Wide length = wide(drag.orig_length);
  const Wide s = std::max<Wide>(0, wide(drag.orig_start) + delta);
  const Wide e = s + length;
  std::optional<std::uint64_t> best;
  Wide best_d = 0;
  ClipEdge best_edge = ClipEdge::Start;
  for (const std::uint64_t c : candidates) {
    const Wide cw = wide(c);
    const Wide ds = distance(cw, s);
    if (ds <= radius && (!best || ds < best_d)) {
      best = c;
      best_d = ds;
      best_edge = ClipEdge::Start;
    }
    const Wide de = distance(cw, e);
    if (de <= radius && cw >= length && (!best || de < best_d)) {
      best = c;
      best_d = de;
      best_edge = ClipEdge::End;
    }
  }
  if (!best) {
    return out;
  }
  // Without the magnet the delta is left as the pointer gives it and only the guide is reported.
  // With it, the chosen edge lands exactly on the candidate. Start 1000, length 500, delta 95
  // gives edges 1095 and 1595; a candidate 1600 within radius 10 wins by the end edge, new start
  // is 1100, delta becomes 100.
  Wide new_start = s;
  if (magnet) {
    new_start =
        best_edge == ClipEdge::Start ? wide(*best) : std::max<Wide>(0, wide(*best) - length);
    out.delta = to_offset(new_start - wide(drag.orig_start));
  }
  auto guide = describe_snap_target(project, drag.track_id, drag.clip_id, best_edge, *best,
                                    playhead, language);
  // When the target cannot be described, the magnet-adjusted delta still applies but no guides are
  // returned, so `update_clip_drag` reports the drag as plain Dragging.
  if (!guide) {
    return out;
  }
  SnapGuides guides{std::move(*guide), std::nullopt};

  // The other edge: only the first candidate near it is tried.
  const ClipEdge other_edge = best_edge == ClipEdge::Start ? ClipEdge::End : ClipEdge::Start;
  const Wide o = best_edge == ClipEdge::Start ? new_start + length : new_start;
  // Under the magnet the primary edge sits exactly on its candidate, so the opposite edge only
  // counts as coinciding within 2 frames. Without the magnet the full snap radius is used.
  const Wide reach = magnet ? 2 : radius;
  for (const std::uint64_t c : candidates) {
    if (distance(wide(c), o) <= reach) {
      guides.snap_guide2 = describe_snap_target(project, drag.track_id, drag.clip_id, other_edge, c,
                                                playhead, language);
      break;
    }
  }
  // Both edges on one other clip: name it as an exact match.
  if (guides.snap_guide2) {
    // The first partner of the primary guide that the second guide also names is looked up by id.
    // The primary label becomes that clip's truncated name as an exact match; the loop stops at
    // that partner even if the lookup fails.
    for (const SnapPartner& p : guides.snap_guide.partners) {
      const bool shared = std::ranges::any_of(guides.snap_guide2->partners, [&](const auto& q) {
        return q.track_id == p.track_id && q.clip_id == p.clip_id;
      });
      if (!shared) {
        continue;
      }
      const model::Track* t = project.find_track(p.track_id);
      // The default iterator is never compared against `t->clips`, because the `t != nullptr` test
      // comes first.
      const auto it = t == nullptr ? std::vector<model::Clip>::const_iterator{}
                                   : std::ranges::find(t->clips, p.clip_id, &model::Clip::id);
      if (t != nullptr && it != t->clips.end()) {
        guides.snap_guide.label =
            format_exact_match(language, truncate_label(it->name, kSnapMarkerNameChars));
      }
      break;
    }
  }
  out.guides = std::move(guides);
  return out;
}

}  // namespace

// ---- snap search ----------------------------------------------------------------------

std::uint64_t snap_radius_frames(std::uint32_t rate, double px_per_s, bool magnet) noexcept {
  // A point distance on screen is converted to frames: rate × points ÷ pixels per second. At 48000
  // Hz and 100 px/s the magnet radius is 48000 × 9 ÷ 100 = 4320 frames and the plain radius 576.
  // Zoom below 1 px/s is treated as 1, and the result is at least 1 frame.
  const double points = magnet ? 9.0 : 1.2;
  const double r = rate_or_one(rate) * points / std::max(px_per_s, 1.0);
  return std::max<std::uint64_t>(1, dsp::saturate_round<std::uint64_t>(r));
}

// Fills a caller-owned buffer with every place an edge may snap to. That is frame 0, the playhead,
// each marker and both edges of every clip on every track except the dragged one. Sorting and
// deduplicating leaves the ascending order that the tie rules rely on.
void snap_candidates(const model::Timeline& project, std::uint64_t dragged_clip_id,
                     std::uint64_t playhead, std::vector<std::uint64_t>& out) {
  out.clear();
  out.push_back(0);
  out.push_back(playhead);
  for (const model::Marker& m : project.markers) {
    out.push_back(m.frame);
  }
  for (const model::Track& t : project.tracks) {
    for (const model::Clip& c : t.clips) {
      if (c.id != dragged_clip_id) {
        out.push_back(c.timeline_start);
        out.push_back(c.end());
      }
    }
  }
  std::ranges::sort(out);
  const auto dup = std::ranges::unique(out);
  out.erase(dup.begin(), dup.end());
}

// The timeline time under `x`, minus the time under the original press, in frames. It uses the
// same formula as `grab_time_s` in `start_clip_drag`, so an unmoved pointer gives 0. The delta is
// relative to the gesture's start, not the previous frame.
std::int64_t drag_delta_frames(const TimelineViewState& view, const ClipDrag& drag, float x,
                               float lane_left, std::uint32_t rate) noexcept {
  const double t = view.scroll_s + (static_cast<double>(x) - static_cast<double>(lane_left)) /
                                       std::max(view.px_per_s, kMinPxPerS);
  return dsp::saturate_round<std::int64_t>((t - drag.grab_time_s) * rate_or_one(rate));
}

// The frames left in the asset after the clip's source offset, but never less than
// `kMinClipFrames`, even when the offset is at or past the asset's end.
std::uint64_t trim_end_max_length(const ClipDrag& drag, std::uint64_t asset_frames) noexcept {
  const std::uint64_t available =
      asset_frames > drag.orig_offset ? asset_frames - drag.orig_offset : 0;
  return std::max(kMinClipFrames, available);
}

// Returns the delta to apply and, when a target was found, the guides to draw. Fade kinds fall
// through with the delta unchanged and no guides.
SnapResult snap_clip_drag(const model::Timeline& project, const ClipDrag& drag, std::int64_t delta,
                          std::uint64_t asset_frames, std::span<const std::uint64_t> candidates,
                          std::uint64_t radius, bool magnet, std::uint64_t playhead,
                          toolkit::Language language) {
  SnapResult out;
  out.delta = delta;
  const Wide r = wide(radius);
  const Wide start = wide(drag.orig_start);
  switch (drag.kind) {
    case ClipDragKind::Move:
      return snap_move(project, drag, delta, candidates, r, magnet, playhead, language);
    case ClipDragKind::TrimEnd: {
      // The end edge is first placed where the clamped length would put it, and the search is
      // limited to the end positions the length limits allow. A magnet snap therefore cannot make
      // the clip too short or run it past the asset. Start 1000, length 500 and candidate 1600
      // give delta 100, so length 600.
      const Wide max_len = wide(trim_end_max_length(drag, asset_frames));
      const Wide e =
          start + std::clamp(wide(drag.orig_length) + delta, wide(kMinClipFrames), max_len);
      const auto c =
          nearest_candidate(candidates, e, r, start + wide(kMinClipFrames), start + max_len);
      if (!c) {
        return out;
      }
      if (magnet) {
        out.delta = to_offset(wide(*c) - start - wide(drag.orig_length));
      }
      if (auto g = describe_snap_target(project, drag.track_id, drag.clip_id, ClipEdge::End, *c,
                                        playhead, language)) {
        out.guides = SnapGuides{std::move(*g), std::nullopt};
      }
      return out;
    }
    case ClipDragKind::TrimStart: {
      // Same scheme for the left edge: the search window is the start frames `trim_start_range`
      // allows, and the magnet delta is the candidate minus the original start.
      const TrimStartRange range = trim_start_range(drag);
      const Wide s = start + std::clamp<Wide>(delta, range.lo, range.hi);
      const auto c = nearest_candidate(candidates, s, r, start + range.lo, start + range.hi);
      if (!c) {
        return out;
      }
      if (magnet) {
        out.delta = to_offset(wide(*c) - start);
      }
      if (auto g = describe_snap_target(project, drag.track_id, drag.clip_id, ClipEdge::Start, *c,
                                        playhead, language)) {
        out.guides = SnapGuides{std::move(*g), std::nullopt};
      }
      return out;
    }
    case ClipDragKind::FadeIn:
    case ClipDragKind::FadeOut:
      break;
  }
  return out;
}

// ---- apply --------------------------------------------------------------------------------

void apply_clip_drag(model::Clip& clip, const ClipDrag& drag, std::int64_t delta,
                     std::uint64_t asset_frames) noexcept {
  // Every kind is computed from the values saved when the drag started, not from the clip's
  // current state. Repeated updates in one gesture therefore replace each other instead of
  // accumulating.
  switch (drag.kind) {
    case ClipDragKind::Move:
      // A move changes only the timeline start, saturating at 0; offset, length and fades stay.
      clip.timeline_start = to_frame(wide(drag.orig_start) + delta);
      break;
    case ClipDragKind::TrimStart: {
      // Start and source offset shift by the same clamped `d` and the length by `-d`, so the right
      // edge stays put. Start 1000, offset 200, length 500 with delta -300 gives lo -200, so start
      // 800, offset 0, length 700.
      const TrimStartRange range = trim_start_range(drag);
      const Wide d = std::clamp<Wide>(delta, range.lo, range.hi);
      clip.timeline_start = to_frame(wide(drag.orig_start) + d);
      clip.source_offset = to_frame(wide(drag.orig_offset) + d);
      clip.length = to_frame(wide(drag.orig_length) - d);
      limit_fades(clip);
      break;
    }
    case ClipDragKind::TrimEnd: {
      // The length follows the pointer within [`kMinClipFrames`, frames left in the asset]; the
      // start is unchanged.
      const Wide max_len = wide(trim_end_max_length(drag, asset_frames));
      clip.length =
          to_frame(std::clamp(wide(drag.orig_length) + delta, wide(kMinClipFrames), max_len));
      limit_fades(clip);
      break;
    }
    case ClipDragKind::FadeIn: {
      // The fade-in may take only the room the current fade-out leaves. It is measured against the
      // clip's current length and fade-out, not the saved ones.
      const Wide room = std::max<Wide>(0, wide(clip.length) - wide(clip.fade_out_frames));
      clip.fade_in_frames = to_frame(std::clamp<Wide>(wide(drag.orig_fade_in) + delta, 0, room));
      break;
    }
    case ClipDragKind::FadeOut: {
      const Wide room = std::max<Wide>(0, wide(clip.length) - wide(clip.fade_in_frames));
      // Dragging right shortens a fade-out, hence `- delta`: a delta of +100 on a 300-frame
      // fade-out leaves 200.
      clip.fade_out_frames = to_frame(std::clamp<Wide>(wide(drag.orig_fade_out) - delta, 0, room));
      break;
    }
  }
}

// ---- start, update, release ------------------------------------------------------------------

bool start_clip_drag(TimelineViewState& view, const model::Track& track, std::uint64_t clip_id,
                     ClipDragKind kind, float press_x, float lane_left) {
  // Fails when the id is not in this track. Otherwise the clip is selected and its values are
  // saved for `apply_clip_drag`. `undo_taken` starts false so the first update takes the undo
  // snapshot; a press that never moves leaves no undo entry.
  const auto it = std::ranges::find(track.clips, clip_id, &model::Clip::id);
  if (it == track.clips.end()) {
    return false;
  }
  view.selected_clip = ClipRef{track.id, clip_id};
  ClipDrag d;
  d.track_id = track.id;
  d.clip_id = clip_id;
  d.grab_time_s = view.scroll_s + (static_cast<double>(press_x) - static_cast<double>(lane_left)) /
                                      std::max(view.px_per_s, kMinPxPerS);
  d.orig_start = it->timeline_start;
  d.orig_offset = it->source_offset;
  d.orig_length = it->length;
  d.orig_fade_in = it->fade_in_frames;
  d.orig_fade_out = it->fade_out_frames;
  d.kind = kind;
  d.undo_taken = false;
  d.state = ClipDragState::Dragging;
  view.clip_drag = d;
  return true;
}

bool update_clip_drag(model::Timeline& project, std::size_t track_index, TimelineViewState& view,
                      float x, float lane_left, std::uint32_t rate, std::uint64_t playhead,
                      bool alt_held, toolkit::Language language,
                      std::chrono::steady_clock::time_point now) {
  // Returns false, changing nothing, when the dragged clip is gone from this track.
  ClipDrag& drag = view.clip_drag;
  // A clip removed meanwhile (by a key command) is left alone.
  if (find_clip(project.tracks[track_index], drag.clip_id) == nullptr) {
    return false;
  }
  if (!drag.undo_taken) {
    model::push_undo_snapshot(project);
  }
  model::Clip& clip = *find_clip(project.tracks[track_index], drag.clip_id);
  const std::uint64_t asset_frames = asset_frames_of(clip);
  std::int64_t delta = drag_delta_frames(view, drag, x, lane_left, rate);
  // Snapping is magnetic only with Smart Snap on and Alt up. Holding Alt keeps the guides but with
  // the small radius, and without moving the clip.
  const bool magnet = view.smart_snap && !alt_held;

  std::optional<SnapGuides> guides;
  if (snaps(drag.kind)) {
    std::vector<std::uint64_t> candidates;
    snap_candidates(project, drag.clip_id, playhead, candidates);
    // The candidates are rebuilt every update, so they follow the current playhead and clips.
    SnapResult r =
        snap_clip_drag(project, drag, delta, asset_frames, candidates,
                       snap_radius_frames(rate, view.px_per_s, magnet), magnet, playhead, language);
    delta = r.delta;
    guides = std::move(r.guides);
  }
  apply_clip_drag(clip, drag, delta, asset_frames);

  if (guides) {
    // The flash time is renewed only when the snap lands on a new frame. It does not restart each
    // frame while the drag stays on one target.
    const bool same_target = view.snap_guides && view.snap_clip_id == drag.clip_id &&
                             view.snap_guides->snap_guide.frame == guides->snap_guide.frame;
    if (!same_target) {
      view.flash_stamp = now;
    }
    view.snap_guides = std::move(guides);
    view.snap_track_id = drag.track_id;
    view.snap_clip_id = drag.clip_id;
  } else {
    view.snap_guides.reset();
  }
  drag.undo_taken = true;
  // Snapped means a magnetic snap is in effect. `release_clip_drag` then skips the zero-crossing
  // adjustment, so the edge stays exactly on its target.
  drag.state =
      view.snap_guides.has_value() && magnet ? ClipDragState::Snapped : ClipDragState::Dragging;
  return true;
}

void release_clip_drag(model::Timeline& project, std::size_t track_index, TimelineViewState& view) {
  ClipDrag& drag = view.clip_drag;
  model::Track& track = project.tracks[track_index];
  const bool trim = drag.kind == ClipDragKind::TrimStart || drag.kind == ClipDragKind::TrimEnd;
  if (model::Clip* clip = find_clip(track, drag.clip_id); clip != nullptr && clip->asset && trim &&
                                                          drag.state != ClipDragState::Snapped &&
                                                          project.snap_zero_crossing) {
    // On release, an unsnapped trim moves its edge to a zero crossing near the edge's source
    // frame, searched within a window that depends on the sample rate.
    const std::uint64_t window = model::zero_crossing_window(project.sample_rate);
    if (drag.kind == ClipDragKind::TrimEnd) {
      const std::uint64_t end = to_frame(wide(clip->source_offset) + wide(clip->length));
      const std::uint64_t z = model::nearest_zero_crossing(*clip->asset, end, window);
      // The new end is accepted only if it leaves strictly more than `kMinClipFrames` of clip;
      // otherwise the trimmed length stays.
      if (wide(z) > wide(clip->source_offset) + wide(kMinClipFrames)) {
        clip->length = z - clip->source_offset;
      }
    } else {
      const std::uint64_t z =
          model::nearest_zero_crossing(*clip->asset, clip->source_offset, window);
      // `d` is how far the left edge would shift. It is applied only if the clip keeps at least
      // `kMinClipFrames` and its timeline start does not go below 0.
      const Wide d = wide(z) - wide(clip->source_offset);
      if (wide(clip->length) - d >= wide(kMinClipFrames) && wide(clip->timeline_start) + d >= 0) {
        clip->source_offset = z;
        clip->timeline_start = to_frame(wide(clip->timeline_start) + d);
        clip->length = to_frame(wide(clip->length) - d);
      }
    }
    // The edge moved by at most the window: keep the fades inside the clip.
    limit_fades(*clip);
  }
  // A move can change the clips' order in time, so the track is re-sorted. The auto-crossfade pass
  // runs only after moves and trims, not after fade drags.
  model::sort_clips_small(track.clips);
  if (snaps(drag.kind)) {
    model::auto_crossfade_pass(project, track);
  }
  // The drag's state returns to None and the snap guides are cleared.
  drag.state = ClipDragState::None;
  view.snap_guides.reset();
}

// ---- the lane's input ------------------------------------------------------------------------

void handle_lane_input(model::Timeline& project, std::size_t track_index, TimelineViewState& view,
                       const LaneRect& lane, std::uint32_t rate, std::uint64_t playhead,
                       const toolkit::PointerResponse& response, RowRequests& requests,
                       TimelineAction& action, toolkit::Language language) {
  // Handles one lane's pointer response for the frame in a fixed order: end any stale drag, set
  // the cursor, handle clicks and drag starts per tool, follow the drag, handle the release.
  const std::uint64_t track_id = project.tracks[track_index].id;
  std::optional<ImVec2> pointer;
  // An invalid position leaves `pointer` empty; the press position falls back to the current
  // pointer when its own origin is invalid.
  if (ImGui::IsMousePosValid(&response.pos)) {
    pointer = response.pos;
  }
  const std::optional<ImVec2> press = ImGui::IsMousePosValid(&response.press_origin)
                                          ? std::optional(response.press_origin)
                                          : pointer;
  // Built fresh on each call, so frames computed after `autoscroll_at_edges` use the scrolled
  // view.
  const auto axis = [&]() { return TimeAxis{lane.left, view.scroll_s, view.px_per_s, rate}; };
  // Hit testing only looks at the clips near the x position, within `kHitSlackPx`.
  const auto hit_at = [&](ImVec2 p) {
    const model::Track& track = project.tracks[track_index];
    const std::span<const model::Clip> near =
        clips_near_x(track.clips, track_clip_reach(view, project, track), axis(), p.x, kHitSlackPx);
    return hit_test_timeline(near, p.x, p.y, lane, rate, playhead, view);
  };
  // The first clip in vector order whose half-open span [start, end) holds the frame; a frame at a
  // clip's end does not select it.
  const auto clip_at = [&](std::uint64_t f) -> std::optional<ClipRef> {
    for (const model::Clip& c : project.tracks[track_index].clips) {
      if (c.timeline_start <= f && f < c.end()) {
        return ClipRef{track_id, c.id};
      }
    }
    return std::nullopt;
  };
  const auto drag_here = [&]() {
    return view.clip_drag.active() && view.clip_drag.track_id == track_id;
  };

  // A drag of this lane whose release the lane never saw: the row was
  // scrolled out of the view meanwhile and its press was dropped. End it
  // as a release would, so no grab outlives its gesture.
  if (!response.held && !response.drag_stopped) {
    if (drag_here()) {
      release_clip_drag(project, track_index, view);
      requests.changed = true;
    }
    if (view.playhead_grab == track_id) {
      view.playhead_grab.reset();
    }
    if (view.range_drag.active() && view.range_drag.track_id == track_id) {
      // Setting the scope to None ends the range drag.
      view.range_drag.scope = RangeScope::None;
    }
  }

  // 1. Cursor.
  if (drag_here()) {
    // During a drag the cursor shows the drag's kind, whatever lies under the pointer.
    toolkit::set_cursor(view.clip_drag.kind == ClipDragKind::Move
                            ? toolkit::CursorIcon::Grabbing
                            : toolkit::CursorIcon::ResizeHorizontal);
  } else if (view.playhead_grab == track_id) {
    toolkit::set_cursor(toolkit::CursorIcon::ResizeHorizontal);
  } else if (response.dragged && view.range_drag.active()) {
    toolkit::set_cursor(toolkit::CursorIcon::Text);
  } else if (response.hovered && pointer) {
    toolkit::set_cursor(hover_cursor(hit_at(*pointer), view.edit_tool));
  }

  if (view.edit_tool == EditTool::Razor) {
    // 2. The Razor cuts on a click and starts no drag.
    if (response.clicked && pointer) {
      view.selected_track = track_id;
      // The Razor only records the cut request with the frame under the pointer; the cut itself is
      // done by whoever reads `requests`.
      requests.razor_cut = RazorCut{track_id, axis().frame_at_x(pointer->x)};
    }
  } else {
    // 3. A double click on a fade handle removes that fade.
    if (response.double_clicked && pointer) {
      const TimelineHit hit = hit_at(*pointer);
      if (hit.target == HitTarget::ClipHandle &&
          (hit.kind == ClipDragKind::FadeIn || hit.kind == ClipDragKind::FadeOut)) {
        // A hit without a clip id looks up id 0. The clip is looked up again after the undo
        // snapshot and is not held across it.
        model::Clip* clip = find_clip(project.tracks[track_index], hit.clip_id.value_or(0));
        const bool fade_in = hit.kind == ClipDragKind::FadeIn;
        if (clip != nullptr && (fade_in ? clip->fade_in_frames : clip->fade_out_frames) != 0) {
          model::push_undo_snapshot(project);
          model::Clip& c = *find_clip(project.tracks[track_index], *hit.clip_id);
          (fade_in ? c.fade_in_frames : c.fade_out_frames) = 0;
          requests.changed = true;
        }
      }
    }
    const bool smart = view.edit_tool == EditTool::SmartSelect;
    // 4.1 / 5.1 Click: select the clip under the pointer; Smart Select also
    // clears the time selection and seeks.
    if (response.clicked && pointer) {
      const std::uint64_t f = axis().frame_at_x(pointer->x);
      view.selected_track = track_id;
      view.selected_clip = clip_at(f);
      if (smart) {
        project.selection = model::Selection{};
        action = TimelineAction{TimelineActionCode::Seek, f};
      }
    }
    // 4.2 / 5.2 Drag start.
    if (response.drag_started && press) {
      view.selected_track = track_id;
      // Shift only counts with Smart Select. There it turns any drag start, even on a handle or
      // the playhead, into an all-tracks range selection.
      const bool shift = smart && response.mods.shift;
      const TimelineHit hit = hit_at(*press);
      if (hit.target == HitTarget::ClipHandle && !shift) {
        start_clip_drag(view, project.tracks[track_index], hit.clip_id.value_or(0), hit.kind,
                        press->x, lane.left);
      } else if (hit.target == HitTarget::Playhead && !shift) {
        view.playhead_grab = track_id;
        if (smart && pointer) {
          action = TimelineAction{TimelineActionCode::Seek, axis().frame_at_x(pointer->x)};
        }
      } else if (smart) {
        const std::uint64_t a = axis().frame_at_x(press->x);
        const RangeScope scope = shift ? RangeScope::AllTracks : RangeScope::OneTrack;
        // The range starts empty at the press frame, and the playhead seeks there.
        view.range_drag = RangeDrag{a, scope, track_id};
        project.selection =
            model::Selection{static_cast<model::SelectionKind>(scope), track_id, a, a};
        action = TimelineAction{TimelineActionCode::Seek, a};
      }
    }
  }

  // 6. Dragging, the drag-start frame included.
  if (response.dragged && pointer) {
    // While the view scrolls at an edge, `x` is held at that edge. The drag then keeps following
    // the scroll instead of the pointer's position outside the lane.
    float x = pointer->x;
    if (autoscroll_at_edges(view, lane.left, lane.right, x)) {
      x = std::clamp(x, lane.left, lane.right);
      keep_frames_coming();
    }
    if (drag_here()) {
      if (update_clip_drag(project, track_index, view, x, lane.left, rate, playhead,
                           response.mods.alt, language, std::chrono::steady_clock::now())) {
        requests.changed = true;
      }
    } else if (view.playhead_grab == track_id) {
      action = TimelineAction{TimelineActionCode::Seek, axis().frame_at_x(x)};
    } else if (view.range_drag.active()) {
      const std::uint64_t f = axis().frame_at_x(x);
      const RangeDrag& r = view.range_drag;
      // The selection is ordered, so dragging left of the anchor works too.
      project.selection =
          model::Selection{static_cast<model::SelectionKind>(r.scope), r.track_id,
                           std::min(r.anchor_frame, f), std::max(r.anchor_frame, f)};
    }
  }

  // 7. Drag stopped.
  if (response.drag_stopped) {
    if (drag_here()) {
      release_clip_drag(project, track_index, view);
      requests.changed = true;
    }
    if (view.playhead_grab == track_id) {
      view.playhead_grab.reset();
    }
    // Unlike the missed-release branch above, this ends a range drag whichever lane it belongs to.
    view.range_drag.scope = RangeScope::None;
  }
}

}  // namespace vorlane::ui::timeline
