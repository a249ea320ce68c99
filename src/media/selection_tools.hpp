#pragma once
// Shared steps of the offline tools that replace the audio of a range on
// every affected track (silence truncation, time and pitch): finding the
// range, rendering a track's clips over it, and rebuilding the clip list
// around the new audio. UI thread only; these allocate and may do file I/O.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/timeline.hpp"

namespace vorlane::media {
using model::AssetHandle;
using model::Selection;
using model::SelectionKind;
using model::Timeline;
using model::Track;

/// The range a tool works on: the selection when it is set and not empty,
/// else the whole project in scope AllTracks.
struct ToolRange {
  SelectionKind scope = SelectionKind::AllTracks;  // AllTracks or OneTrack
  std::uint64_t track_id = 0;                      // for OneTrack
  std::uint64_t start = 0;                         // in frames
  std::uint64_t end = 0;                           // in frames, exclusive
  bool from_selection = false;
  std::uint64_t frames() const noexcept { return end - start; }
};

/// None when there is no selection and no tracks or a project end of 0.
std::optional<ToolRange> find_tool_range(const Timeline& tl);

/// Whether a tool with this scope acts on a track.
bool track_in_scope(const ToolRange& range, const Track& track) noexcept;

/// Whether any clip of the track overlaps [start, end).
bool track_has_clip_in(const Track& track, std::uint64_t start, std::uint64_t end) noexcept;

/// Renders the track's clips (clip gain, fades, clip mute; no track gain, pan,
/// automation or effects) over `frames` frames from `start` into new buffers.
void render_track_clips(const Track& track, std::uint64_t start, std::uint64_t frames,
                        std::vector<float>& left, std::vector<float>& right);

/// Replaces [start, end) of the track by `new_len` frames of new audio:
/// clips before stay, a clip reaching into the range keeps its left piece
/// (same id), one reaching past it keeps its right piece (new id) at
/// start + new_len, later clips move by new_len - (end - start) (never before
/// 0). Then, when `asset` is set, a clip of the whole asset at `start` (no
/// fades, gain 0 dB, a new id) is added, and the clips come out sorted.
void replace_range_clips(Track& track, std::uint64_t start, std::uint64_t end,
                         std::uint64_t new_len, const AssetHandle& asset);

/// The undo step of a tool that may fail half-way: made (and pushed) before
/// the tool changes anything; after a failure `apply` puts back the tracks
/// and selection the tool saw and both histories as they were, so a failed
/// tool leaves no partial edit and loses no undo or redo step.
class ToolRollback {
 public:
  explicit ToolRollback(Timeline& tl) : step_(model::begin_undo_step(tl)) {}
  void apply(Timeline& tl) { model::cancel_undo_step(tl, std::move(step_)); }

 private:
  model::PendingUndoStep step_;
};

/// The project's rate as a divisor (0 counts as 1).
inline double rate_divisor(std::uint32_t rate) noexcept {
  return rate == 0 ? 1.0 : rate;
}

}  // namespace vorlane::media
