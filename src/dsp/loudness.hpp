#pragma once
// Offline integrated loudness (BS.1770 gating) and sample peak of a stereo
// buffer.
//
// Design notes:
// - Pure: no state between calls; working memory is allocated and freed per
//   call and is small (one entry per gating block), because the block powers
//   come from a running 64-bit sum sampled at block edges instead of stored
//   prefix sums.
// - The K-weighting here is designed per call from cookbook formulas for the
//   actual rate; the live meters use their own constants and share nothing
//   with this file.
// - Where the arithmetic is 32-bit and where it is 64-bit is deliberate: the
//   results must match across machines bit for bit.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vorlane::dsp {

struct LoudnessMeasurement {
  float integrated_lufs;  // LUFS; -120 for silence or when nothing passes the gates
  float peak_dbfs;        // sample peak in dBFS; -120 when at or below 1e-6
};

/// One biquad section, normalised by a0 (transposed direct form II).
struct LoudnessBiquad {
  float b0, b1, b2, a1, a2;
};

/// The two K-weighting stages (high shelf, then high pass) for a rate in Hz.
struct LoudnessKFilter {
  LoudnessBiquad shelf;
  LoudnessBiquad high_pass;
};

LoudnessKFilter loudness_k_filter(float rate_hz) noexcept;

/// Called after each 0.1 s step of the gated analysis with the steps done so
/// far (tests set the cancel flag from it mid-way).
using AnalysedStepHook = std::function<void(std::size_t steps_done)>;

/// Measures the common length of `left` and `right` at sample_rate Hz
/// (floored at 8000). `cancel`, when given, is looked at once per 0.1 s of
/// audio (a gating block's hop); once it is seen set the call returns at
/// once with -120 LUFS, which then means nothing.
LoudnessMeasurement measure_loudness(std::span<const float> left, std::span<const float> right,
                                     std::uint32_t sample_rate,
                                     const std::atomic<bool>* cancel = nullptr,
                                     const AnalysedStepHook& after_step = {});

}  // namespace vorlane::dsp
