/*
 * Changes the tempo, pitch or speed of the tool range and measures that range's loudness. For a
 * render, each track in scope that has a clip in the range is rendered to planar buffers and run
 * through `process`. The result is written to a new stereo cache asset, and the range's clips are
 * replaced with it. A `ToolRollback` taken before any track changes restores the timeline on every
 * failure path. The loudness measurement only reads the timeline: it sums audible tracks block by
 * block into a full-length mix, then hands that mix to the loudness analysis, checking the cancel
 * flag between steps.
 */
#include "media/time_pitch_render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "dsp/loudness.hpp"
#include "dsp/time_pitch.hpp"
#include "media/mix_renderer.hpp"
#include "media/selection_tools.hpp"
#include "model/asset.hpp"
#include "model/clip_render.hpp"

namespace vorlane::media {
using core::CoreError;
using model::apply_volume_automation;
using model::open_cache_sink;
using model::render_clip_block;
using model::SelectionKind;
using model::Track;
using model::write_sample_cache;

namespace {

/// Frames the loudness measurement mixes between two looks at its cancel
/// flag.
constexpr std::uint64_t kLoudnessBlockFrames = 65536;

// Picks the DSP chain for the mode and takes ownership of both buffers, so an unchanged Pitch case
// can hand them back without copying.
dsp::StereoChannels process(TimePitchMode mode, float amount, std::vector<float>&& left,
                            std::vector<float>&& right, std::uint32_t rate) {
  switch (mode) {
    case TimePitchMode::Speed:
      return dsp::varispeed_resample(left, right, rate, amount);
    case TimePitchMode::Pitch: {
      const std::size_t h = std::min(left.size(), right.size());
      // Written as a negated `>=` so that NaN, as well as any shift under 0.01 semitone, returns
      // the input untouched; an empty channel also returns early.
      if (!(std::fabs(amount) >= 0.01f) || h == 0) {
        return {std::move(left), std::move(right)};
      }
      // Semitones become a frequency ratio, clamped to one octave each way: +12 gives g = 2, and
      // -3 gives about 0.841. The audio is stretched by speed ratio 1/g and then varispeeded by g,
      // so the length comes back near the original while the pitch moves by g.
      const float g = std::pow(2.0f, std::clamp(amount, -12.0f, 12.0f) / 12.0f);
      auto stretched = dsp::time_stretch(left, right, rate, 1.0f / g);
      auto out = dsp::varispeed_resample(stretched.first, stretched.second, rate, g);
      // The stretch and resample need not land on exactly `h` frames, so the output is cut or
      // zero-padded to the input length.
      out.first.resize(h, 0.0f);
      out.second.resize(h, 0.0f);
      return out;
    }
    case TimePitchMode::Tempo:
    default:
      return dsp::time_stretch(left, right, rate, amount);
  }
}

}  // namespace

// Mode values outside the enum fall to the default branch and are labelled as Tempo.
std::string time_pitch_label(TimePitchMode mode, float amount) {
  switch (mode) {
    case TimePitchMode::Pitch:
      return fmt::format("Pitch {:+.1f}st", amount);
    case TimePitchMode::Speed:
      return fmt::format("Speed {:.2f}x", amount);
    case TimePitchMode::Tempo:
    default:
      return fmt::format("Tempo {:.2f}x", amount);
  }
}

CoreResult<double> render_time_pitch(Timeline& tl, TimePitchMode mode, float amount) {
  return render_time_pitch(tl, mode, amount, open_cache_sink);
}

CoreResult<double> render_time_pitch(Timeline& tl, TimePitchMode mode, float amount,
                                     const SinkOpener& open_sink) {
  // Out-of-range mode bytes are forced to Tempo here, so the label and the processing agree.
  if (static_cast<std::uint8_t>(mode) > 2) {
    mode = TimePitchMode::Tempo;
  }
  const auto range = find_tool_range(tl);
  if (!range) {
    return std::unexpected(CoreError::no_frames());
  }
  // Captured before any track is touched; every error return below calls `apply` so earlier tracks
  // that were already replaced are put back.
  ToolRollback rollback(tl);
  try {
    const std::string label = time_pitch_label(mode, amount);
    const std::uint64_t h = range->frames();
    std::uint64_t new_len = 0;
    bool changed = false;
    // Scratch buffers shared across tracks; each iteration moves them into `process` and renders
    // into them again on the next track.
    std::vector<float> l;
    std::vector<float> r;
    for (Track& t : tl.tracks) {
      if (!track_in_scope(*range, t) || !track_has_clip_in(t, range->start, range->end)) {
        continue;
      }
      render_track_clips(t, range->start, h, l, r);
      auto out = process(mode, amount, std::move(l), std::move(r), tl.sample_rate);
      // The shorter channel decides the new clip length; a track whose output is empty is left as
      // it was.
      const std::uint64_t len = std::min(out.first.size(), out.second.size());
      if (len == 0) {
        continue;
      }
      auto asset = write_sample_cache(fmt::format("{} ({})", t.name, label), tl.sample_rate,
                                      out.first, out.second, open_sink);
      if (!asset) {
        // Tracks already replaced in earlier iterations are restored, not just this one.
        rollback.apply(tl);
        return std::unexpected(asset.error());
      }
      replace_range_clips(t, range->start, range->end, len, *asset);
      // Overwritten on every changed track, so the returned length and the new selection follow
      // the last track processed.
      new_len = len;
      changed = true;
    }
    if (!changed) {
      rollback.apply(tl);
      return std::unexpected(CoreError::no_frames());
    }
    // A live selection is stretched or shrunk to cover the rendered audio, keeping its start.
    if (tl.selection.kind != SelectionKind::None) {
      tl.selection.start = range->start;
      tl.selection.end = range->start + new_len;
    }
    tl.mark_edited();
    return static_cast<double>(new_len) / rate_divisor(tl.sample_rate);
  } catch (const std::bad_alloc&) {
    rollback.apply(tl);
    return std::unexpected(CoreError::io("out of memory"));
  }
}

std::optional<std::pair<float, float>> measure_selection_loudness(
    const Timeline& tl, const std::atomic<bool>* cancel, const MixedBlockHook& after_block) {
  const auto range = find_tool_range(tl);
  if (!range) {
    return std::nullopt;
  }
  const auto cancelled = [cancel] {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };
  try {
    // The measurement is capped at 600 seconds of frames; at 48000 Hz that is 28,800,000 frames
    // per channel.
    const std::uint64_t n =
        std::min<std::uint64_t>(range->frames(), std::uint64_t{tl.sample_rate} * 600);
    std::vector<float> mix_l(n, 0.0f);
    std::vector<float> mix_r(n, 0.0f);
    // Scratch blocks are no larger than the whole range, so a short range does not allocate a full
    // 65536-frame block.
    const auto cap = static_cast<std::size_t>(std::min(kLoudnessBlockFrames, n));
    std::vector<float> l(cap);
    std::vector<float> r(cap);
    // Computed once, since solo on any track changes which tracks `track_audible` lets through.
    const bool any_solo =
        std::any_of(tl.tracks.begin(), tl.tracks.end(), [](const Track& t) { return t.solo; });
    // Block by block, the tracks summed in order from zero: the mix a whole
    // range at once would give, with a look at the cancel flag per block.
    for (std::uint64_t done = 0; done < n; done += kLoudnessBlockFrames) {
      if (cancelled()) {
        return std::nullopt;
      }
      // The last block is shorter; for example, n = 100000 gives blocks of 65536 and 34464 frames.
      const auto k = static_cast<std::size_t>(std::min(kLoudnessBlockFrames, n - done));
      const std::uint64_t at = range->start + done;
      const std::span<float> bl(l.data(), k);
      const std::span<float> br(r.data(), k);
      for (const Track& t : tl.tracks) {
        if (!track_in_scope(*range, t) || !track_audible(t, any_solo)) {
          continue;
        }
        // Each track starts from a silent scratch block, so the previous track's samples do not
        // leak into this one before it is added to the mix.
        std::fill(bl.begin(), bl.end(), 0.0f);
        std::fill(br.begin(), br.end(), 0.0f);
        render_clip_block(t.clips, at, bl, br);
        apply_volume_automation(t.volume_automation, at, bl, br);
        // Gain and pan are applied as per-channel factors, after clip rendering and volume
        // automation.
        const auto [gl, gr] = track_pan_factors(t.gain_db, t.pan);
        for (std::size_t i = 0; i < k; ++i) {
          mix_l[done + i] += gl * bl[i];
          mix_r[done + i] += gr * br[i];
        }
      }
      if (after_block) {
        // Receives the running total of mixed frames, not the size of this block.
        after_block(done + k);
      }
    }
    // Catches a cancel set during or after the last block, before the possibly long analysis
    // starts.
    if (cancelled()) {
      return std::nullopt;
    }
    const auto m = dsp::measure_loudness(mix_l, mix_r, tl.sample_rate, cancel);
    if (cancelled()) {
      return std::nullopt;  // the analysis stopped part-way
    }
    return std::make_pair(m.integrated_lufs, m.peak_dbfs);
  } catch (const std::bad_alloc&) {
    // Running out of memory for the full-length mix is reported as nothing to measure.
    return std::nullopt;
  }
}

}  // namespace vorlane::media
