#include "model/clip_render.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"

namespace vorlane::model {

namespace {

inline std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t s = a + b;
  return s < a ? UINT64_MAX : s;
}

// Raised-cosine fade weight at `frames` into a fade of `fade_len` frames; the
// ratio is taken in single precision as frame count x reciprocal length.
inline float fade_weight(std::uint64_t frames, std::uint64_t fade_len) noexcept {
  const float ratio = static_cast<float>(frames) * (1.0f / static_cast<float>(fade_len));
  return 0.5f - 0.5f * std::cos(dsp::kPi * std::min(1.0f, ratio));
}

// Index of the last point with frame <= t, or -1 when t is before the first.
inline std::ptrdiff_t last_at_or_before(std::span<const AutomationPoint> pts,
                                        std::uint64_t t) noexcept {
  const auto it =
      std::upper_bound(pts.begin(), pts.end(), t,
                       [](std::uint64_t v, const AutomationPoint& p) { return v < p.frame; });
  return (it - pts.begin()) - 1;
}

inline float gain_between(std::span<const AutomationPoint> pts, std::ptrdiff_t i,
                          std::uint64_t t) noexcept {
  if (i < 0) {
    return pts.front().gain_db;
  }
  const auto u = static_cast<std::size_t>(i);
  if (u + 1 >= pts.size()) {
    return pts.back().gain_db;
  }
  const AutomationPoint& p0 = pts[u];
  const AutomationPoint& p1 = pts[u + 1];
  const std::uint64_t span = std::max<std::uint64_t>(p1.frame - p0.frame, 1);
  const auto ratio =
      static_cast<float>(static_cast<double>(t - p0.frame) / static_cast<double>(span));
  return p0.gain_db + ratio * (p1.gain_db - p0.gain_db);
}

inline float envelope_factor(float db) noexcept {
  // A NaN point (only a damaged project file can hold one) plays silent
  // rather than filling the mix with NaN.
  if (std::isnan(db) || db <= -59.5f) {
    return 0.0f;
  }
  return std::pow(10.0f, std::min(db, 12.0f) * 0.05f);
}

}  // namespace

void render_clip_block(std::span<const Clip> clips, std::uint64_t position, std::span<float> left,
                       std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  std::fill_n(left.data(), n, 0.0f);
  std::fill_n(right.data(), n, 0.0f);
  const std::uint64_t block_end = sat_add(position, n);
  for (const Clip& c : clips) {
    if (c.muted || !c.asset) {
      continue;
    }
    const std::uint64_t end = c.end();
    if (end <= position || c.timeline_start >= block_end) {
      continue;
    }
    const std::uint64_t a = std::max(c.timeline_start, position);
    const std::uint64_t b = std::min(end, block_end);
    const std::uint64_t k = a - c.timeline_start;
    const std::uint64_t s = sat_add(c.source_offset, k);
    const Asset& asset = *c.asset;
    const std::uint64_t total = asset.samples().empty() ? 0 : asset.total_frames();
    const std::uint64_t count = s >= total ? 0 : std::min(b - a, total - s);
    if (count == 0) {
      continue;
    }
    const float g = dsp::db_to_gain(c.gain_db);
    const std::size_t ch = asset.channels();
    const float* src = asset.samples().data() + s * ch;
    float* outl = left.data() + (a - position);
    float* outr = right.data() + (a - position);
    const std::size_t off1 = ch >= 2 ? 1 : 0;
    // Fast path: no fade touches this run (h >= fade-in for every frame and
    // the remaining length never drops below the fade-out).
    const bool no_fade_in = k >= c.fade_in_frames;
    const std::uint64_t last_h = k + count - 1;
    const bool no_fade_out =
        c.fade_out_frames == 0 || (c.length >= last_h && c.length - last_h >= c.fade_out_frames);
    if (no_fade_in && no_fade_out) {
      for (std::size_t j = 0; j < count; ++j) {
        outl[j] += g * src[j * ch];
        outr[j] += g * src[j * ch + off1];
      }
      continue;
    }
    for (std::size_t j = 0; j < count; ++j) {
      const std::uint64_t h = k + j;
      float w = g;
      if (h < c.fade_in_frames) {
        w *= fade_weight(h, c.fade_in_frames);
      }
      if (c.fade_out_frames > 0) {
        const std::uint64_t r = c.length > h ? c.length - h : 0;
        if (r < c.fade_out_frames) {
          w *= fade_weight(r, c.fade_out_frames);
        }
      }
      outl[j] += w * src[j * ch];
      outr[j] += w * src[j * ch + off1];
    }
  }
}

void apply_volume_automation(std::span<const AutomationPoint> points, std::uint64_t position,
                             std::span<float> left, std::span<float> right) noexcept {
  if (points.empty()) {
    return;
  }
  const std::size_t n = std::min(left.size(), right.size());
  std::ptrdiff_t i = last_at_or_before(points, position);
  for (std::size_t f = 0; f < n; ++f) {
    const std::uint64_t t = sat_add(position, f);
    // Points with equal frames are passed over in order: the later one rules.
    while (static_cast<std::size_t>(i + 1) < points.size() &&
           points[static_cast<std::size_t>(i + 1)].frame <= t) {
      ++i;
    }
    const float factor = envelope_factor(gain_between(points, i, t));
    left[f] *= factor;
    right[f] *= factor;
  }
}

}  // namespace vorlane::model
