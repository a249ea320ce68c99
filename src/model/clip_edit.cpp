/*
 * Edits clips on a timeline: move, remove, range delete, copy, cut and paste, duplicate, split,
 * edge trims and fades. Each editing function first checks that it will change something and
 * returns without an undo entry if not. Then it calls `push_undo_snapshot`, mutates the clip
 * vectors, re-sorts them and calls `mark_edited`. Most also run `auto_crossfade_pass` to grow
 * fades over overlaps. Split, trim and fade work on the tracks chosen by a (one_track, track_id)
 * pair, and split and trims first snap the position with `find_zero_crossing`. Frame arithmetic on
 * clip offsets and starts saturates instead of wrapping.
 */
#include "model/clip_edit.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "model/tracks.hpp"
#include "model/zero_crossing.hpp"

namespace vorlane::model {

namespace {

// Paste never grows a project beyond this many tracks; an entry that would
// need more is refused before anything changes.
constexpr std::uint64_t kMaxTracks = 4096;

// Unsigned wrap is detected by the sum being smaller than an operand; it then clamps to
// UINT64_MAX.
inline std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t s = a + b;
  return s < a ? UINT64_MAX : s;
}

// Floors at zero instead of wrapping, so shifted clips never move before the timeline start.
inline std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) noexcept {
  return a > b ? a - b : 0;
}

// Refers to a clip by its position in its track's vector; the reference no longer holds once that
// vector is changed.
struct ClipRef {
  Track* track;
  std::size_t index;
};

// Returns the first clip with the id on the track with the given id, or none if either is missing.
std::optional<ClipRef> find_clip(Timeline& tl, std::uint64_t track_id, std::uint64_t clip_id) {
  Track* t = tl.find_track(track_id);
  if (t == nullptr) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < t->clips.size(); ++i) {
    if (t->clips[i].id == clip_id) {
      return ClipRef{t, i};
    }
  }
  return std::nullopt;
}

// The tracks an operation with (one_track, track_id) works on.
template <typename TL, typename F>
void for_tracks_in_scope(TL& tl, bool one_track, std::uint64_t track_id, F&& f) {
  // With one_track false every track is visited and track_id is ignored.
  for (auto& t : tl.tracks) {
    if (!one_track || t.id == track_id) {
      f(t);
    }
  }
}

template <typename Pred>
bool any_clip_in_scope(const Timeline& tl, bool one_track, std::uint64_t track_id, Pred pred) {
  bool found = false;
  for_tracks_in_scope(tl, one_track, track_id, [&](const Track& t) {
    for (const Clip& c : t.clips) {
      // Short-circuits, so `pred` is no longer called once a clip has matched.
      found = found || pred(c);
    }
  });
  return found;
}

}  // namespace

// Only adjacent clips after sorting are compared, and fades only grow here, so fades set by hand
// that are longer than an overlap are kept.
void auto_crossfade_pass(const Timeline& tl, Track& track) {
  if (!tl.auto_crossfade || track.clips.size() < 2) {
    return;
  }
  sort_clips_small(track.clips);
  for (std::size_t i = 0; i + 1 < track.clips.size(); ++i) {
    Clip& prev = track.clips[i];
    Clip& next = track.clips[i + 1];
    const std::uint64_t prev_end = prev.end();
    // Clips that start at the same frame, and clips that only touch, get no fades.
    if (next.timeline_start < prev_end && prev.timeline_start < next.timeline_start) {
      const std::uint64_t overlap = prev_end - next.timeline_start;
      // A clip lying inside the other gets no fades.
      if (overlap < prev.length && overlap < next.length) {
        prev.fade_out_frames = std::max(prev.fade_out_frames, overlap);
        next.fade_in_frames = std::max(next.fade_in_frames, overlap);
      }
    }
  }
}

