/*
 * Moves split and trim positions onto a nearby zero crossing of the clip's audio.
 * find_zero_crossing locates the clip strictly containing the position and maps the position to an
 * asset frame. It asks nearest_zero_crossing for a crossing within a window derived from the rate,
 * then maps the answer back, keeping it only if it lies strictly inside the clip.
 */
#include "model/zero_crossing.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorlane::model {

std::uint64_t zero_crossing_window(std::uint32_t sample_rate) noexcept {
  // 48000 Hz gives 384 frames; 192000 Hz would give 1536 and is clamped to 1024.
  return std::clamp<std::uint64_t>(sample_rate / 125, 32, 1024);
}

std::uint64_t nearest_zero_crossing(const Asset& asset, std::uint64_t a, std::uint64_t window) {
  const std::span<const float> s = asset.samples();
  const std::uint64_t ch = asset.channels();
  const std::uint64_t frames = s.empty() ? 0 : asset.total_frames();
  if (frames < 2 || a >= frames) {
    // An out-of-range a is clamped to the last frame; with no frames the answer is 0.
    return frames == 0 ? 0 : std::min(a, frames - 1);
  }
  auto v = [&](std::uint64_t i) -> float {
    const float* f = s.data() + i * ch;
    return ch == 1 ? f[0] : (f[0] + f[1]) / 2.0f;
  };
  if (std::fabs(v(a)) <= 1e-4f) {
    return a;
  }
  // lo is at least 1 so that v(i - 1) stays inside the asset.
  const std::uint64_t lo = std::max<std::uint64_t>(window > a ? 0 : a - window, 1);
  const std::uint64_t hi_raw = a + window < a ? UINT64_MAX : a + window;
  const std::uint64_t hi = std::min(hi_raw, frames - 1);
  if (lo > hi) {
    return a;
  }
  std::uint64_t quiet = a;
  float quiet_level = std::fabs(v(a));
  std::optional<std::uint64_t> best;
  std::uint64_t best_dist = 0;
  for (std::uint64_t i = lo; i <= hi; ++i) {
    const float cur = v(i);
    const float prev = v(i - 1);
    if (std::fabs(cur) < quiet_level) {
      quiet_level = std::fabs(cur);
      quiet = i;
    }
    if ((prev <= 0.0f && cur >= 0.0f) || (prev >= 0.0f && cur <= 0.0f)) {
      // Of the two frames around the sign change, the one nearer zero is taken. On equal distance
      // from a the earlier candidate wins, since only a strictly smaller distance replaces it.
      const std::uint64_t cand = std::fabs(cur) <= std::fabs(prev) ? i : i - 1;
      const std::uint64_t dist = cand > a ? cand - a : a - cand;
      if (!best || dist < best_dist) {
        best = cand;
        best_dist = dist;
      }
    }
  }
  return best ? *best : quiet;
}

std::uint64_t find_zero_crossing(const Timeline& tl, std::uint64_t position, bool one_track,
                                 std::uint64_t track_id) {
  if (!tl.snap_zero_crossing || tl.tracks.empty()) {
    return position;
  }
  const std::uint64_t window = zero_crossing_window(tl.sample_rate);
  const Clip* hit = nullptr;
  for (const Track& t : tl.tracks) {
    if (one_track && t.id != track_id) {
      continue;
    }
    for (const Clip& c : t.clips) {
      if (c.timeline_start < position && position < c.end()) {
        hit = &c;
        break;
      }
    }
    if (hit != nullptr) {
      break;
    }
  }
  if (hit == nullptr || !hit->asset) {
    return position;
  }
  std::uint64_t a = 0;
  // For a clip at 1000 with source_offset 500, position 1500 maps to asset frame 1000. A crossing
  // at 990 maps back to 1490, inside the clip; one at 490 maps back to 990, outside it, so the
  // position is kept.
  if (__builtin_add_overflow(position - hit->timeline_start, hit->source_offset, &a)) {
    a = UINT64_MAX;
  }
  const std::uint64_t c = nearest_zero_crossing(*hit->asset, a, window);
  // Back on the timeline, in signed arithmetic: a crossing before the clip's
  // own span of the asset is discarded.
  const __int128 t = static_cast<__int128>(hit->timeline_start) + static_cast<__int128>(c) -
                     static_cast<__int128>(hit->source_offset);
  if (t <= 0) {
    return position;
  }
  const __int128 start = hit->timeline_start;
  const __int128 end = hit->end();
  if (start < t && t < end) {
    return static_cast<std::uint64_t>(t);
  }
  return position;
}

}  // namespace vorlane::model
