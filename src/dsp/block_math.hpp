#pragma once
// Block forms of the two per-sample transcendental steps of the dynamics
// processors: the level of a stereo frame in dB and dB back to a linear gain.
//
// Design notes:
// - Evaluated in double precision on two lanes at a time (SSE2, the x86-64
//   baseline) and rounded to float once, so each result is within one unit in
//   the last place of the exact value; the scalar library calls they replace
//   are themselves up to two units off, so results may differ from those in
//   the last bit, far below 1e-6 on any sample.
// - No allocation, no library calls; `n` may be any count.

#include <cstddef>

namespace vorlane::dsp {

/// out[i] = 20 * log10(max(|left[i]|, |right[i]|)) as float, or -120 when
/// that magnitude is at most 1e-6 (also when both are NaN); a NaN on one side
/// takes the other, as frame_level_db does.
void frame_levels_db(const float* left, const float* right, float* out, std::size_t n) noexcept;

/// out[i] = 10^exponent[i] (exponent in decades, as float). Exponents below
/// -38 give 0.
void pow10_block(const float* exponent, float* out, std::size_t n) noexcept;

}  // namespace vorlane::dsp
