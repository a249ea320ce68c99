#pragma once
// Silence detection and truncation over the selection (or the whole project):
// stretches that stay below a level for long enough shrink to a short gap on
// every affected track, and later clips move left. UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "model/sample_cache.hpp"
#include "model/timeline.hpp"

namespace vorlane::media {
using core::CoreResult;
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

struct SelectionMix {
  SelectionKind scope = SelectionKind::AllTracks;
  std::uint64_t track_id = 0;
  std::uint64_t start = 0;  // in frames
  std::uint64_t end = 0;    // in frames, exclusive
  std::vector<float> left;
  std::vector<float> right;
};

/// Kept frame ranges, relative to the range start, increasing.
using KeptRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

/// The clips of unmuted tracks in scope, mixed without track gain, pan,
/// automation or effects. None when nothing is selected and the project has
/// no tracks or no length.
std::optional<SelectionMix> render_selection_mix(const Timeline& tl);

KeptRanges silence_keep_ranges(std::span<const float> left, std::span<const float> right,
                               std::uint32_t sample_rate, const SilenceParams& params);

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
