#include "dsp/parametric_eq.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/biquad_lanes.hpp"

namespace vorlane::dsp {

void eq_set_params(ParametricEq& eq, float rate, const ParametricEqConfig& config) noexcept {
  // Defaulted == compares floats exactly, so a NaN setting always counts as a change.
  if (std::fabs(eq.rate - rate) < 0.1f && eq.settings == config) {
    return;
  }
  eq.rate = rate;
  eq.settings = config;
  auto& s = eq.sections;
  if (!config.enabled) {
    for (Biquad& b : s) {
      biquad_set_inactive(b);
    }
    return;
  }
  // The shelves use the 32-bit value nearest 0.707, and the pass sections the
  // literal divisor 1.414: both shape the sound and are kept as they are.
  constexpr float kShelfQ = 0.707f;
  constexpr float kPassDivisor = 1.414f;
  if (config.high_pass_hz > 22.0f && rate > 0.0f) {
    design_pass(s[ParametricEq::kHighPass], PassKind::HighPass, rate, config.high_pass_hz,
                kPassDivisor);
  } else {
    biquad_set_inactive(s[ParametricEq::kHighPass]);
  }
  design_biquad(s[ParametricEq::kLowShelf], BiquadKind::LowShelf, rate, config.low_freq_hz, kShelfQ,
                config.low_gain_db);
  design_biquad(s[ParametricEq::kPeak], BiquadKind::Peak, rate, config.mid_freq_hz, config.mid_q,
                config.mid_gain_db);
  design_biquad(s[ParametricEq::kHighShelf], BiquadKind::HighShelf, rate, config.high_freq_hz,
                kShelfQ, config.high_gain_db);
  if (config.low_pass_hz < 19800.0f && rate > 0.0f) {
    design_pass(s[ParametricEq::kLowPass], PassKind::LowPass, rate, config.low_pass_hz,
                kPassDivisor);
  } else {
    biquad_set_inactive(s[ParametricEq::kLowPass]);
  }
}

void eq_process(ParametricEq& eq, std::span<float> left, std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  if (!eq.settings.enabled || n == 0) {
    return;
  }
  float* l = left.data();
  float* r = right.data();
#if defined(__SSE2__)
  // Every active section per frame, left and right in two lanes of one
  // register (the upper two lanes repeat them): the same operations as
  // biquad_tick per section and channel, with the memories in registers.
  std::array<BiquadLanes, 5> lanes;
  std::array<Biquad*, 5> active{};
  std::size_t count = 0;
  for (Biquad& sec : eq.sections) {
    if (sec.active) {
      active[count] = &sec;
      lanes[count] = load_lanes(sec, sec);
      ++count;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    __m128 x = _mm_setr_ps(l[i], r[i], l[i], r[i]);
    for (std::size_t k = 0; k < count; ++k) {
      x = lanes[k].tick(x);
    }
    alignas(16) float out[4];
    _mm_store_ps(out, x);
    l[i] = out[0];
    r[i] = out[1];
  }
  for (std::size_t k = 0; k < count; ++k) {
    Biquad copy = *active[k];
    store_lanes(lanes[k], *active[k], copy);
  }
#else
  // Sections are in series with independent memories, so running each active
  // section over the whole block in turn gives the same numbers as running
  // every section per frame, with the coefficients held in registers.
  for (Biquad& sec : eq.sections) {
    if (!sec.active) {
      continue;
    }
    const Biquad c = sec;
    BiquadState sl = sec.left;
    BiquadState sr = sec.right;
    for (std::size_t i = 0; i < n; ++i) {
      l[i] = biquad_tick(c, sl, l[i]);
      r[i] = biquad_tick(c, sr, r[i]);
      sl.s1 = flush_tiny(sl.s1);
      sl.s2 = flush_tiny(sl.s2);
      sr.s1 = flush_tiny(sr.s1);
      sr.s2 = flush_tiny(sr.s2);
    }
    sec.left = sl;
    sec.right = sr;
  }
#endif
}

void eq_reset(ParametricEq& eq) noexcept {
  for (Biquad& b : eq.sections) {
    b.left = {};
    b.right = {};
  }
}

}  // namespace vorlane::dsp
