#include "dsp/de_esser.hpp"

#include <algorithm>
#include <cmath>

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
  const float f = fclamp(config.freq_hz, 3000.0f, 12000.0f);
  // Butterworth sections (Q = 1/sqrt(2)); two in series make the crossover.
  constexpr float kButterworthDivisor = 1.4142135f;
  design_pass(d.low_pass1, PassKind::LowPass, r, f, kButterworthDivisor);
  design_pass(d.high_pass1, PassKind::HighPass, r, f, kButterworthDivisor);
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
  d.attack_coef = one_pole_coef(r, 0.0015f);
  d.release_coef = one_pole_coef(r, 0.04f);
}

namespace {

inline float run(const Biquad& c, BiquadState& st, float x) noexcept {
  return c.active ? biquad_tick(c, st, x) : x;
}

}  // namespace

void deesser_process(DeEsser& d, std::span<float> left, std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  const float max_reduction = d.settings.max_reduction_db;
  if (!d.settings.enabled || !(max_reduction > 0.05f) || n == 0) {
    return;
  }
  const float cap = min_num(max_reduction, 24.0f);
  const float threshold = d.settings.threshold_db;
  float env = d.envelope_db;
  for (std::size_t i = 0; i < n; ++i) {
    const float xl = left[i];
    const float xr = right[i];
    const float low_l = run(d.low_pass2, d.low_pass2.left, run(d.low_pass1, d.low_pass1.left, xl));
    const float high_l =
        run(d.high_pass2, d.high_pass2.left, run(d.high_pass1, d.high_pass1.left, xl));
    const float low_r =
        run(d.low_pass2, d.low_pass2.right, run(d.low_pass1, d.low_pass1.right, xr));
    const float high_r =
        run(d.high_pass2, d.high_pass2.right, run(d.high_pass1, d.high_pass1.right, xr));
    biquad_flush(d.low_pass1);
    biquad_flush(d.low_pass2);
    biquad_flush(d.high_pass1);
    biquad_flush(d.high_pass2);

    const float level = frame_level_db(high_l, high_r);
    const float coef = level > env ? d.attack_coef : d.release_coef;
    env = one_pole_step(env, level, coef);
    const float over = env - threshold;
    float g = 1.0f;
    if (over > 0.0f) {
      const float reduction = min_num(0.75f * over, cap);
      g = reduction >= 120.0f ? 0.0f : std::pow(10.0f, -reduction / 20.0f);
    }
    // The crossover sum replaces the input even at unity band gain.
    left[i] = low_l + high_l * g;
    right[i] = low_r + high_r * g;
  }
  d.envelope_db = env;
}

void deesser_reset(DeEsser& d) noexcept {
  for (Biquad* b : {&d.low_pass1, &d.low_pass2, &d.high_pass1, &d.high_pass2}) {
    b->left = {};
    b->right = {};
  }
  d.envelope_db = -120.0f;
}

}  // namespace vorlane::dsp
