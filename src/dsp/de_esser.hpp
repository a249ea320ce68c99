#pragma once
// De-esser of the channel strip: a fourth-order Linkwitz-Riley crossover splits
// each channel; the high band's peak level drives a gain on that band only.
//
// Real-time contract: deesser_set_params costs only comparisons while nothing
// changed and never resets the filter memory or the detector;
// deesser_process never allocates.

#include <array>
#include <span>

#include "dsp/biquad.hpp"
#include "dsp/fx_config.hpp"

namespace vorlane::dsp {

struct DeEsser {
  float rate = 0.0f;          // max(rate, 1) of the last update, in Hz
  float attack_coef = 0.0f;   // detector, rising (fixed 1.5 ms)
  float release_coef = 0.0f;  // detector, falling (fixed 40 ms)
  float envelope_db = -120.0f;
  DeEsserConfig settings;
  Biquad low_pass1;
  Biquad low_pass2;
  Biquad high_pass1;
  Biquad high_pass2;
};

void deesser_set_params(DeEsser& d, float rate, const DeEsserConfig& config) noexcept;
void deesser_process(DeEsser& d, std::span<float> left, std::span<float> right) noexcept;
/// Filter memories 0 and detector -120 dB; settings and coefficients stay.
void deesser_reset(DeEsser& d) noexcept;

}  // namespace vorlane::dsp
