#pragma once
// Selection renders: change the tempo, pitch or speed of the selected range
// on every affected track (UI thread), and measure the range's loudness.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/error.hpp"
#include "model/sample_cache.hpp"
#include "model/timeline.hpp"

namespace vorlane::media {
using core::CoreResult;
using model::SinkOpener;
using model::Timeline;

enum class TimePitchMode : std::uint8_t { Tempo = 0, Pitch = 1, Speed = 2 };

/// "Tempo 1.25x", "Pitch -3.0st", "Speed 0.50x". Mode bytes past 2 read as
/// Tempo.
std::string time_pitch_label(TimePitchMode mode, float amount);

/// Tempo and Speed take `amount` as a speed ratio, Pitch as semitones (NaN
/// counts as no change). Returns the processed range's new length in seconds.
/// Errors: NoFrames when no track has a clip in the range (the undo history
/// is as before, apart from a cleared redo stack); a cache write failure,
/// after which the project is exactly as before.
CoreResult<double> render_time_pitch(Timeline& tl, TimePitchMode mode, float amount);
/// As above, opening each new cache file's writer with `open_sink`.
CoreResult<double> render_time_pitch(Timeline& tl, TimePitchMode mode, float amount,
                                     const SinkOpener& open_sink);

/// Called after each block of the loudness measurement's mix with the
/// frames mixed so far (tests set the cancel flag from it mid-way).
using MixedBlockHook = std::function<void(std::uint64_t frames_mixed)>;

/// Integrated loudness (LUFS) and sample peak (dBFS) of the first 600 s of
/// the range, over the audible tracks with automation, gain and pan; none
/// when there is nothing to measure, or when `cancel` was seen set (it is
/// looked at before each block of the mix and through the analysis that
/// follows it, so a measurement stops within a block of it being set). Any
/// thread; reads only `tl`.
std::optional<std::pair<float, float>> measure_selection_loudness(
    const Timeline& tl, const std::atomic<bool>* cancel = nullptr,
    const MixedBlockHook& after_block = {});

}  // namespace vorlane::media
