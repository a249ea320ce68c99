/*
 * Builds new tracks with fresh ids and palette colours and appends them as undoable edits, and
 * sets points of a track's volume envelope in place without touching the undo history.
 */
#include "model/tracks.hpp"

#include <algorithm>
#include <cmath>

namespace vorlane::model {

Track make_new_track(std::string name, std::size_t index) {
  Track t;
  t.id = next_id();
  t.name = std::move(name);
  // Wraps around the palette: index 9 gets the second colour.
  t.color = kTrackPalette[index % kTrackPalette.size()];
  return t;
}

std::uint64_t add_track(Timeline& tl, AssetHandle asset, std::uint64_t position) {
  push_undo_snapshot(tl);
  // A null asset gives an empty name and a clip of length 0 with no asset.
  const std::string name = asset ? asset->name() : std::string();
  Track t = make_new_track(name, tl.tracks.size());
  Clip c;
  c.name = name;
  c.id = next_id();
  c.timeline_start = position;
  c.length = asset ? asset->total_frames() : 0;
  c.asset = std::move(asset);
  t.clips.push_back(std::move(c));
  const std::uint64_t id = t.id;
  tl.tracks.push_back(std::move(t));
  tl.mark_edited();
  return id;
}

std::uint64_t add_default_track(Timeline& tl, std::string name) {
  push_undo_snapshot(tl);
  Track t = make_new_track(std::move(name), tl.tracks.size());
  const std::uint64_t id = t.id;
  tl.tracks.push_back(std::move(t));
  tl.mark_edited();
  return id;
}

std::size_t set_automation_point(Track& track, std::uint64_t frame, float gain_db) {
  // fmax/fmin: a NaN gain becomes the bound it is compared with.
  const float g = std::fmin(std::fmax(gain_db, -60.0f), 12.0f);
  auto& pts = track.volume_automation;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (pts[i].frame == frame) {
      pts[i].gain_db = g;
      return i;
    }
  }
  pts.push_back({frame, g});
  sort_automation(pts);
  // The new point's index is looked up after sorting: adding 150 to points at 0, 100 and 200 puts
  // it at index 2.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (pts[i].frame == frame) {
      return i;
    }
  }
  return pts.size() - 1;
}

}  // namespace vorlane::model
