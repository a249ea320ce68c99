/*
 * Splits each channel into low and high bands with two cascaded second-order sections per band. It
 * follows the high band's peak level with an attack/release envelope in dB and scales only that
 * band before summing the bands back. Processing reads the coefficients that deesser_set_params
 * last designed, and carries the envelope and filter memories across calls.
 */
#include "dsp/de_esser.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/biquad_lanes.hpp"
#include "dsp/block_math.hpp"
#include "dsp/level_detector.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::dsp {

void deesser_set_params(DeEsser& d, float rate, const DeEsserConfig& config) noexcept {
  if (std::fabs(d.rate - rate) < 0.1f && d.settings == config) {
    return;
  }
  // Designed whether enabled or not, so switching on needs no redesign.
  const float r = max_num(rate, 1.0f);
  d.rate = r;
  d.settings = config;
  // The crossover is clamped to 3–12 kHz, so a stored 20 kHz designs at 12 kHz, while settings
  // keep the unclamped value.
  const float f = fclamp(config.freq_hz, 3000.0f, 12000.0f);
  // Butterworth sections (Q = 1/sqrt(2)); two in series make the crossover.
  constexpr float kButterworthDivisor = 1.4142135f;
  design_pass(d.low_pass1, PassKind::LowPass, r, f, kButterworthDivisor);
  design_pass(d.high_pass1, PassKind::HighPass, r, f, kButterworthDivisor);
  // Coefficients are copied field by field because assigning the whole Biquad would also overwrite
  // the second sections' left and right memories with the first sections'.
  d.low_pass2.b0 = d.low_pass1.b0;
  d.low_pass2.b1 = d.low_pass1.b1;
  d.low_pass2.b2 = d.low_pass1.b2;
  d.low_pass2.a1 = d.low_pass1.a1;
  d.low_pass2.a2 = d.low_pass1.a2;
  d.low_pass2.active = d.low_pass1.active;
  d.high_pass2.b0 = d.high_pass1.b0;
  d.high_pass2.b1 = d.high_pass1.b1;
  d.high_pass2.b2 = d.high_pass1.b2;
  d.high_pass2.a1 = d.high_pass1.a1;
  d.high_pass2.a2 = d.high_pass1.a2;
  d.high_pass2.active = d.high_pass1.active;
  // At 48 kHz these give exp(-1/72) ≈ 0.986 and exp(-1/1920) ≈ 0.9995 per frame.
  d.attack_coef = one_pole_coef(r, 0.0015f);
  d.release_coef = one_pole_coef(r, 0.04f);
}

namespace {

inline float run(const Biquad& c, BiquadState& st, float x) noexcept {
  return c.active ? biquad_tick(c, st, x) : x;
}

}  // namespace

namespace {

// Crossover of one run of frames into its low and high bands, section by
// section as biquad_tick does, the four memories flushed after every frame.
void split_bands(DeEsser& d, const float* xl, const float* xr, float* low_l, float* low_r,
                 float* high_l, float* high_r, std::size_t m) noexcept {
#if defined(__SSE2__)
  // The four-lane path is taken only when every section is active; otherwise the scalar loop
  // bypasses inactive sections through run.
  if (d.low_pass1.active && d.low_pass2.active && d.high_pass1.active && d.high_pass2.active) {
    // Lanes: (low left, low right, high left, high right).
    BiquadLanes first = load_lanes(d.low_pass1, d.high_pass1);
    BiquadLanes second = load_lanes(d.low_pass2, d.high_pass2);
    for (std::size_t i = 0; i < m; ++i) {
      // Each channel's sample is duplicated so both bands of both channels advance in one step,
      // the first stage feeding the second.
      const __m128 x = _mm_setr_ps(xl[i], xr[i], xl[i], xr[i]);
      const __m128 y = second.tick(first.tick(x));
      alignas(16) float out[4];
      _mm_store_ps(out, y);
      low_l[i] = out[0];
      low_r[i] = out[1];
      high_l[i] = out[2];
      high_r[i] = out[3];
    }
    // Filter state lives in the lanes during the loop and is written back only here.
    store_lanes(first, d.low_pass1, d.high_pass1);
    store_lanes(second, d.low_pass2, d.high_pass2);
    return;
  }
#endif
  for (std::size_t i = 0; i < m; ++i) {
    low_l[i] = run(d.low_pass2, d.low_pass2.left, run(d.low_pass1, d.low_pass1.left, xl[i]));
    high_l[i] = run(d.high_pass2, d.high_pass2.left, run(d.high_pass1, d.high_pass1.left, xl[i]));
    low_r[i] = run(d.low_pass2, d.low_pass2.right, run(d.low_pass1, d.low_pass1.right, xr[i]));
    high_r[i] = run(d.high_pass2, d.high_pass2.right, run(d.high_pass1, d.high_pass1.right, xr[i]));
    biquad_flush(d.low_pass1);
    biquad_flush(d.low_pass2);
    biquad_flush(d.high_pass1);
    biquad_flush(d.high_pass2);
  }
}

}  // namespace