bool move_clip(Timeline& tl, std::uint64_t track_id, std::uint64_t clip_id, std::int64_t offset) {
  const auto ref = find_clip(tl, track_id, clip_id);
  if (!ref) {
    return false;
  }
  const std::uint64_t old_start = ref->track->clips[ref->index].timeline_start;
  // Done in 128 bits so a negative or huge offset clamps to 0 or UINT64_MAX instead of wrapping.
  const __int128 sum = static_cast<__int128>(old_start) + offset;
  const std::uint64_t new_start =
      sum <= 0 ? 0
               : (sum > static_cast<__int128>(UINT64_MAX) ? UINT64_MAX
                                                          : static_cast<std::uint64_t>(sum));
  // A move that clamps back to the same start leaves no undo entry.
  if (new_start == old_start) {
    return false;
  }
  push_undo_snapshot(tl);
  ref->track->clips[ref->index].timeline_start = new_start;
  sort_clips_small(ref->track->clips);
  auto_crossfade_pass(tl, *ref->track);
  tl.mark_edited();
  return true;
}

bool remove_clip(Timeline& tl, std::uint64_t track_id, std::uint64_t clip_id) {
  const auto ref = find_clip(tl, track_id, clip_id);
  if (!ref) {
    return false;
  }
  push_undo_snapshot(tl);
  // `ref` is still valid here because the snapshot copies the tracks without touching this vector.
  ref->track->clips.erase(ref->track->clips.begin() + static_cast<std::ptrdiff_t>(ref->index));
  tl.mark_edited();
  return true;
}

void delete_range(Timeline& tl, const Selection& selection, bool ripple) {
  const Selection sel = selection;  // may alias tl.selection, which changes below
  const std::uint64_t s = sel.start;
  const std::uint64_t e = sel.end;
  if (s >= e) {
    return;
  }
  push_undo_snapshot(tl);
  const std::uint64_t len = e - s;
  // Where the part after the range lands: at the range start when rippling, otherwise it stays at
  // the range end.
  const std::uint64_t new_start = ripple ? s : e;
  const bool one_track = sel.kind == SelectionKind::OneTrack;
  for_tracks_in_scope(tl, one_track, sel.track_id, [&](Track& t) {
    std::vector<Clip> out;
    out.reserve(t.clips.size() + 1);
    for (Clip& c : t.clips) {
      const std::uint64_t end = c.end();
      if (end <= s) {
        out.push_back(std::move(c));
        continue;
      }
      // Clips wholly after the range keep their place, or move back by the range length when
      // rippling.
      if (c.timeline_start >= e) {
        if (ripple) {
          c.timeline_start = sat_sub(c.timeline_start, len);
        }
        out.push_back(std::move(c));
        continue;
      }
      std::optional<Clip> right;
      // A clip running past the range end keeps its tail: for a clip at 0 with length 1000 and a
      // ripple delete of 300..600, the tail starts at 300 with source offset 600 and length 400,
      // and the head keeps length 300. Clips wholly inside the range produce neither part and are
      // dropped.
      if (end > e) {
        Clip r = c;
        r.id = next_id();
        r.timeline_start = new_start;
        r.source_offset = sat_add(c.source_offset, e - c.timeline_start);
        r.length = end - e;
        // Fades are cut to the length each piece has left.
        r.fade_in_frames = std::min(c.fade_in_frames, end - e);
        right = std::move(r);
      }
      if (c.timeline_start < s) {
        Clip l = std::move(c);
        l.length = s - l.timeline_start;
        l.fade_out_frames = std::min(l.fade_out_frames, l.length);
        out.push_back(std::move(l));
      }
      if (right) {
        out.push_back(std::move(*right));
      }
    }
    t.clips = std::move(out);
    sort_clips_small(t.clips);
  });
  if (ripple) {
    // After a ripple the selected span no longer exists, so the selection is cleared.
    tl.selection.kind = SelectionKind::None;
  }
  tl.mark_edited();
}

