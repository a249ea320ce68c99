#pragma once
// Noise gate of the channel strip: a peak detector with fixed per-sample
// smoothing, 3 dB of hysteresis, a hold time, and a smoothed gain that falls to
// the range gain while closed.
//
// Real-time contract: gate_set_params costs only comparisons while nothing
// changed and never resets the running state; gate_process never allocates.

#include <cstdint>
#include <span>

#include "dsp/fx_config.hpp"

namespace vorlane::dsp {

struct NoiseGate {
  float rate = 0.0f;          // max(rate, 1) of the last update, in Hz
  float attack_coef = 0.0f;   // one-pole coefficient of the opening gain
  float release_coef = 0.0f;  // one-pole coefficient of the closing gain
  float range_gain = 0.01f;   // linear gain while closed
  std::uint64_t hold_samples = 0;
  std::uint64_t hold_counter = 0;  // samples of hold left
  float envelope_db = -120.0f;     // detector, in dB
  float gain = 1.0f;               // current linear gain
  NoiseGateConfig settings;
  bool open = false;
};

void gate_set_params(NoiseGate& gate, float rate, const NoiseGateConfig& config) noexcept;
void gate_process(NoiseGate& gate, std::span<float> left, std::span<float> right) noexcept;
/// Back to silence: detector -120 dB, gain = range gain when enabled (else 1),
/// closed, no hold left. Settings and coefficients stay.
void gate_reset(NoiseGate& gate) noexcept;

}  // namespace vorlane::dsp
