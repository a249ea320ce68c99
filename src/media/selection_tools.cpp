/*
 * Holds the shared steps of the range-replacing tools. find_tool_range picks the selection or the
 * whole project, and the scope and overlap tests decide which tracks a tool touches.
 * render_track_clips produces a track's dry audio over the range. replace_range_clips then
 * rebuilds that track's clip list around the new asset.
 */
#include "media/selection_tools.hpp"

#include <algorithm>

#include "model/clip_render.hpp"
#include "model/navigation.hpp"

namespace vorlane::media {
using model::Clip;
using model::next_id;
using model::project_end_frame;
using model::render_clip_block;
using model::sort_clips_small;

std::optional<ToolRange> find_tool_range(const Timeline& tl) {
  const Selection& sel = tl.selection;
  // An empty or absent selection falls back to the whole project.
  if (sel.kind != SelectionKind::None && sel.start < sel.end) {
    return ToolRange{sel.kind, sel.track_id, sel.start, sel.end, true};
  }
  const std::uint64_t end = project_end_frame(tl.tracks);
  if (tl.tracks.empty() || end == 0) {
    return std::nullopt;
  }
  // The fallback has track_id 0, which AllTracks scope never reads, and from_selection false.
  return ToolRange{SelectionKind::AllTracks, 0, 0, end, false};
}

bool track_in_scope(const ToolRange& range, const Track& track) noexcept {
  return range.scope != SelectionKind::OneTrack || track.id == range.track_id;
}

bool track_has_clip_in(const Track& track, std::uint64_t start, std::uint64_t end) noexcept {
  return std::any_of(track.clips.begin(), track.clips.end(),
                     [&](const Clip& c) { return c.timeline_start < end && c.end() > start; });
}

void render_track_clips(const Track& track, std::uint64_t start, std::uint64_t frames,
                        std::vector<float>& left, std::vector<float>& right) {
  // Sizing both buffers to `frames` zeros gives render_clip_block spans of the range's length.
  left.assign(frames, 0.0f);
  right.assign(frames, 0.0f);
  render_clip_block(track.clips, start, left, right);
}

void replace_range_clips(Track& track, std::uint64_t start, std::uint64_t end,
                         std::uint64_t new_len, const AssetHandle& asset) {
  // Requires start <= end; the unsigned subtraction would wrap otherwise.
  const std::uint64_t old_len = end - start;
  std::vector<Clip> out;
  out.reserve(track.clips.size() + 2);
  for (Clip& c : track.clips) {
    const std::uint64_t c_end = c.end();
    if (c_end <= start) {
      out.push_back(std::move(c));
      continue;
    }
    if (c.timeline_start >= end) {
      // Later clips follow the change of length; none lands before 0.
      if (new_len >= old_len) {
        // The shift saturates instead of wrapping past UINT64_MAX.
        const std::uint64_t grow = new_len - old_len;
        c.timeline_start =
            c.timeline_start > UINT64_MAX - grow ? UINT64_MAX : c.timeline_start + grow;
      } else {
        const std::uint64_t shrink = old_len - new_len;
        // For example, old_len 1000 and new_len 400 give a shrink of 600, so a clip at 1500 moves
        // to 900. A clip at 300 would stop at 0.
        c.timeline_start = c.timeline_start > shrink ? c.timeline_start - shrink : 0;
      }
      out.push_back(std::move(c));
      continue;
    }
    // A clip straddling start keeps its head under the same id. Its fade-out is clamped so it
    // never exceeds the shortened length.
    if (c.timeline_start < start) {
      Clip left = c;
      left.length = start - c.timeline_start;
      left.fade_out_frames = std::min(left.fade_out_frames, left.length);
      out.push_back(std::move(left));
    }
    if (c_end > end) {
      Clip right = c;
      right.id = next_id();
      // The source offset skips the frames cut away. A clip at 100 with offset 0, cut at end 300,
      // resumes at offset 200.
      right.source_offset = c.source_offset + (end - c.timeline_start);
      right.timeline_start = start + new_len;
      right.length = c_end - end;
      right.fade_in_frames = std::min(right.fade_in_frames, right.length);
      out.push_back(std::move(right));
    }
    // Whatever lay inside the range is dropped with its asset handle.
  }
  // A null asset adds no clip, so the range simply closes up to new_len.
  if (asset) {
    Clip c;
    c.name = asset->name();
    c.asset = asset;
    c.id = next_id();
    c.timeline_start = start;
    // The new clip's length comes from the asset's own frame count, not from new_len.
    c.length = asset->total_frames();
    out.push_back(std::move(c));
  }
  track.clips = std::move(out);
  // The new clip and the right pieces are appended after the later clips, so the list must be
  // re-sorted.
  sort_clips_small(track.clips);
}

}  // namespace vorlane::media