void deesser_process(DeEsser& d, std::span<float> left, std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  const float max_reduction = d.settings.max_reduction_db;
  // The negated comparison also returns when max_reduction_db is NaN.
  if (!d.settings.enabled || !(max_reduction > 0.05f) || n == 0) {
    return;
  }
  const float cap = min_num(max_reduction, 24.0f);
  const float threshold = d.settings.threshold_db;
  const float attack = d.attack_coef;
  const float release = d.release_coef;
  float env = d.envelope_db;
  // Longer spans run in successive 256-frame chunks on these stack buffers, so nothing is
  // allocated.
  constexpr std::size_t kChunk = 256;
  float low_l[kChunk], low_r[kChunk], high_l[kChunk], high_r[kChunk];
  float levels[kChunk];
  float reductions[kChunk];
  float gains[kChunk];
  float* l = left.data();
  float* r = right.data();
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t m = std::min(kChunk, n - start);
    split_bands(d, l + start, r + start, low_l, low_r, high_l, high_r, m);
    frame_levels_db(high_l, high_r, levels, m);
    bool any_over = false;
    for (std::size_t i = 0; i < m; ++i) {
      const float coef = levels[i] > env ? attack : release;
      env = one_pole_step(env, levels[i], coef);
      const float over = env - threshold;
      // 0 marks unity gain (no reduction); the exponent is -reduction / 20.
      float reduction = 0.0f;
      if (over > 0.0f) {
        // Each dB over threshold removes 0.75 dB, up to the cap. With threshold -24 and the
        // envelope at -12, that is 9 dB, a gain of 10^(-9/20) ≈ 0.355.
        reduction = min_num(0.75f * over, cap);
        any_over = true;
      }
      reductions[i] = -reduction / 20.0f;
      // Once its level is consumed, levels is reused to hold each frame's reduction.
      levels[i] = reduction;
    }
    if (any_over) {
      // When no frame is over, gains is never filled and never read, since every reduction is then
      // 0.
      pow10_block(reductions, gains, m);
    }
    for (std::size_t i = 0; i < m; ++i) {
      const float reduction = levels[i];
      const float g = reduction == 0.0f ? 1.0f : (reduction >= 120.0f ? 0.0f : gains[i]);
      // The crossover sum replaces the input even at unity band gain.
      l[start + i] = low_l[i] + high_l[i] * g;
      r[start + i] = low_r[i] + high_r[i] * g;
    }
  }
  d.envelope_db = env;
}

void deesser_reset(DeEsser& d) noexcept {
  // Only the left and right memories are cleared; coefficients and active flags stay.
  for (Biquad* b : {&d.low_pass1, &d.low_pass2, &d.high_pass1, &d.high_pass2}) {
    b->left = {};
    b->right = {};
  }
  d.envelope_db = -120.0f;
}

}  // namespace vorlane::dsp
