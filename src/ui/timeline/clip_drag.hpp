#pragma once
// Pointer gestures in a clip lane turned into edits and requests: clicks
// select and seek, a Razor click asks for a cut, a double click on a fade
// handle removes the fade, drags move, trim and fade clips with magnetic
// snapping, select time or scrub the playhead.
//
// Design notes:
// - UI thread only, inside the lane's row after it is drawn. A clip drag
//   takes one undo snapshot at its first update (the drag-start frame) and
//   none after: the zero-crossing move, the re-sort and the crossfades of the
//   release belong to the same step.
// - Frames are u64 in the project; drag offsets are signed. Every sum and
//   difference is taken in 128 bits and saturated, so a drag far past either
//   end of the timeline clamps instead of wrapping.
// - The snap search, the apply step and the release are plain functions over
//   the project and the drag record, so tables test them without a GUI.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/timeline.hpp"
#include "ui/timeline/row_requests.hpp"
#include "ui/timeline/snap_guides.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::timeline {

/// A trim leaves a clip at least this long, in frames.
inline constexpr std::uint64_t kMinClipFrames = 64;

/// The snap search radius in frames: 9 points (with the magnet) or 1.2
/// points (without) at the zoom, taken as at least 1 point per second;
/// never below 1 frame.
std::uint64_t snap_radius_frames(std::uint32_t rate, double px_per_s, bool magnet) noexcept;

/// The frames a clip edge can snap to: 0, the playhead, every marker and the
/// edges of every clip but the dragged one; ascending, without repeats.
void snap_candidates(const model::Timeline& project, std::uint64_t dragged_clip_id,
                     std::uint64_t playhead, std::vector<std::uint64_t>& out);

/// The signed frame offset of the pointer at `x` from the drag's grab time.
std::int64_t drag_delta_frames(const TimelineViewState& view, const ClipDrag& drag, float x,
                               float lane_left, std::uint32_t rate) noexcept;

/// The longest a TrimEnd may make the clip: what the asset holds from the
/// drag's source offset, at least 64 frames.
std::uint64_t trim_end_max_length(const ClipDrag& drag, std::uint64_t asset_frames) noexcept;

/// The outcome of the snap search of one update.
struct SnapResult {
  std::int64_t delta = 0;  ///< moved onto the target with the magnet
  std::optional<SnapGuides> guides;
};

/// Runs the snap search of a Move, TrimStart or TrimEnd drag (fades never
/// snap) over sorted `candidates`. Without the magnet a target within the
/// radius is named but the delta is kept.
SnapResult snap_clip_drag(const model::Timeline& project, const ClipDrag& drag, std::int64_t delta,
                          std::uint64_t asset_frames, std::span<const std::uint64_t> candidates,
                          std::uint64_t radius, bool magnet, std::uint64_t playhead,
                          toolkit::Language language);

/// Sets the clip's start, offset, length and fades for `delta` from the
/// drag's starting values, within the limits of the drag's kind.
void apply_clip_drag(model::Clip& clip, const ClipDrag& drag, std::int64_t delta,
                     std::uint64_t asset_frames) noexcept;

/// Starts a clip drag of `kind` on a clip of `track`; false (and nothing
/// changes) when the clip is not there.
bool start_clip_drag(TimelineViewState& view, const model::Track& track, std::uint64_t clip_id,
                     ClipDragKind kind, float press_x, float lane_left);

/// One dragged frame of the running clip drag with the pointer at `x`;
/// true when the clip was found (and the project changed).
bool update_clip_drag(model::Timeline& project, std::size_t track_index, TimelineViewState& view,
                      float x, float lane_left, std::uint32_t rate, std::uint64_t playhead,
                      bool alt_held, toolkit::Language language,
                      std::chrono::steady_clock::time_point now);

/// Ends the running clip drag: zero-crossing trims, re-sort, crossfades.
void release_clip_drag(model::Timeline& project, std::size_t track_index, TimelineViewState& view);

}  // namespace vorlane::ui::timeline
