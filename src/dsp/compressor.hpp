#pragma once
// Feed-forward peak compressor with a soft knee and make-up gain, used by the
// channel strip and the master bus.
//
// Real-time contract: compressor_set_params costs only comparisons while
// nothing changed and never resets the detector; compressor_process never
// allocates. gain_reduction_db is read by the meters after each block.

#include <span>

#include "dsp/fx_config.hpp"

namespace vorlane::dsp {

struct Compressor {
  float rate = 0.0f;          // max(rate, 1) of the last update, in Hz
  float attack_coef = 0.0f;   // detector, rising
  float release_coef = 0.0f;  // detector, falling
  float makeup_gain = 1.0f;   // linear
  float envelope_db = -120.0f;
  float gain_reduction_db = 0.0f;  // gain change of the last frame, in dB (<= 0)
  CompressorConfig settings;
};

void compressor_set_params(Compressor& c, float rate, const CompressorConfig& config) noexcept;
void compressor_process(Compressor& c, std::span<float> left, std::span<float> right) noexcept;
/// Static gain change in dB for a steady detector level `envelope_db`.
float compressor_gain_db(float envelope_db, float threshold_db, float ratio,
                         float knee_db) noexcept;
/// Detector -120 dB and gain reduction 0; settings and coefficients stay.
void compressor_reset(Compressor& c) noexcept;

}  // namespace vorlane::dsp
