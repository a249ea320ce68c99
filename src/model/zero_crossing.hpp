#pragma once
// Zero-crossing snap of the positions that split and trim act at. Reads at
// most 2 x 1024 + 1 frames of the mapped asset and allocates nothing.

#include <cstdint>

#include "model/asset.hpp"
#include "model/timeline.hpp"

namespace vorlane::model {

/// Search window in frames: rate / 125, at least 32 and at most 1024.
std::uint64_t zero_crossing_window(std::uint32_t sample_rate) noexcept;

/// The position to split or trim at: the nearest zero crossing of the clip
/// strictly containing `position` (in track `track_id` with `one_track`, else
/// the first such clip in track and list order), when it lies strictly inside
/// that clip; else the position unchanged. Unchanged too when
/// `snap_zero_crossing` is off.
std::uint64_t find_zero_crossing(const Timeline& tl, std::uint64_t position, bool one_track,
                                 std::uint64_t track_id);

/// The nearest zero crossing of the asset to frame `a` within `window` frames;
/// the quietest frame of the window when there is none. Frame values are
/// sample 0 of a mono asset, else the mean of samples 0 and 1.
std::uint64_t nearest_zero_crossing(const Asset& asset, std::uint64_t a, std::uint64_t window);

}  // namespace vorlane::model
