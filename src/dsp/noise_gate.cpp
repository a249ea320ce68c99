/*
 * Noise gate with a smoothed dB envelope, an open/closed state with 3 dB of hysteresis and a hold
 * countdown, and a gain that glides to 1 or to the range gain. gate_set_params derives the
 * coefficients from the settings. gate_process advances the state sample by sample and writes it
 * back at the end. gate_reset puts the state back to silence.
 */
#include "dsp/noise_gate.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/block_math.hpp"
#include "dsp/level_detector.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::dsp {

void gate_set_params(NoiseGate& gate, float rate, const NoiseGateConfig& config) noexcept {
  // Returning early keeps the envelope, gain and hold running when the rate and settings have not
  // changed.
  if (std::fabs(gate.rate - rate) < 0.1f && gate.settings == config) {
    return;
  }
  const float r = std::fmax(rate, 1.0f);
  gate.rate = r;
  gate.settings = config;
  // Attack is floored at 0.2 ms and release at 1 ms.
  gate.attack_coef = one_pole_coef(r, std::fmax(config.attack_ms, 0.2f) * 0.001f);
  gate.release_coef = one_pole_coef(r, std::fmax(config.release_ms, 1.0f) * 0.001f);
  gate.hold_samples = saturate_round<std::uint64_t>(std::fmax(config.hold_ms, 0.0f) * 0.001f * r);
  // The range is clamped to -80..0 dB, so range_gain lies between 0.0001 and 1.
  gate.range_gain = std::pow(10.0f, fclamp(config.range_db, -80.0f, 0.0f) * 0.05f);
}

void gate_process(NoiseGate& gate, std::span<float> left, std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  if (!gate.settings.enabled || n == 0) {
    return;
  }
  const float threshold = gate.settings.threshold_db;
  // The gate opens at the threshold and stays open until the envelope falls below threshold - 3.
  // For example, with a threshold of -40, the gate opens at -40 dB and keeps refreshing the hold
  // down to -43 dB. Only below -43 does the hold count down before the gate closes.
  const float close_threshold = threshold - 3.0f;
  float env = gate.envelope_db;
  float gain = gate.gain;
  bool open = gate.open;
  std::uint64_t hold = gate.hold_counter;
  const std::uint64_t hold_samples = gate.hold_samples;
  const float range_gain = gate.range_gain;
  const float attack = gate.attack_coef;
  const float release = gate.release_coef;
  constexpr std::size_t kChunk = 256;
  // Levels are computed 256 frames at a time, so the stack buffer stays fixed in size.
  float levels[kChunk];
  float* l = left.data();
  float* r = right.data();
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t m = std::min(kChunk, n - start);
    frame_levels_db(l + start, r + start, levels, m);
    for (std::size_t i = 0; i < m; ++i) {
      // The detector's smoothing is fixed per sample, whatever the rate.
      const float dc = levels[i] > env ? 0.85f : 0.992f;
      env = one_pole_step(env, levels[i], dc);
      float target;
      if (env >= threshold) {
        open = true;
        hold = hold_samples;
        target = 1.0f;
      } else if (!open) {
        target = range_gain;
      } else if (env >= close_threshold) {
        hold = hold_samples;
        target = 1.0f;
      } else if (hold > 0) {
        hold -= 1;
        target = 1.0f;
      } else {
        open = false;
        target = range_gain;
      }
      // The attack coefficient is used while the gain rises toward its target and the release
      // coefficient while it falls.
      const float gc = target > gain ? attack : release;
      gain = one_pole_step(gain, target, gc);
      l[start + i] *= gain;
      r[start + i] *= gain;
    }
  }
  gate.envelope_db = env;
  gate.gain = gain;
  gate.open = open;
  gate.hold_counter = hold;
}

void gate_reset(NoiseGate& gate) noexcept {
  gate.envelope_db = -120.0f;
  // An enabled gate restarts closed at its range gain, so the first samples after a reset are not
  // passed at full gain.
  gate.gain = gate.settings.enabled ? gate.range_gain : 1.0f;
  gate.open = false;
  gate.hold_counter = 0;
}

}  // namespace vorlane::dsp
