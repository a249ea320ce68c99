#pragma once
// Seek targets of the transport keys (next and previous marker or clip edge)
// and the project's length. Pure functions over the Timeline's lists.

#include <cstdint>
#include <optional>
#include <span>

#include "model/timeline.hpp"

namespace vorlane::model {

/// Markers within this many frames of the position are passed over.
inline constexpr std::uint64_t kMarkerTolerance = 16;

/// Smallest marker frame above position + 16 (saturating).
std::optional<std::uint64_t> next_marker_frame(std::span<const Marker> markers,
                                               std::uint64_t position);
/// Largest marker frame whose frame + 16 (saturating) is below the position.
std::optional<std::uint64_t> prev_marker_frame(std::span<const Marker> markers,
                                               std::uint64_t position);
/// Smallest clip start or end above the position. With `one_track`, only the
/// clips of track `track_id` when it exists and holds clips; else all tracks.
std::optional<std::uint64_t> next_clip_edge(std::span<const Track> tracks, std::uint64_t position,
                                            bool one_track, std::uint64_t track_id);
/// Largest clip start or end below the position; frame 0 counts whenever the
/// position is above 0.
std::optional<std::uint64_t> prev_clip_edge(std::span<const Track> tracks, std::uint64_t position,
                                            bool one_track, std::uint64_t track_id);
/// Largest clip end over all tracks (saturating); 0 without clips.
std::uint64_t project_end_frame(std::span<const Track> tracks);
/// project_end_frame / sample rate in seconds (rate 0 counts as 1).
double project_duration_secs(const Timeline& tl);

}  // namespace vorlane::model
