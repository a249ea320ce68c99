#pragma once
// Clip edits of the Timeline: move, remove, delete a range (with or without
// ripple), copy, cut, paste, duplicate, split, trim either edge, and fades.
//
// Every edit that changes something takes one undo snapshot first and ends
// with revision += 1 and modified = true; clip lists are re-sorted stably by
// start after every change. Split and the trims snap their position to a zero
// crossing first (when the project's switch is on). Pieces cut from a clip
// keep its id on the left and take a new id on the right. UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/timeline.hpp"

namespace vorlane::model {

/// Trims leave at least this many frames of a clip.
inline constexpr std::uint64_t kMinTrimFrames = 64;

struct ClipboardEntry {
  /// Track index relative to the first copied track (0 for one track).
  std::uint64_t track_offset = 0;
  /// A clip with an id of its own; its start is relative to the copied range.
  Clip clip;
};

struct Clipboard {
  std::vector<ClipboardEntry> entries;
  std::uint64_t length = 0;  // frames of the copied range
};

/// Moves a clip by `offset` frames (a start that would be negative becomes
/// 0). False, with no undo step, when the clip is missing or does not move.
bool move_clip(Timeline& tl, std::uint64_t track_id, std::uint64_t clip_id, std::int64_t offset);

/// Removes one clip. False when the track or clip is missing.
bool remove_clip(Timeline& tl, std::uint64_t track_id, std::uint64_t clip_id);

/// Deletes [start, end) of the selection from its track (OneTrack) or every
/// track; with ripple, later clips move left and the selection is cleared.
/// Nothing happens when start >= end.
void delete_range(Timeline& tl, const Selection& selection, bool ripple);

/// The parts of clips inside the time selection, with fresh ids and no fades.
std::optional<Clipboard> copy_selection(const Timeline& tl);

/// Copy, then ripple-delete the selection; none (and no change) when there
/// was nothing to copy.
std::optional<Clipboard> cut_selection(Timeline& tl);

/// Pastes at `position` from track index `target_track`, creating "Track {n}"
/// tracks as needed. False when there is nothing to paste.
bool paste_clipboard(Timeline& tl, std::uint64_t position, std::uint64_t target_track,
                     std::span<const ClipboardEntry> entries);

/// Appends a copy of a clip right after its end. False when it is missing.
bool duplicate_clip(Timeline& tl, std::uint64_t track_id, std::uint64_t clip_id);

/// Splits every clip in scope that strictly contains the (snapped) position.
bool split_at(Timeline& tl, std::uint64_t position, bool one_track, std::uint64_t track_id);

/// Cuts the end of the first clip per track in scope at the (snapped)
/// position, keeping at least 64 frames; with ripple later clips move left.
bool trim_clip_end_at(Timeline& tl, std::uint64_t position, bool one_track, std::uint64_t track_id,
                      bool ripple);

/// Cuts the start of the first clip per track in scope at the (snapped)
/// position, keeping at least 64 frames. Returns whether a clip was trimmed
/// and the position the playhead goes to after a ripple trim.
std::pair<bool, std::uint64_t> trim_clip_start_at(Timeline& tl, std::uint64_t position,
                                                  bool one_track, std::uint64_t track_id,
                                                  bool ripple);

/// Sets (or, at a clip edge with a fade present, removes) the fade-in or
/// fade-out of the clip at `position`. Returns the new length in seconds; none
/// when no clip is there.
std::optional<double> set_clip_fade_at(Timeline& tl, std::uint64_t position, bool one_track,
                                       std::uint64_t track_id, bool fade_in);

/// The automatic crossfade pass over one track (when the project's switch is
/// on): overlapping neighbours get fades at least as long as the overlap.
void auto_crossfade_pass(const Timeline& tl, Track& track);

}  // namespace vorlane::model
