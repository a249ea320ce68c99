/*
 * Finds long silences in a range and shortens them on every affected track. silence_source copies
 * the clips to read, measure_silence_envelope mixes them block by block into per-window levels,
 * and keep_ranges_of_levels turns those levels into kept ranges for given settings.
 * truncate_silence re-renders each track in scope and joins its kept ranges with short
 * cross-fades. It stores the result as a new cache asset, swaps it into the clip list and shifts
 * later clips. The undo step is pushed before the first change, so any failure after it puts the
 * project back.
 */
#include "media/silence_truncation.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "dsp/numeric.hpp"
#include "media/selection_tools.hpp"
#include "model/asset.hpp"
#include "model/clip_render.hpp"

namespace vorlane::media {
using core::CoreError;
using model::AssetHandle;
using model::open_cache_sink;
using model::render_clip_block;
using model::Track;
using model::write_sample_cache;

namespace {

// A NaN or negative length counts as none: the kept gap's clamp needs a valid
// upper bound.
float non_negative(float s) noexcept {
  return s >= 0.0f ? s : 0.0f;
}

std::uint64_t frames_of(double seconds, double rate) noexcept {
  // Converts seconds to frames with dsp::saturate_round.
  return dsp::saturate_round<std::uint64_t>(seconds * rate);
}

std::uint64_t kept_total(const KeptRanges& kept) noexcept {
  // The kept ranges lie inside the range and do not overlap, so the sum never exceeds the range
  // length.
  std::uint64_t sum = 0;
  for (const auto& [a, b] : kept) {
    sum += b - a;
  }
  return sum;
}

// The level of a window at or below 1e-6 RMS (dBFS).
constexpr double kSilentLevel = -120.0;
// Frames mixed at once while measuring (rounded down to whole windows).
constexpr std::uint64_t kEnvelopeBlockFrames = 65536;

// Frames per level window: 10 ms, at least 32, at the floored rate.
std::uint64_t level_window(std::uint32_t sample_rate) noexcept {
  // For example, 48000 Hz gives 480 frames per window; very low rates still get 32.
  return std::max<std::uint64_t>(32, frames_of(0.01, dsp::floor_rate(sample_rate)));
}

std::size_t window_count(std::uint64_t frames, std::uint64_t window) noexcept {
  // This is a ceiling division. 1000 frames in windows of 480 make 3 windows, the last of 40
  // frames.
  return static_cast<std::size_t>((frames + window - 1) / window);
}

// Raises levels[j] to the level of the j-th window of the buffers where that
// is louder. A NaN level is never silent, so it sticks.
void add_window_levels(std::span<const float> left, std::span<const float> right,
                       std::uint64_t window, double* levels) noexcept {
  const std::uint64_t n = std::min(left.size(), right.size());
  for (std::uint64_t c = 0, j = 0; c < n; c += window, ++j) {
    const std::uint64_t e = std::min(c + window, n);
    double sum = 0.0;
    for (std::uint64_t i = c; i < e; ++i) {
      // Each sample counts the louder of its two channels, squared in double.
      const float v = std::fmax(std::fabs(left[i]), std::fabs(right[i]));
      sum += static_cast<double>(v) * v;
    }
    // Dividing by the window's actual length keeps a short last window from reading quieter than
    // it is.
    const double rms = std::sqrt(sum / static_cast<double>(e - c));
    // An RMS of 0.01 gives -40 dBFS; anything at or below 1e-6 is pinned to -120.
    const double level = rms <= 1e-6 ? kSilentLevel : 20.0 * std::log10(rms);
    // A NaN from the samples fails `<=`, so it replaces the stored level. After that, the isnan
    // test stops any later value from overwriting it.
    if (!(level <= levels[j]) && !std::isnan(levels[j])) {
      levels[j] = level;
    }
  }
}

// The kept ranges of n frames whose windows of `window` frames have these
// levels: runs of windows strictly below the threshold, at least the minimum
// silence long, shrink to the kept gap (half of it at each end).
KeptRanges keep_ranges_of_levels(std::span<const double> levels, std::uint64_t n,
                                 std::uint64_t window, std::uint32_t sample_rate,
                                 const SilenceParams& params) {
  if (n == 0) {
    return {};
  }
  const double r = dsp::floor_rate(sample_rate);
  const float min_silence = non_negative(params.min_silence_s);
  const std::uint64_t w = window;
  // m is the minimum silence in frames: at least 0.05 s and at least one window. With 0.5 s at
  // 48000 Hz, m is 24000.
  const std::uint64_t m =
      std::max(w, frames_of(static_cast<double>(std::max(min_silence, 0.05f)), r));
  const float gap_s = std::clamp(non_negative(params.keep_gap_s), 0.0f, min_silence);
  // The gap is clamped first to the minimum silence, and then again in frames to m, so g <= m.
  const std::uint64_t g = std::min(frames_of(static_cast<double>(gap_s), r), m);

  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  bool in_run = false;
  std::uint64_t run_start = 0;
  for (std::uint64_t c = 0, j = 0; c < n; c += w, ++j) {
    // A NaN level compares false here, so it counts as sound and ends a run.
    if (levels[j] < params.threshold_db) {
      if (!in_run) {
        in_run = true;
        run_start = c;
      }
    } else if (in_run) {
      // Runs start and end on window boundaries. A run shorter than m is dropped.
      if (c - run_start >= m) {
        runs.emplace_back(run_start, c);
      }
      in_run = false;
    }
  }
  // A run still open at the end is closed at n, not at a window boundary.
  if (in_run && n - run_start >= m) {
    runs.emplace_back(run_start, n);
  }
  if (runs.empty()) {
    return {{0, n}};
  }
  // Example: a run [48000, 96000) with g = 4800 gives head 2400 and tail 2400. The cut is then
  // [50400, 93600), so [0, 50400) is kept and the next kept range starts at 93600.
  const std::uint64_t head = g / 2;
  const std::uint64_t tail = g - head;
  KeptRanges kept;
  std::uint64_t p = 0;
  for (const auto& [s, e] : runs) {
    const std::uint64_t a = s + head;
    // The test avoids unsigned underflow when tail exceeds e.
    const std::uint64_t b = e < tail ? 0 : e - tail;
    // Because each run is at least m >= g long, a <= b. When the run is exactly g long, nothing is
    // cut.
    if (a < b) {
      if (p < a) {
        kept.emplace_back(p, a);
      }
      p = b;
    }
  }
  if (p < n) {
    kept.emplace_back(p, n);
  }
  return kept;
}

SilenceReport make_report(const KeptRanges& kept, std::uint64_t range_frames, std::uint32_t rate) {
  const double div = rate_divisor(rate);
  const std::uint64_t k = kept_total(kept);
  SilenceReport r;
  // One kept range means no cut, and an empty list also reports none.
  r.cuts = kept.empty() ? 0 : kept.size() - 1;
  r.before_s = static_cast<double>(range_frames) / div;
  r.after_s = static_cast<double>(k) / div;
  r.removed_s = static_cast<double>(range_frames - k) / div;
  return r;
}

// Joins the kept ranges of one track's render, cross-fading each join over up
// to `xfade` frames.
void join_kept(const KeptRanges& kept, std::uint64_t xfade, const std::vector<float>& in_l,
               const std::vector<float>& in_r, std::vector<float>& out_l,
               std::vector<float>& out_r) {
  out_l.clear();
  out_r.clear();
  bool first = true;
  for (const auto& [a, b] : kept) {
    std::uint64_t from = a;
    // The first range, or any range joined onto empty output, is appended without a fade.
    if (!first && b > a && !out_l.empty()) {
      // The overlap is limited by xfade, by the output so far and by the new range. Each join
      // therefore shortens the output by p frames relative to the sum of the kept ranges.
      const std::uint64_t p = std::min({xfade, static_cast<std::uint64_t>(out_l.size()), b - a});
      const std::size_t base = out_l.size() - p;
      for (std::uint64_t j = 0; j < p; ++j) {
        // t runs from 0 to (p-1)/p, fading the old tail out while the new head fades in.
        const float t = static_cast<float>(j) / static_cast<float>(p);
        out_l[base + j] = out_l[base + j] * (1.0f - t) + in_l[a + j] * t;
        out_r[base + j] = out_r[base + j] * (1.0f - t) + in_r[a + j] * t;
      }
      // The p blended frames are skipped so they are not appended a second time.
      from = a + p;
    }
    out_l.insert(out_l.end(), in_l.begin() + static_cast<std::ptrdiff_t>(from),
                 in_l.begin() + static_cast<std::ptrdiff_t>(b));
    out_r.insert(out_r.end(), in_r.begin() + static_cast<std::ptrdiff_t>(from),
                 in_r.begin() + static_cast<std::ptrdiff_t>(b));
    first = false;
  }
}

}  // namespace

std::optional<SilenceSource> silence_source(const Timeline& tl) {
  const auto range = find_tool_range(tl);
  if (!range) {
    return std::nullopt;
  }
  SilenceSource src;
  src.range = *range;
  src.sample_rate = tl.sample_rate;
  for (const Track& t : tl.tracks) {
    // A track without a clip in the range adds only silence.
    if (!track_in_scope(*range, t) || !track_has_clip_in(t, range->start, range->end)) {
      continue;
    }
    // A OneTrack search reads its track even when muted. In an all-track search, muted tracks are
    // only guards.
    const bool searched = range->scope == SelectionKind::OneTrack || !t.muted;
    (searched ? src.mixed : src.guards).push_back(t.clips);
  }
  return src;
}

std::optional<SilenceEnvelope> measure_silence_envelope(const SilenceSource& source,
                                                        const std::atomic<bool>* cancel) {
  const std::uint64_t n = source.range.frames();
  SilenceEnvelope env;
  env.start = source.range.start;
  env.end = source.range.end;
  env.sample_rate = source.sample_rate;
  env.window = level_window(source.sample_rate);
  const std::uint64_t w = env.window;
  env.levels.assign(window_count(n, w), kSilentLevel);
  // Whole windows per block, so that no window spans two blocks: the blocks
  // are independent and run on the pool's workers, each with scratch of its
  // own, while every window's level comes out as a single pass would give it.
  const std::uint64_t block = std::max<std::uint64_t>(1, kEnvelopeBlockFrames / w) * w;
  // The scratch buffers never need more than one block or the whole range.
  const std::size_t cap = static_cast<std::size_t>(std::min(block, n));
  const std::uint64_t blocks = (n + block - 1) / block;
  std::atomic<bool> stopped{false};
  // Each part allocates its own scratch. The parts write disjoint windows of env.levels, because
  // every block starts on a window boundary.
  tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, blocks), [&](const auto& part) {
    std::vector<float> mix_l(cap);
    std::vector<float> mix_r(cap);
    std::vector<float> l(cap);
    std::vector<float> r(cap);
    for (std::uint64_t b = part.begin(); b != part.end(); ++b) {
      // Cancellation is checked once per block. `stopped` records that a part quit early, so the
      // partial levels are discarded.
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const std::uint64_t done = b * block;
      const auto k = static_cast<std::size_t>(std::min(block, n - done));
      const std::uint64_t at = source.range.start + done;
      const std::span<float> ml(mix_l.data(), k);
      const std::span<float> mr(mix_r.data(), k);
      // Summed in track order from zero, as a whole-range mix would be.
      std::fill(ml.begin(), ml.end(), 0.0f);
      std::fill(mr.begin(), mr.end(), 0.0f);
      for (const std::vector<Clip>& clips : source.mixed) {
        render_clip_block(clips, at, std::span(l.data(), k), std::span(r.data(), k));
        for (std::size_t i = 0; i < k; ++i) {
          ml[i] += l[i];
          mr[i] += r[i];
        }
      }
      // `done` is a multiple of w, so this offset points at the block's first window exactly.
      double* levels = env.levels.data() + done / w;
      add_window_levels(ml, mr, w, levels);
      // Each guard track is measured alone and can only raise levels. A muted track's sound
      // therefore keeps its stretch from being counted as silent.
      for (const std::vector<Clip>& clips : source.guards) {
        render_clip_block(clips, at, std::span(l.data(), k), std::span(r.data(), k));
        add_window_levels(std::span(l.data(), k), std::span(r.data(), k), w, levels);
      }
    }
  });
  if (stopped.load(std::memory_order_relaxed)) {
    return std::nullopt;
  }
  return env;
}

