#pragma once
// Live meters of the master output: short-term and integrated loudness, true
// peak with a decaying hold and a maximum, stereo phase correlation, a 96-point
// stereo scope, and the pass-through readings (gain reductions, latency).
//
// Design notes:
// - One LiveMeters object belongs to the mixer thread, created at its start;
//   it is fed 512-frame blocks of the master signal (after the master chain and
//   the output soft clip, before any mono fold-down) and writes a plain
//   MeterReadings record that the owner publishes into its shared block.
// - Construction allocates (the spectrum analyser's buffers and FFT plan);
//   nothing allocates after that, and no member takes a lock or does I/O:
//   every member function but the constructor is safe on the mixer thread.
// - The spectrum gets exactly one feed per block: the analysed track's
//   buffers when the owner hands them over with feed_track_spectrum during
//   the block, otherwise the master block in process_block.
// - The K-weighting here is the meter's own design (cookbook shelf and
//   high-pass with fixed corner constants), not the offline loudness
//   measurement's filters; the two are kept apart on purpose.
// - Non-finite input samples are measured as silence, so one bad sample can
//   not freeze a reading at NaN until the next reset.

#include "dsp/spectrum_analyser.hpp"
#include "dsp/true_peak_detector.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlane::dsp {

inline constexpr std::size_t kMeterBlockFrames = 512;
inline constexpr std::size_t kScopePointCount = 96;

/// Every live reading, as the owner publishes it.
struct MeterReadings {
  std::array<float, kSpectrumBands> spectrum_bands{};          // smoothed band levels, dB (-96..+6)
  std::array<std::uint32_t, kScopePointCount> scope_points{};  // (left << 16) | right, int16 each
  float short_term_lufs = -70.0f;                              // last 3 s, LUFS (-70..+6)
  float integrated_lufs = -70.0f;          // since the last reset, LUFS (-70..+6)
  float true_peak_db = -70.0f;             // decaying hold, dBTP (-70..+12)
  float true_peak_max_db = -70.0f;         // maximum since the last reset, dBTP (-70..+12)
  float correlation = 0.0f;                // stereo phase correlation, -1..1
  float track_gain_reduction_db = 0.0f;    // analysed track's strip, dB (<= 0)
  float master_gain_reduction_db = 0.0f;   // master compressor, dB (<= 0)
  float limiter_gain_reduction_db = 0.0f;  // master limiter, dB (<= 0)
  float latency_ms = 0.0f;                 // total output latency, ms
};

/// One block of the master signal with the readings the owner measured
/// elsewhere in the same block.
struct MeterBlock {
  std::span<const float> left;           // master left, normally 512 frames
  std::span<const float> right;          // master right
  float track_gain_reduction_db = 0.0f;  // 0 when the analysed track was not rendered
  float master_gain_reduction_db = 0.0f;
  float limiter_gain_reduction_db = 0.0f;  // 0 while the limiter is disabled
  float latency_ms = 0.0f;                 // see meter_latency_ms
};

/// Total latency in ms: (master plug-in latency + largest track latency +
/// limiter delay-line length) samples at `rate` Hz (rate floored at 8000).
float meter_latency_ms(std::uint64_t master_plugin_samples, std::uint64_t max_track_samples,
                       std::uint64_t limiter_samples, float rate) noexcept;

/// One K-weighting stage: five coefficients normalised by a0.
struct KStageCoefficients {
  float b0, b1, b2, a1, a2;
};

/// The meter's two K-weighting stages (high shelf, then high pass) for a rate
/// in Hz (floored at 8000).
std::array<KStageCoefficients, 2> design_meter_k_weighting(float rate) noexcept;

/// Loudness sub-block length for a rate: max(round(0.1 × rate), 64) samples.
std::uint64_t meter_sub_block_length(float rate) noexcept;

/// A scope point: both samples clamped to -1..1, scaled to 16 bits with
/// saturation, packed as (left << 16) | (right & 0xFFFF).
std::uint32_t pack_scope_point(float left, float right) noexcept;

class LiveMeters {
 public:
  /// Meters laid out for 48000 Hz, every reading at its starting value.
  /// Allocates (the analyser); create it before real-time work starts.
  LiveMeters();

  /// Rate follow-up, called before each block with the project rate in Hz.
  /// A move of more than 1 Hz re-designs the K-weighting and clears the
  /// loudness state; true peak, correlation and scope are kept.
  void set_rate(float rate) noexcept;
  float rate() const noexcept { return rate_; }

  /// Feeds the analysed track's buffers of the current block (after its
  /// volume automation, before its gain and pan) to the spectrum analyser;
  /// the following process_block then does not feed the master.
  void feed_track_spectrum(std::span<const float> left, std::span<const float> right) noexcept;

  /// Measures one master block and updates the readings. A block of zero
  /// frames changes nothing. Blocks of other lengths than 512 are measured
  /// sample by sample all the same; the scope spreads over their length.
  void process_block(const MeterBlock& block) noexcept;

  /// Clears loudness and true peak (the user's meter reset); correlation,
  /// scope and spectrum are kept.
  void reset() noexcept;

  /// One idle pass while the transport is stopped: lets the hold, correlation
  /// and scope fall and zeroes the master and limiter gain reductions.
  /// Returns true once every meter is at its floor (then the owner may stop
  /// calling it until the next block or reset).
  bool decay_idle() noexcept;

  /// True when every falling meter is at its floor.
  bool at_floor() const noexcept;

  const MeterReadings& readings() const noexcept { return readings_; }

 private:
  struct KState {
    float s1 = 0.0f;
    float s2 = 0.0f;
  };
  static constexpr std::size_t kWindowRoom = 32;
  static constexpr std::size_t kWindowMax = 30;
  static constexpr std::size_t kHistogramBins = 160;

  void clear_loudness() noexcept;
  void end_sub_block() noexcept;
  void update_integrated() noexcept;
  void publish_true_peak() noexcept;

  float rate_ = 48000.0f;

  // Loudness.
  std::array<KStageCoefficients, 2> k_{};
  std::array<std::array<KState, 2>, 2> k_state_{};  // [stage][channel]
  std::uint64_t sub_block_len_ = 4800;
  double sub_sum_ = 0.0;
  std::uint64_t sub_count_ = 0;
  std::array<double, kWindowRoom> window_{};  // oldest first
  std::size_t window_len_ = 0;
  std::array<std::uint64_t, kHistogramBins> hist_count_{};
  std::array<double, kHistogramBins> hist_power_{};

  // True peak (linear), from the meters' own detector.
  TruePeakDetector true_peak_{};
  float held_peak_ = 0.0f;
  float max_peak_ = 0.0f;

  // Correlation.
  double lr_ = 0.0;
  double ll_ = 0.0;
  double rr_ = 0.0;

  // Spectrum.
  SpectrumAnalyser analyser_;
  bool track_fed_ = false;

  MeterReadings readings_{};
};

}  // namespace vorlane::dsp
