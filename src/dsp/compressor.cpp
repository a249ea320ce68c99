#include "dsp/compressor.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/level_detector.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::dsp {

void compressor_set_params(Compressor& c, float rate, const CompressorConfig& config) noexcept {
  if (std::fabs(c.rate - rate) < 0.1f && c.settings == config) {
    return;
  }
  const float r = std::fmax(rate, 1.0f);
  c.rate = r;
  c.settings = config;
  c.attack_coef = one_pole_coef(r, std::fmax(config.attack_ms, 0.1f) * 0.001f);
  c.release_coef = one_pole_coef(r, std::fmax(config.release_ms, 1.0f) * 0.001f);
  c.makeup_gain = db_to_gain(config.makeup_gain_db);
}

namespace {

struct Curve {
  float threshold;
  float slope;
  float knee;
};

inline Curve make_curve(float threshold_db, float ratio, float knee_db) noexcept {
  const float r = std::fmax(ratio, 1.0f);
  return {threshold_db, 1.0f - 1.0f / r, std::fmax(knee_db, 0.0f)};
}

inline float curve_gain_db(const Curve& k, float env) noexcept {
  const float over = env - k.threshold;
  if (k.knee <= 0.01f) {
    return env <= k.threshold ? 0.0f : -k.slope * over;
  }
  if (2.0f * over < -k.knee) {
    return 0.0f;
  }
  if (std::fabs(2.0f * over) <= k.knee) {
    const float t = over + k.knee / 2.0f;
    return -k.slope * t * t / (2.0f * k.knee);
  }
  return -k.slope * over;
}

}  // namespace

float compressor_gain_db(float envelope_db, float threshold_db, float ratio,
                         float knee_db) noexcept {
  return curve_gain_db(make_curve(threshold_db, ratio, knee_db), envelope_db);
}

void compressor_process(Compressor& c, std::span<float> left, std::span<float> right) noexcept {
  if (!c.settings.enabled) {
    c.gain_reduction_db = 0.0f;
    return;
  }
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) {
    return;
  }
  const Curve k = make_curve(c.settings.threshold_db, c.settings.ratio, c.settings.knee_db);
  const float makeup = c.makeup_gain;
  float env = c.envelope_db;
  float gr = c.gain_reduction_db;
  for (std::size_t i = 0; i < n; ++i) {
    const float level = frame_level_db(left[i], right[i]);
    const float coef = level > env ? c.attack_coef : c.release_coef;
    env = one_pole_step(env, level, coef);
    gr = curve_gain_db(k, env);
    const float g = gr == 0.0f ? 1.0f : db_to_gain(gr);
    const float total = g * makeup;
    left[i] *= total;
    right[i] *= total;
  }
  c.envelope_db = env;
  c.gain_reduction_db = gr;
}

void compressor_reset(Compressor& c) noexcept {
  c.envelope_db = -120.0f;
  c.gain_reduction_db = 0.0f;
}

}  // namespace vorlane::dsp