std::optional<Clipboard> copy_selection(const Timeline& tl) {
  const Selection& sel = tl.selection;
  if (sel.kind == SelectionKind::None || sel.start >= sel.end) {
    return std::nullopt;
  }
  const std::uint64_t s = sel.start;
  const std::uint64_t e = sel.end;
  const bool one_track = sel.kind == SelectionKind::OneTrack;
  Clipboard cb;
  cb.length = e - s;
  for (std::size_t k = 0; k < tl.tracks.size(); ++k) {
    const Track& t = tl.tracks[k];
    if (one_track && t.id != sel.track_id) {
      continue;
    }
    for (const Clip& c : t.clips) {
      // The part of the clip inside the selection; clips not meeting it are skipped.
      const std::uint64_t a = std::max(s, c.timeline_start);
      const std::uint64_t b = std::min(e, c.end());
      if (a >= b) {
        continue;
      }
      Clip copy;
      copy.name = c.name;
      copy.asset = c.asset;
      copy.id = next_id();
      // Stored relative to the selection start, so paste can add any position.
      copy.timeline_start = a - s;
      copy.source_offset = sat_add(c.source_offset, a - c.timeline_start);
      copy.length = b - a;
      copy.gain_db = c.gain_db;
      // Only the fields copied here are kept; fades and any other clip fields take their `Clip`
      // defaults.
      copy.muted = c.muted;
      // The base index is the selected track's own index for OneTrack.
      cb.entries.push_back({one_track ? 0 : k, std::move(copy)});
    }
  }
  if (cb.entries.empty()) {
    return std::nullopt;
  }
  return cb;
}

std::optional<Clipboard> cut_selection(Timeline& tl) {
  // The range is deleted, with ripple, only when something was copied.
  auto cb = copy_selection(tl);
  if (cb) {
    delete_range(tl, tl.selection, true);
  }
  return cb;
}

bool paste_clipboard(Timeline& tl, std::uint64_t position, std::uint64_t target_track,
                     std::span<const ClipboardEntry> entries) {
  if (entries.empty()) {
    return false;
  }
  for (const ClipboardEntry& en : entries) {
    // Every entry is checked before the undo snapshot, so a refused paste changes nothing. The
    // limit is kMaxTracks or the current track count, whichever is larger, and an offset that
    // overflows is refused too.
    if (sat_add(target_track, en.track_offset) >=
        std::max<std::uint64_t>(kMaxTracks, tl.tracks.size())) {
      return false;
    }
  }
  push_undo_snapshot(tl);
  for (const ClipboardEntry& en : entries) {
    const std::uint64_t target = target_track + en.track_offset;
    // Missing tracks are created up to the target, named by their 1-based position.
    while (tl.tracks.size() <= target) {
      const std::size_t n = tl.tracks.size();
      tl.tracks.push_back(make_new_track(fmt::format("Track {}", n + 1), n));
    }
    Track& t = tl.tracks[target];
    Clip c = en.clip;
    c.id = next_id();
    c.timeline_start = sat_add(en.clip.timeline_start, position);
    t.clips.push_back(std::move(c));
    sort_clips_small(t.clips);
    auto_crossfade_pass(tl, t);
  }
  tl.mark_edited();
  return true;
}

bool duplicate_clip(Timeline& tl, std::uint64_t track_id, std::uint64_t clip_id) {
  const auto ref = find_clip(tl, track_id, clip_id);
  if (!ref) {
    return false;
  }
  push_undo_snapshot(tl);
  Clip copy = ref->track->clips[ref->index];
  copy.id = next_id();
  // The copy is placed straight after the original's end; this path runs no auto-crossfade.
  copy.timeline_start = copy.end();
  ref->track->clips.push_back(std::move(copy));
  sort_clips_small(ref->track->clips);
  tl.mark_edited();
  return true;
}

