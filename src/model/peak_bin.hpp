#pragma once
// One bin of a waveform overview: the lowest and highest sample and the RMS of
// a run of frames. Kept apart from the peak pyramid so that a view of bins
// does not bring in the pyramid's builders, locks and sample cache.

namespace vorlane::model {

struct PeakBin {
  float min = 0.0f;
  float max = 0.0f;
  float rms = 0.0f;
  bool operator==(const PeakBin&) const = default;
};

}  // namespace vorlane::model
