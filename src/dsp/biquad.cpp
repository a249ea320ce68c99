/*
 * Turns shelf, peak, high-pass and low-pass settings into normalized section coefficients, and
 * evaluates a section's magnitude response. Both design functions clamp the frequency, derive w,
 * cos(w) and sin(w), then hand six raw coefficients to store, which divides by a0 and falls back
 * to a pass-through when any result is not finite. Designing writes only the five coefficients and
 * the active flag, so the left and right state words carry over a redesign. biquad_magnitude reads
 * those same fields and reports 1 for an inactive section.
 */
#include "dsp/biquad.hpp"

#include <algorithm>
#include <complex>

namespace vorlane::dsp {
namespace {

// Frequency clamp shared by every design: [10 Hz, 0.495 * rate]. fmax/fmin
// turn a NaN frequency into the 10 Hz bound instead of NaN coefficients.
float clamp_freq(float freq_hz, float rate) noexcept {
  // Example at 48000 Hz: the upper bound is 23760 Hz, and a 5 Hz request becomes 10 Hz. If 0.495 *
  // rate is below 10 Hz, fmin lets the upper bound win.
  return std::fmin(std::fmax(freq_hz, 10.0f), 0.495f * rate);
}

// Stores b0..a2 divided by a0. Non-finite results (from a NaN or infinite
// setting) would poison the filter memory for good, so such a design leaves
// the section a pass-through instead.
void store(Biquad& s, float b0, float b1, float b2, float a0, float a1, float a2) noexcept {
  // An a0 of zero makes inv infinite, so every quotient is infinite or NaN and the finite check
  // below catches it.
  const float inv = 1.0f / a0;
  const float n0 = b0 * inv;
  const float n1 = b1 * inv;
  const float n2 = b2 * inv;
  const float m1 = a1 * inv;
  const float m2 = a2 * inv;
  if (!(std::isfinite(n0) && std::isfinite(n1) && std::isfinite(n2) && std::isfinite(m1) &&
        std::isfinite(m2))) {
    // The section's left and right state stay as they were.
    biquad_set_inactive(s);
    return;
  }
  s.b0 = n0;
  s.b1 = n1;
  s.b2 = n2;
  s.a1 = m1;
  s.a2 = m2;
  s.active = true;
}

}  // namespace

void biquad_set_inactive(Biquad& section) noexcept {
  section.b0 = 1.0f;
  section.b1 = 0.0f;
  section.b2 = 0.0f;
  section.a1 = 0.0f;
  section.a2 = 0.0f;
  section.active = false;
}

void design_biquad(Biquad& section, BiquadKind kind, float rate, float freq_hz, float q,
                   float gain_db) noexcept {
  // Written as a negated comparison so that a NaN rate is also rejected.
  if (!(rate > 0.0f)) {
    biquad_set_inactive(section);
    return;
  }
  const float f = clamp_freq(freq_hz, rate);
  const float w = kTwoPi * f / rate;
  const float c = std::cos(w);
  const float s = std::sin(w);
  // fmax also turns a NaN q into 0.1.
  const float qq = std::fmax(q, 0.1f);
  const float alpha = s / (2.0f * qq);
  // A NaN gain fails this test and goes on to give a NaN A; store then makes the section inactive.
  if (std::fabs(gain_db) < 0.01f) {
    biquad_set_inactive(section);
    return;
  }
  // A is the square root of the linear gain. Example: +6 dB gives A ≈ 1.413, and the peak's gain
  // at its centre is A^2 ≈ 1.995.
  const float A = std::pow(10.0f, gain_db / 40.0f);
  // Shared by both shelf designs.
  const float sa = 2.0f * std::sqrt(A) * alpha;
  switch (kind) {
    case BiquadKind::LowShelf:
      store(section, A * ((A + 1.0f) - (A - 1.0f) * c + sa),
            2.0f * A * ((A - 1.0f) - (A + 1.0f) * c), A * ((A + 1.0f) - (A - 1.0f) * c - sa),
            (A + 1.0f) + (A - 1.0f) * c + sa, -2.0f * ((A - 1.0f) + (A + 1.0f) * c),
            (A + 1.0f) + (A - 1.0f) * c - sa);
      break;
    case BiquadKind::HighShelf:
      store(section, A * ((A + 1.0f) + (A - 1.0f) * c + sa),
            -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c), A * ((A + 1.0f) + (A - 1.0f) * c - sa),
            (A + 1.0f) - (A - 1.0f) * c + sa, 2.0f * ((A - 1.0f) - (A + 1.0f) * c),
            (A + 1.0f) - (A - 1.0f) * c - sa);
      break;
    case BiquadKind::Peak:
      store(section, 1.0f + alpha * A, -2.0f * c, 1.0f - alpha * A, 1.0f + alpha / A, -2.0f * c,
            1.0f - alpha / A);
      break;
  }
}

void design_pass(Biquad& section, PassKind kind, float rate, float freq_hz,
                 float q_divisor) noexcept {
  if (!(rate > 0.0f)) {
    biquad_set_inactive(section);
    return;
  }
  const float f = clamp_freq(freq_hz, rate);
  const float w = kTwoPi * f / rate;
  const float c = std::cos(w);
  const float s = std::sin(w);
  // With alpha = sin(w) / q_divisor, a divisor of 1.414 matches alpha = sin(w) / (2Q) for Q ≈
  // 0.707.
  const float alpha = s / q_divisor;
  if (kind == PassKind::HighPass) {
    // The numerator sums to zero, so the gain at DC (z = 1) is 0.
    store(section, (1.0f + c) / 2.0f, -(1.0f + c), (1.0f + c) / 2.0f, 1.0f + alpha, -2.0f * c,
          1.0f - alpha);
  } else {
    // At DC the numerator sums to 2(1 - c) and the denominator to 2 - 2c, so the gain there is
    // exactly 1.
    store(section, (1.0f - c) / 2.0f, 1.0f - c, (1.0f - c) / 2.0f, 1.0f + alpha, -2.0f * c,
          1.0f - alpha);
  }
}

double biquad_magnitude(const Biquad& c, double rate, double freq_hz) noexcept {
  if (!c.active) {
    return 1.0;
  }
  // z1 = e^(-jw) is one sample of delay at this frequency; the denominator's leading 1 reflects
  // the division by a0.
  const double w = kTwoPiDouble * freq_hz / rate;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> num = double(c.b0) + double(c.b1) * z1 + double(c.b2) * z2;
  const std::complex<double> den = 1.0 + double(c.a1) * z1 + double(c.a2) * z2;
  return std::abs(num / den);
}

}  // namespace vorlane::dsp
