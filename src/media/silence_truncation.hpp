#pragma once
// Silence detection and truncation over the selection (or the whole project):
// stretches that stay below a level for long enough shrink to a short gap on
// every affected track, and later clips move left. The search itself
// (`measure_silence_envelope` over a copied `SilenceSource`) runs on any
// thread; the truncation runs on the UI thread, which owns the project.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "media/selection_tools.hpp"
#include "model/sample_cache.hpp"
#include "model/timeline.hpp"

namespace vorlane::media {
using core::CoreResult;
using model::Clip;
using model::SelectionKind;
using model::SinkOpener;
using model::Timeline;

struct SilenceParams {
  float threshold_db = -40.0f;  // dBFS; windows strictly below are silent
  float min_silence_s = 0.5f;   // in s; NaN or negative counts as 0
  float keep_gap_s = 0.1f;      // in s; limited to [0, min_silence_s]
};

struct SilenceReport {
  std::uint64_t cuts = 0;  // kept ranges - 1
  double before_s = 0.0;   // range length
  double after_s = 0.0;    // kept length
  double removed_s = 0.0;
  bool operator==(const SilenceReport&) const = default;
};

/// Kept frame ranges, relative to the range start, increasing.
using KeptRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

/// What a silence search reads of the project, copied so that it can run on
/// another thread while the project changes: the range, and the clips of the
/// tracks whose mix is searched and of the muted tracks whose sound keeps the
/// stretch it lies in. A muted track is never cut as if it were silent: the
/// selected track is searched even when muted, and in an all-track search a
/// muted track with sound in a stretch the unmuted mix leaves silent keeps
/// that stretch (all tracks still share the same cuts).
struct SilenceSource {
  ToolRange range;
  std::uint32_t sample_rate = 0;
  std::vector<std::vector<Clip>> mixed;   // tracks in the searched mix
  std::vector<std::vector<Clip>> guards;  // muted tracks, each on its own
};

/// Levels of the searched audio in consecutive windows of the range: all
/// that a silence search needs, whatever its settings, so that it is mixed
/// once and each change of the settings is a scan of these levels.
struct SilenceEnvelope {
  std::uint64_t start = 0;  // in frames
  std::uint64_t end = 0;    // in frames, exclusive
  std::uint32_t sample_rate = 0;
  std::uint64_t window = 0;    // in frames; the last window may be shorter
  std::vector<double> levels;  // dBFS per window (-120 at or below 1e-6 RMS)
  std::uint64_t frames() const noexcept { return end - start; }
};

/// None when nothing is selected and the project has no tracks or no length.
std::optional<SilenceSource> silence_source(const Timeline& tl);

/// Mixes the source block by block (memory bounded whatever the range's
/// length; the blocks run on the oneTBB pool's workers) into window levels.
/// None when `cancel` was seen set. Any thread; pure over the source and its
/// immutable assets.
std::optional<SilenceEnvelope> measure_silence_envelope(const SilenceSource& source,
                                                        const std::atomic<bool>* cancel = nullptr);

/// The kept ranges of the measured range with these settings.
KeptRanges silence_keep_ranges(const SilenceEnvelope& envelope, const SilenceParams& params);
/// As above over two buffers (their common length) at `sample_rate`.
KeptRanges silence_keep_ranges(std::span<const float> left, std::span<const float> right,
                               std::uint32_t sample_rate, const SilenceParams& params);

/// What a truncation of the measured range would do with these settings.
SilenceReport silence_report(const SilenceEnvelope& envelope, const SilenceParams& params);

/// What a truncation would do; all zero when there is nothing to analyse.
SilenceReport analyze_silence(const Timeline& tl, const SilenceParams& params);

/// Shortens every long silence of the range to the kept gap as one undoable
/// edit. Errors: NoFrames when there is no audio in scope; a cache write
/// failure, after which the project is exactly as before.
CoreResult<SilenceReport> truncate_silence(Timeline& tl, const SilenceParams& params);
/// As above, opening each new cache file's writer with `open_sink`.
CoreResult<SilenceReport> truncate_silence(Timeline& tl, const SilenceParams& params,
                                           const SinkOpener& open_sink);

}  // namespace vorlane::media
