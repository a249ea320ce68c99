/*
 * Finds the transport's seek targets and the project's length by linear scans over the given
 * spans. Markers are skipped within a tolerance of the position. Clip edges reach the next and
 * previous searches through for_each_edge, which calls back with each clip's start and end. Each
 * search returns none when nothing qualifies.
 */
#include "model/navigation.hpp"

#include <algorithm>

namespace vorlane::model {

namespace {

// An overflowing sum wraps below a, so the result clamps to UINT64_MAX instead of becoming a small
// frame.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t s = a + b;
  return s < a ? UINT64_MAX : s;
}

// Calls f(edge) for each clip start and end of the tracks in scope.
template <typename F>
void for_each_edge(std::span<const Track> tracks, bool one_track, std::uint64_t track_id, F&& f) {
  // A matching track with clips is scanned alone and the function returns; a missing or empty
  // track falls through to the scan of all tracks.
  if (one_track) {
    for (const Track& t : tracks) {
      if (t.id == track_id) {
        if (!t.clips.empty()) {
          for (const Clip& c : t.clips) {
            f(c.timeline_start);
            f(c.end());
          }
          return;
        }
        break;
      }
    }
  }
  for (const Track& t : tracks) {
    for (const Clip& c : t.clips) {
      f(c.timeline_start);
      f(c.end());
    }
  }
}

}  // namespace

std::optional<std::uint64_t> next_marker_frame(std::span<const Marker> markers,
                                               std::uint64_t position) {
  // At position 1000 the threshold is 1016, so a marker at 1016 is passed over and one at 1017 is
  // taken.
  const std::uint64_t threshold = sat_add(position, kMarkerTolerance);
  std::optional<std::uint64_t> best;
  for (const Marker& m : markers) {
    if (m.frame > threshold && (!best || m.frame < *best)) {
      best = m.frame;
    }
  }
  return best;
}

std::optional<std::uint64_t> prev_marker_frame(std::span<const Marker> markers,
                                               std::uint64_t position) {
  std::optional<std::uint64_t> best;
  for (const Marker& m : markers) {
    // At position 1000 a marker at 984 is passed over (984 + 16 is not below 1000) and one at 983
    // is taken.
    if (sat_add(m.frame, kMarkerTolerance) < position && (!best || m.frame > *best)) {
      best = m.frame;
    }
  }
  return best;
}

std::optional<std::uint64_t> next_clip_edge(std::span<const Track> tracks, std::uint64_t position,
                                            bool one_track, std::uint64_t track_id) {
  std::optional<std::uint64_t> best;
  for_each_edge(tracks, one_track, track_id, [&](std::uint64_t e) {
    if (e > position && (!best || e < *best)) {
      best = e;
    }
  });
  return best;
}

std::optional<std::uint64_t> prev_clip_edge(std::span<const Track> tracks, std::uint64_t position,
                                            bool one_track, std::uint64_t track_id) {
  std::optional<std::uint64_t> best;
  // Seeking back from before the first edge lands on frame 0; at position 0 no edge is below, so
  // the result is none.
  if (position > 0) {
    best = 0;
  }
  for_each_edge(tracks, one_track, track_id, [&](std::uint64_t e) {
    if (e < position && (!best || e > *best)) {
      best = e;
    }
  });
  return best;
}

std::uint64_t project_end_frame(std::span<const Track> tracks) {
  std::uint64_t end = 0;
  for (const Track& t : tracks) {
    for (const Clip& c : t.clips) {
      end = std::max(end, c.end());
    }
  }
  return end;
}

double project_duration_secs(const Timeline& tl) {
  const std::uint32_t rate = tl.sample_rate == 0 ? 1 : tl.sample_rate;
  return static_cast<double>(project_end_frame(tl.tracks)) / static_cast<double>(rate);
}

}  // namespace vorlane::model
