#pragma once
// The live recording region of the lane being recorded into: its frame span,
// its waveform columns aggregated from the recorder's live peak bins, and
// the drawing of region, columns, dot and "REC" label.
//
// The bins come in the frame's engine view (`toolkit::RecordingView`): the
// shell copies the ones finished since the last frame under the recorder's
// lock, so nothing here touches what the writer thread writes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/peak_bin.hpp"
#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::timeline {

/// Most live columns per frame.
inline constexpr std::size_t kMaxRecordingColumns = 1500;
/// The region is at least this many frames wide.
inline constexpr std::uint64_t kMinRecordingRegionFrames = 256;

/// Columns for a region width in points: rounded, within [1, 1500].
std::size_t recording_column_count(float width) noexcept;

/// Fills `out` with `n` columns over the recorded frames [a, a + span) from
/// bins of `frames_per_bin` frames each; columns past the last bin are
/// (0, 0, 0), and with no bins every column is.
void aggregate_recording_bins(std::span<const model::PeakBin> bins, double frames_per_bin,
                              std::uint64_t a, std::uint64_t span, std::size_t n,
                              std::vector<PeakColumn>& out);

}  // namespace vorlane::ui::timeline
