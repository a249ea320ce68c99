#pragma once
// The live recording region of the lane being recorded into: its frame span,
// its waveform columns aggregated from the recorder's live peak bins, and
// the drawing of region, columns, dot and "REC" label.
//
// Concurrency: the recorder's writer thread appends bins while the UI draws.
// The bins are read under the recording's shared read locks, held only for
// the one pass that builds at most 1500 columns; the frame counter is read
// without a lock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/peak_pyramid.hpp"
#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::engine {
struct ActiveRecording;
}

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

/// The columns of a running recording's first channel, built under its read
/// locks. False (and `out` empty) when there is no peak record yet or it
/// has no channel.
bool live_recording_columns(const engine::ActiveRecording& recording, std::uint64_t a,
                            std::uint64_t span, std::size_t n, std::vector<PeakColumn>& out);

}  // namespace vorlane::ui::timeline