KeptRanges silence_keep_ranges(const SilenceEnvelope& envelope, const SilenceParams& params) {
  return keep_ranges_of_levels(envelope.levels, envelope.frames(), envelope.window,
                               envelope.sample_rate, params);
}

KeptRanges silence_keep_ranges(std::span<const float> left, std::span<const float> right,
                               std::uint32_t sample_rate, const SilenceParams& params) {
  const std::uint64_t n = std::min(left.size(), right.size());
  const std::uint64_t w = level_window(sample_rate);
  std::vector<double> levels(window_count(n, w), kSilentLevel);
  add_window_levels(left.first(n), right.first(n), w, levels.data());
  return keep_ranges_of_levels(levels, n, w, sample_rate, params);
}

SilenceReport silence_report(const SilenceEnvelope& envelope, const SilenceParams& params) {
  return make_report(silence_keep_ranges(envelope, params), envelope.frames(),
                     envelope.sample_rate);
}

SilenceReport analyze_silence(const Timeline& tl, const SilenceParams& params) {
  try {
    const auto source = silence_source(tl);
    if (!source) {
      return {};
    }
    // No cancel flag is passed, so the envelope is always present.
    return silence_report(*measure_silence_envelope(*source), params);
  } catch (const std::bad_alloc&) {
    // Allocation failure reports all zeros, the same as having nothing to analyse.
    return {};
  }
}

