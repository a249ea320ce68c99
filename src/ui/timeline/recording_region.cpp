/*
 * Turns the recorder's peak bins into a bounded number of waveform columns. Each column takes its
 * slice of the recorded span, reads the bins under it, and keeps their lowest min, highest max and
 * combined RMS.
 */
#include "ui/timeline/recording_region.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"

namespace vorlane::ui::timeline {

std::size_t recording_column_count(float width) noexcept {
  const auto n = dsp::saturate_round<std::uint64_t>(width);
  // Example: width 0.3 rounds to 0 and becomes one column.
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(n, 1, kMaxRecordingColumns));
}

void aggregate_recording_bins(std::span<const model::PeakBin> bins, double frames_per_bin,
                              std::uint64_t a, std::uint64_t span, std::size_t n,
                              std::vector<PeakColumn>& out) {
  out.clear();
  out.reserve(n);
  const double p = frames_per_bin > 0.0 ? frames_per_bin : 1.0;
  const double start = static_cast<double>(a);
  const double width = static_cast<double>(span);
  const double count = static_cast<double>(n);
  for (std::size_t c = 0; c < n; ++c) {
    const auto i0 = dsp::saturate_cast<std::uint64_t>(
        std::floor((start + width * static_cast<double>(c) / count) / p));
    if (i0 >= bins.size()) {
      out.push_back({});
      continue;
    }
    const auto i1 = dsp::saturate_cast<std::uint64_t>(
        std::ceil((start + width * static_cast<double>(c + 1) / count) / p));
    // There is at least one bin per column, never past the last. Example: a 0, span 1000, n 4 and
    // 100 frames per bin make column 1 read bins 2 to 4.
    const std::uint64_t end = std::min<std::uint64_t>(std::max(i1, i0 + 1), bins.size());
    float lo = bins[i0].min;
    float hi = bins[i0].max;
    double sum_sq = 0.0;
    for (std::uint64_t i = i0; i < end; ++i) {
      lo = std::min(lo, bins[i].min);
      hi = std::max(hi, bins[i].max);
      sum_sq += static_cast<double>(bins[i].rms) * bins[i].rms;
    }
    // The RMS is the root of the mean squared bin RMS.
    out.push_back({lo, hi, static_cast<float>(std::sqrt(sum_sq / static_cast<double>(end - i0)))});
  }
}

}  // namespace vorlane::ui::timeline