bool split_at(Timeline& tl, std::uint64_t position, bool one_track, std::uint64_t track_id) {
  const std::uint64_t p = find_zero_crossing(tl, position, one_track, track_id);
  // Strict bounds: a position on a clip's edge splits nothing.
  auto inside = [p](const Clip& c) { return c.timeline_start < p && p < c.end(); };
  if (!any_clip_in_scope(tl, one_track, track_id, inside)) {
    return false;
  }
  push_undo_snapshot(tl);
  for_tracks_in_scope(tl, one_track, track_id, [&](Track& t) {
    if (std::none_of(t.clips.begin(), t.clips.end(), inside)) {
      return;
    }
    std::vector<Clip> out;
    out.reserve(t.clips.size() * 2);
    for (Clip& c : t.clips) {
      if (!inside(c)) {
        out.push_back(std::move(c));
        continue;
      }
      // For a clip at 1000 with length 500 and p = 1200, the left part keeps length 200. The right
      // part starts at 1200 with length 300 and source offset plus 200.
      const std::uint64_t d = p - c.timeline_start;
      Clip r = c;
      r.id = next_id();
      r.timeline_start = p;
      r.source_offset = sat_add(c.source_offset, d);
      r.length = c.length - d;
      r.fade_in_frames = std::min(c.fade_in_frames, r.length);
      Clip l = std::move(c);
      l.length = d;
      l.fade_out_frames = std::min(l.fade_out_frames, d);
      out.push_back(std::move(l));
      out.push_back(std::move(r));
    }
    t.clips = std::move(out);
    sort_clips_small(t.clips);
  });
  tl.mark_edited();
  return true;
}

bool trim_clip_end_at(Timeline& tl, std::uint64_t position, bool one_track, std::uint64_t track_id,
                      bool ripple) {
  const std::uint64_t p = find_zero_crossing(tl, position, one_track, track_id);
  auto fits = [p](const Clip& c) {
    // The clip must keep at least kMinTrimFrames before p, and p must lie before its end.
    return sat_add(c.timeline_start, kMinTrimFrames) <= p && p < c.end();
  };
  if (!any_clip_in_scope(tl, one_track, track_id, fits)) {
    return false;
  }
  push_undo_snapshot(tl);
  for_tracks_in_scope(tl, one_track, track_id, [&](Track& t) {
    // Only the first fitting clip on each track is trimmed.
    const auto it = std::find_if(t.clips.begin(), t.clips.end(), fits);
    if (it != t.clips.end()) {
      Clip& c = *it;
      const std::uint64_t old_end = c.end();
      c.length = p - c.timeline_start;
      c.fade_in_frames = std::min(c.fade_in_frames, c.length);
      c.fade_out_frames = std::min(c.fade_out_frames, c.length);
      if (ripple) {
        // Rippling pulls back clips that started at or after the old end by the removed length.
        const std::uint64_t shift = old_end - p;
        for (Clip& o : t.clips) {
          if (o.timeline_start >= old_end) {
            o.timeline_start = sat_sub(o.timeline_start, shift);
          }
        }
      }
    }
    sort_clips_small(t.clips);
    auto_crossfade_pass(tl, t);
  });
  tl.mark_edited();
  return true;
}

