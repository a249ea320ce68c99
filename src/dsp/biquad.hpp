#pragma once
// One second-order filter section in transposed direct form II, and its design
// for the three tone-shaping kinds (low shelf, high shelf, peak) and for the
// 12 dB/octave high-pass and low-pass used by the EQ and the de-esser.
//
// Designing writes only the coefficients and the active flag: the state words
// survive a redesign so that a settings change during playback does not click.
// All arithmetic is 32-bit float.

#include <cmath>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {

/// Transposed direct form II memory of one channel.
struct BiquadState {
  float s1 = 0.0f;
  float s2 = 0.0f;
};

struct Biquad {
  // Coefficients already divided by a0; denominator 1 + a1 z^-1 + a2 z^-2.
  float b0 = 1.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  BiquadState left;
  BiquadState right;
  bool active = false;  // an inactive section passes its input unchanged
};

enum class BiquadKind { LowShelf, HighShelf, Peak };

/// Makes the section a pass-through (b0 = 1, rest 0); the state is kept.
void biquad_set_inactive(Biquad& section) noexcept;

/// Designs a shelf or peak section. rate, freq_hz in Hz; gain_db in dB.
/// A gain below 0.01 dB in magnitude, or rate <= 0, gives an inactive section.
void design_biquad(Biquad& section, BiquadKind kind, float rate, float freq_hz, float q,
                   float gain_db) noexcept;

enum class PassKind { HighPass, LowPass };

/// Designs a second-order high-pass or low-pass with alpha = sin(w) / q_divisor
/// (the EQ passes 1.414, the de-esser's crossover 1.4142135). rate <= 0 gives an
/// inactive section; otherwise the section becomes active.
void design_pass(Biquad& section, PassKind kind, float rate, float freq_hz,
                 float q_divisor) noexcept;

/// One sample through one channel of an active section.
inline float biquad_tick(const Biquad& c, BiquadState& st, float x) noexcept {
  const float y = c.b0 * x + st.s1;
  st.s1 = st.s2 + (c.b1 * x - c.a1 * y);
  st.s2 = c.b2 * x - c.a2 * y;
  return y;
}

/// Flushes the four state words of a section to 0 when below 1e-24.
inline void biquad_flush(Biquad& c) noexcept {
  c.left.s1 = flush_tiny(c.left.s1);
  c.left.s2 = flush_tiny(c.left.s2);
  c.right.s1 = flush_tiny(c.right.s1);
  c.right.s2 = flush_tiny(c.right.s2);
}

/// |H(e^jw)| of a section at frequency freq_hz for the given rate (for curves
/// and tests; 1 for an inactive section).
double biquad_magnitude(const Biquad& c, double rate, double freq_hz) noexcept;

}  // namespace vorlane::dsp