CoreResult<SilenceReport> truncate_silence(Timeline& tl, const SilenceParams& params) {
  return truncate_silence(tl, params, open_cache_sink);
}

CoreResult<SilenceReport> truncate_silence(Timeline& tl, const SilenceParams& params,
                                           const SinkOpener& open_sink) {
  // Declared outside the try so the handler can still undo a half-done edit.
  std::optional<ToolRollback> rollback;
  try {
    const auto source = silence_source(tl);
    if (!source) {
      return std::unexpected(CoreError::no_frames());
    }
    const ToolRange range = source->range;
    const KeptRanges kept = silence_keep_ranges(*measure_silence_envelope(*source), params);
    const std::uint64_t h = range.frames();
    const std::uint64_t kept_frames = kept_total(kept);
    const std::uint64_t removed = h - kept_frames;
    const SilenceReport report = make_report(kept, h, tl.sample_rate);
    // Nothing to remove: the report is returned with no undo step and no change.
    if (removed == 0) {
      return report;
    }

    // The undo step is taken here, before the first change to any track.
    rollback.emplace(tl);
    // The cross-fade is 8 ms, at least 16 frames; 48000 Hz gives 384.
    const std::uint64_t xfade = std::max<std::uint64_t>(
        16, dsp::saturate_round<std::uint64_t>(0.008 * static_cast<double>(tl.sample_rate)));
    std::vector<float> in_l;
    std::vector<float> in_r;
    std::vector<float> out_l;
    std::vector<float> out_r;
    for (Track& t : tl.tracks) {
      if (!track_in_scope(range, t)) {
        continue;
      }
      if (!track_has_clip_in(t, range.start, range.end)) {
        // In an all-track range, a track with no audio there still moves its later clips left by
        // the removed length. This keeps it aligned with the cut tracks.
        if (range.scope == SelectionKind::AllTracks) {
          for (Clip& c : t.clips) {
            if (c.timeline_start >= range.end) {
              c.timeline_start = c.timeline_start > removed ? c.timeline_start - removed : 0;
            }
          }
        }
        continue;
      }
      render_track_clips(t, range.start, h, in_l, in_r);
      join_kept(kept, xfade, in_l, in_r, out_l, out_r);
      const std::uint64_t new_len = out_l.size();
      // Each track's joined audio becomes a new cache asset written through open_sink.
      auto asset =
          write_sample_cache(t.name + " (Trimmed)", tl.sample_rate, out_l, out_r, open_sink);
      if (!asset) {
        // A write failure restores the tracks and histories as they were before the first change.
        rollback->apply(tl);
        return std::unexpected(asset.error());
      }
      // Output that is entirely cut away leaves the range empty with no new clip.
      replace_range_clips(t, range.start, range.end, new_len, new_len > 0 ? *asset : AssetHandle{});
    }
    if (tl.selection.kind != SelectionKind::None) {
      // The selection end is reduced so that it spans kept_frames from the selection's start.
      tl.selection.end = tl.selection.start + kept_frames;
    }
    tl.mark_edited();
    return report;
  } catch (const std::bad_alloc&) {
    // If the bad_alloc came before the undo step existed, nothing has changed and there is nothing
    // to apply.
    if (rollback) {
      rollback->apply(tl);
    }
    return std::unexpected(CoreError::io("out of memory"));
  }
}

}  // namespace vorlane::media
