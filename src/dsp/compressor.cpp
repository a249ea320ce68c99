/*
 * Compresses a stereo block in place. It measures each frame's peak level in dB, smooths it with
 * an attack/release one-pole filter in the dB domain, and maps the result through a threshold,
 * ratio and soft-knee curve to a gain change. The change is then turned into a linear gain and
 * multiplied with the make-up gain. Work goes in chunks of up to 256 frames through stack arrays.
 * The envelope and the last gain reduction persist across calls, and compressor_set_params
 * supplies the coefficients that processing reads.
 */
#include "dsp/compressor.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/block_math.hpp"
#include "dsp/level_detector.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::dsp {

void compressor_set_params(Compressor& c, float rate, const CompressorConfig& config) noexcept {
  // Unchanged settings at a rate within 0.1 Hz skip recomputing the coefficients.
  if (std::fabs(c.rate - rate) < 0.1f && c.settings == config) {
    return;
  }
  // Floors apply: rate 1 Hz, attack 0.1 ms, release 1 ms.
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
  // A ratio below 1 counts as 1, which gives slope 0 (no compression). Example: ratio 4 gives
  // slope 0.75.
  const float r = std::fmax(ratio, 1.0f);
  return {threshold_db, 1.0f - 1.0f / r, std::fmax(knee_db, 0.0f)};
}

inline float curve_gain_db(const Curve& k, float env) noexcept {
  const float over = env - k.threshold;
  if (k.knee <= 0.01f) {
    // Hard knee example: threshold -20 dB, ratio 4 and envelope -10 dB give over = 10 and a change
    // of -7.5 dB.
    return env <= k.threshold ? 0.0f : -k.slope * over;
  }
  if (2.0f * over < -k.knee) {
    return 0.0f;
  }
  if (std::fabs(2.0f * over) <= k.knee) {
    // The quadratic in t joins the 0 dB line at t = 0 and the straight line at t = knee. Example:
    // knee 6 dB, ratio 4 and over 0 give t = 3 and a change of -0.75 * 9 / 12 = -0.5625 dB.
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
  const float attack = c.attack_coef;
  const float release = c.release_coef;
  float env = c.envelope_db;
  float gr = c.gain_reduction_db;
  // Per chunk: the levels in one vector pass, the detector and the curve in
  // one serial pass, then the gains in one vector pass, skipped while the
  // detector stays below the knee (every gain change 0).
  constexpr std::size_t kChunk = 256;
  float levels[kChunk];
  float changes[kChunk];
  float exponents[kChunk];
  float gains[kChunk];
  float* l = left.data();
  float* r = right.data();
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t m = std::min(kChunk, n - start);
    frame_levels_db(l + start, r + start, levels, m);
    bool any_change = false;
    for (std::size_t i = 0; i < m; ++i) {
      // Attack while the level is above the envelope, release otherwise.
      const float coef = levels[i] > env ? attack : release;
      env = one_pole_step(env, levels[i], coef);
      gr = curve_gain_db(k, env);
      changes[i] = gr;
      // 10^(gr/20), passed to pow10_block as gr * 0.05.
      exponents[i] = gr * 0.05f;
      any_change = any_change || gr != 0.0f;
    }
    if (any_change) {
      pow10_block(exponents, gains, m);
      for (std::size_t i = 0; i < m; ++i) {
        // An exact 0 dB change is taken as unity, and -120 dB or less mutes the frame.
        const float g = changes[i] == 0.0f ? 1.0f : (changes[i] <= -120.0f ? 0.0f : gains[i]);
        const float total = g * makeup;
        l[start + i] *= total;
        r[start + i] *= total;
      }
    } else {
      // No frame in this chunk changes gain, so only the make-up gain applies.
      for (std::size_t i = 0; i < m; ++i) {
        l[start + i] *= makeup;
        r[start + i] *= makeup;
      }
    }
  }
  c.envelope_db = env;
  // This keeps the change of the block's last frame.
  c.gain_reduction_db = gr;
}

void compressor_reset(Compressor& c) noexcept {
  // -120 dB matches the level frame_levels_db gives a silent frame.
  c.envelope_db = -120.0f;
  c.gain_reduction_db = 0.0f;
}

}  // namespace vorlane::dsp