std::pair<bool, std::uint64_t> trim_clip_start_at(Timeline& tl, std::uint64_t position,
                                                  bool one_track, std::uint64_t track_id,
                                                  bool ripple) {
  const std::uint64_t p = find_zero_crossing(tl, position, one_track, track_id);
  auto fits = [p](const Clip& c) {
    // The clip must keep at least kMinTrimFrames after p, and p must be after its start.
    return c.timeline_start < p && c.end() >= sat_add(p, kMinTrimFrames);
  };
  if (!any_clip_in_scope(tl, one_track, track_id, fits)) {
    return {false, 0};
  }
  push_undo_snapshot(tl);
  std::uint64_t result = p;
  for_tracks_in_scope(tl, one_track, track_id, [&](Track& t) {
    const auto it = std::find_if(t.clips.begin(), t.clips.end(), fits);
    if (it != t.clips.end()) {
      Clip& c = *it;
      const std::uint64_t d = p - c.timeline_start;
      const std::uint64_t old_end = c.end();
      c.source_offset = sat_add(c.source_offset, d);
      c.length -= d;
      c.fade_in_frames = std::min(c.fade_in_frames, c.length);
      c.fade_out_frames = std::min(c.fade_out_frames, c.length);
      // Without ripple the clip's start moves to p. With ripple the start stays and later clips
      // move back instead: a clip at 1000 with length 1000 trimmed at 1300 keeps start 1000 with
      // length 700 and source offset plus 300, and clips from 2000 on move back 300.
      if (!ripple) {
        c.timeline_start = p;
      } else {
        const std::uint64_t start = c.timeline_start;
        for (Clip& o : t.clips) {
          if (o.timeline_start >= old_end) {
            o.timeline_start = sat_sub(o.timeline_start, d);
          }
        }
        // With ripple, the returned position is the earliest trimmed clip start across the tracks;
        // otherwise it stays p.
        result = std::min(result, start);
      }
    }
    sort_clips_small(t.clips);
    auto_crossfade_pass(tl, t);
  });
  tl.mark_edited();
  return {true, result};
}

std::optional<double> set_clip_fade_at(Timeline& tl, std::uint64_t position, bool one_track,
                                       std::uint64_t track_id, bool fade_in) {
  const std::uint32_t rate = tl.sample_rate == 0 ? 1 : tl.sample_rate;
  // A quarter second by default, such as 12000 frames at 48000 Hz; rates under 260 use 64 frames.
  const std::uint64_t default_len = rate < 260 ? 64 : rate / 4;
  auto at = [position](const Clip& c) {
    // Inclusive bounds, so a position exactly on either edge selects the clip.
    return c.timeline_start <= position && position <= c.end();
  };
  Clip* hit = nullptr;
  auto search = [&](bool only, std::uint64_t id) {
    for (Track& t : tl.tracks) {
      if (only && t.id != id) {
        continue;
      }
      for (Clip& c : t.clips) {
        if (at(c)) {
          hit = &c;
          return;
        }
      }
    }
  };
  // The given track is searched first; if it has no clip there, every track is searched and the
  // first hit wins.
  if (one_track) {
    search(true, track_id);
  }
  if (hit == nullptr) {
    search(false, 0);
  }
  if (hit == nullptr) {
    return std::nullopt;
  }
  Clip& c = *hit;
  const std::uint64_t end = c.end();
  const std::uint64_t current = fade_in ? c.fade_in_frames : c.fade_out_frames;
  const std::uint64_t other = fade_in ? c.fade_out_frames : c.fade_in_frames;
  // The fade cannot take more than the length left by the other fade.
  const std::uint64_t room = sat_sub(c.length, other);
  std::uint64_t value = 0;
  if (c.timeline_start < position && position < end) {
    const std::uint64_t into = fade_in ? position - c.timeline_start : end - position;
    // Inside the clip, the fade reaches the position: a fade-in at 3000 on a clip at 0 with length
    // 10000 and a fade-out of 8000 is capped by room to 2000.
    value = std::min(into, room);
  } else if (current != 0) {
    value = 0;  // a second set at the edge removes the fade
  } else {
    // At an edge with no fade, the default length is used, capped at half the room. At 48000 Hz
    // with length 10000 and no other fade that gives min(12000, 5000) = 5000; the result is at
    // least 1 while the other fade leaves room.
    value = std::max<std::uint64_t>(other < c.length ? 1 : 0, std::min(default_len, room / 2));
  }
  push_undo_snapshot(tl);  // copies tracks; `c` stays valid
  (fade_in ? c.fade_in_frames : c.fade_out_frames) = value;
  tl.mark_edited();
  // Returned in seconds at the timeline rate, with a zero rate treated as 1.
  return static_cast<double>(value) / static_cast<double>(rate);
}

}  // namespace vorlane::model
