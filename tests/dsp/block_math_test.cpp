// The block forms of the dynamics processors against the per-sample formulas
// they replace (20 log10 and 10^x from the C library, one frame at a time):
// every output sample within 1e-6, on noise, sines and silence.

#include "dsp/block_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dsp/compressor.hpp"
#include "dsp/de_esser.hpp"
#include "dsp/level_detector.hpp"
#include "dsp/noise_gate.hpp"

namespace vorlane::dsp {
namespace {

// ---- the exact per-sample formulas -----------------------------------------

void exact_gate(NoiseGate& gate, std::vector<float>& left, std::vector<float>& right) {
  // Per-sample reference for gate_process. The envelope follows rises with coefficient 0.85 and
  // falls with 0.992. These are written here as constants rather than read from the gate. A
  // hysteresis state machine then picks a target gain of 1 or range_gain.
  const float threshold = gate.settings.threshold_db;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float level = frame_level_db(left[i], right[i]);
    const float dc = level > gate.envelope_db ? 0.85f : 0.992f;
    gate.envelope_db = one_pole_step(gate.envelope_db, level, dc);
    float target;
    // At or above the threshold the gate opens and rearms its hold counter, whatever state it was
    // in.
    if (gate.envelope_db >= threshold) {
      gate.open = true;
      gate.hold_counter = gate.hold_samples;
      target = 1.0f;
    } else if (!gate.open) {
      target = gate.range_gain;
    } else if (gate.envelope_db >= threshold - 3.0f) {
      // An open gate stays open while the envelope is within 3 dB below the threshold, and keeps
      // rearming hold. For example, threshold -42 keeps it open down to -45.
      gate.hold_counter = gate.hold_samples;
      target = 1.0f;
    } else if (gate.hold_counter > 0) {
      // Below that band, hold runs down by one per frame while the gain target stays 1. The gate
      // closes only hold_samples frames after the envelope falls out of the band.
      gate.hold_counter -= 1;
      target = 1.0f;
    } else {
      // Only when hold has reached 0 does the gate close and aim at range_gain. Reopening then
      // needs the envelope back at the full threshold, not threshold - 3.
      gate.open = false;
      target = gate.range_gain;
    }
    // The gain moves toward its target with attack_coef when rising and release_coef when falling,
    // so opening and closing ramp instead of jumping.
    const float gc = target > gate.gain ? gate.attack_coef : gate.release_coef;
    gate.gain = one_pole_step(gate.gain, target, gc);
    left[i] *= gate.gain;
    right[i] *= gate.gain;
  }
}

// Per-sample reference for compressor_process. The envelope uses attack_coef on rises and
// release_coef otherwise. The static curve comes from compressor_gain_db, and the result is
// applied with makeup_gain to both channels.
void exact_compressor(Compressor& c, std::vector<float>& left, std::vector<float>& right) {
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float level = frame_level_db(left[i], right[i]);
    const float coef = level > c.envelope_db ? c.attack_coef : c.release_coef;
    c.envelope_db = one_pole_step(c.envelope_db, level, coef);
    c.gain_reduction_db = compressor_gain_db(c.envelope_db, c.settings.threshold_db,
                                             c.settings.ratio, c.settings.knee_db);
    // A reduction of exactly 0 dB skips db_to_gain and uses gain 1. Frames below the curve are
    // then scaled only by makeup_gain.
    const float g = c.gain_reduction_db == 0.0f ? 1.0f : db_to_gain(c.gain_reduction_db);
    left[i] *= g * c.makeup_gain;
    right[i] *= g * c.makeup_gain;
  }
}

// An inactive biquad passes x through unchanged and its state is not touched.
float tick(Biquad& b, BiquadState& s, float x) {
  return b.active ? biquad_tick(b, s, x) : x;
}

// Per-sample reference for deesser_process. Each channel is split into a two-stage low band and a
// two-stage high band. Only the high band's level feeds the envelope, and only the high band is
// scaled by g before the bands are summed again.
void exact_deesser(DeEsser& d, std::vector<float>& left, std::vector<float>& right) {
  // The reduction is capped at 24 dB whatever max_reduction_db says, so settings of 30 or 1000
  // behave like 24.
  const float cap = min_num(d.settings.max_reduction_db, 24.0f);
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float xl = left[i];
    const float xr = right[i];
    // Left and right share each filter's coefficients but keep separate states (.left and .right),
    // so one channel's history never leaks into the other.
    const float low_l =
        tick(d.low_pass2, d.low_pass2.left, tick(d.low_pass1, d.low_pass1.left, xl));
    const float high_l =
        tick(d.high_pass2, d.high_pass2.left, tick(d.high_pass1, d.high_pass1.left, xl));
    const float low_r =
        tick(d.low_pass2, d.low_pass2.right, tick(d.low_pass1, d.low_pass1.right, xr));
    const float high_r =
        tick(d.high_pass2, d.high_pass2.right, tick(d.high_pass1, d.high_pass1.right, xr));
    // biquad_flush is applied to all four filters once per frame, after both channels have been
    // ticked.
    for (Biquad* b : {&d.low_pass1, &d.low_pass2, &d.high_pass1, &d.high_pass2}) {
      biquad_flush(*b);
    }
    const float level = frame_level_db(high_l, high_r);
    const float coef = level > d.envelope_db ? d.attack_coef : d.release_coef;
    d.envelope_db = one_pole_step(d.envelope_db, level, coef);
    // The high band is cut by 0.75 dB per dB over threshold. For example, an envelope 8 dB over
    // gives 6 dB, so g = 10^(-6/20) ≈ 0.501. At the 24 dB cap, g ≈ 0.063.
    const float over = d.envelope_db - d.settings.threshold_db;
    float g = 1.0f;
    if (over > 0.0f) {
      const float reduction = min_num(0.75f * over, cap);
      g = reduction >= 120.0f ? 0.0f : std::pow(10.0f, -reduction / 20.0f);
    }
    // The low band always passes unchanged. With g = 1 the output is just the crossover sum.
    left[i] = low_l + high_l * g;
    right[i] = low_r + high_r * g;
  }
}

// ---- signals -----------------------------------------------------------------

struct Signal {
  std::string name;
  std::vector<float> left, right;
};

// Builds three 48000-frame stereo signals: noise, sines and silence. The fixed seed 11 makes the
// noise identical on every run, so failures repeat.
std::vector<Signal> signals() {
  constexpr std::size_t kFrames = 48000;
  std::vector<Signal> out;
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 0.25f);
  Signal n{"noise", std::vector<float>(kFrames), std::vector<float>(kFrames)};
  for (std::size_t i = 0; i < kFrames; ++i) {
    // Bursts and gaps, so gates open and close and compressors work and rest.
    const float env = (i / 4000) % 2 == 0 ? 1.0f : 0.01f;
    // i / 4000 alternates every 4000 frames. Frames 0–3999 get full noise, 4000–7999 are scaled by
    // 0.01 (40 dB down), and so on for twelve segments.
    n.left[i] = env * noise(rng);
    n.right[i] = env * noise(rng);
  }
  out.push_back(std::move(n));
  Signal s{"sines", std::vector<float>(kFrames), std::vector<float>(kFrames)};
  for (std::size_t i = 0; i < kFrames; ++i) {
    const float t = static_cast<float>(i);
    // swell drifts slowly between 0 and 1, so the sines' level sweeps up and down through the
    // thresholds. Left also carries a low 0.1-amplitude component.
    const float swell = 0.5f + 0.5f * std::sin(t * 0.0004f);
    s.left[i] = 0.8f * swell * std::sin(t * 0.9f) + 0.1f * std::sin(t * 0.01f);
    s.right[i] = 0.7f * swell * std::sin(t * 0.37f);
  }
  out.push_back(std::move(s));
  // All-zero frames drive every frame level to the -120 dB floor, exercising the silent path of
  // each detector.
  out.push_back({"silence", std::vector<float>(kFrames, 0.0f), std::vector<float>(kFrames, 0.0f)});
  return out;
}

// Runs `fast` in blocks of 512 and `exact` in one go on copies of each signal.
template <typename State, typename Fast, typename Exact>
void expect_within_1e6(const State& start, Fast fast, Exact exact) {
  for (const Signal& sig : signals()) {
    State a = start;
    State b = start;
    std::vector<float> fl = sig.left, fr = sig.right, el = sig.left, er = sig.right;
    // Both copies start from the same state. The fast path sees 512-frame blocks, so any state it
    // carries across block edges is exercised, while the reference runs straight through.
    for (std::size_t off = 0; off < fl.size(); off += 512) {
      // 48000 is not a multiple of 512: after 93 full blocks (47616 frames) the last block has
      // 384.
      const std::size_t n = std::min<std::size_t>(512, fl.size() - off);
      fast(a, std::span(fl).subspan(off, n), std::span(fr).subspan(off, n));
    }
    exact(b, el, er);
    double worst = 0.0;
    for (std::size_t i = 0; i < fl.size(); ++i) {
      // Differences are taken in double so the check adds no float rounding of its own. worst is
      // the largest absolute error over both channels.
      worst = std::max({worst, std::fabs(double(fl[i]) - el[i]), std::fabs(double(fr[i]) - er[i])});
    }
    EXPECT_LE(worst, 1e-6) << sig.name;
  }
}

TEST(BlockMath, LevelsAndPowersMatchTheLibraryFormulas) {
  std::vector<float> left, right;
  // Amplitudes run from 1e-7 up to 40 in 0.09% steps, from below the 1e-6 floor to well above full
  // scale. Right is half size and of opposite sign.
  for (float x = 1e-7f; x < 40.0f; x *= 1.0009f) {
    left.push_back(x);
    right.push_back(-0.5f * x);
  }
  // Edge frames: signed zeros, a frame at exactly 1e-6, NaN in one or both channels, and infinity.
  left.insert(left.end(), {0.0f, -0.0f, 1e-6f, NAN, NAN, 0.3f, INFINITY});
  right.insert(right.end(), {0.0f, 2e-6f, 0.0f, 0.25f, NAN, NAN, 1.0f});
  std::vector<float> levels(left.size());
  frame_levels_db(left.data(), right.data(), levels.data(), left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float want = frame_level_db(left[i], right[i]);
    // Where the reference level is infinite, only exact equality can hold, so no tolerance is
    // used.
    if (std::isinf(want)) {
      EXPECT_EQ(levels[i], want) << i;
    } else {
      // Both are within two units in the last place of 20 log10.
      EXPECT_NEAR(levels[i], want, 2e-5f + 4e-7f * std::fabs(want)) << left[i] << " " << right[i];
    }
  }
  EXPECT_EQ(levels[levels.size() - 7], -120.0f);  // silence
  EXPECT_EQ(levels[levels.size() - 5], -120.0f);  // exactly 1e-6
  EXPECT_EQ(levels[levels.size() - 3], -120.0f);  // both NaN

  std::vector<float> exps;
  // Exponents from -6.5 to 1.5 give gains from about 3.2e-7 up to about 31.6.
  for (float y = -6.5f; y < 1.5f; y += 0.0007f) {
    exps.push_back(y);
  }
  exps.insert(exps.end(), {0.0f, -40.0f, NAN});
  std::vector<float> gains(exps.size());
  pow10_block(exps.data(), gains.data(), exps.size());
  // The last three inputs (0, -40, NaN) are checked exactly below instead of by relative error.
  for (std::size_t i = 0; i + 3 < exps.size(); ++i) {
    const float want = std::pow(10.0f, exps[i]);
    EXPECT_NEAR(gains[i], want, 2.5e-7f * want) << exps[i];
  }
  EXPECT_EQ(gains[exps.size() - 3], 1.0f);
  // The block form gives exactly 0 at -40, where a float 10^-40 would be a denormal below FLT_MIN.
  EXPECT_EQ(gains[exps.size() - 2], 0.0f);
  EXPECT_TRUE(std::isnan(gains.back()));
}

TEST(BlockMath, GateWithin1e6OfTheExactFormula) {
  for (const float threshold : {-42.0f, -20.0f}) {
    NoiseGateConfig cfg;
    cfg.enabled = true;
    cfg.threshold_db = threshold;
    NoiseGate gate;
    gate_set_params(gate, 48000.0f, cfg);
    // The lambda adapts gate_process to the (state, left span, right span) call shape
    // expect_within_1e6 uses. Each threshold runs all three signals from the same freshly set
    // gate.
    expect_within_1e6(
        gate, [](NoiseGate& g, auto l, auto r) { gate_process(g, l, r); }, exact_gate);
  }
}

TEST(BlockMath, CompressorWithin1e6OfTheExactFormula) {
  // Both a 6 dB soft knee and a hard knee of 0 are compared, so both curve shapes must match the
  // reference.
  for (const float knee : {6.0f, 0.0f}) {
    CompressorConfig cfg;
    cfg.enabled = true;
    cfg.threshold_db = -24.0f;
    cfg.knee_db = knee;
    cfg.makeup_gain_db = 3.0f;
    Compressor c;
    compressor_set_params(c, 48000.0f, cfg);
    expect_within_1e6(
        c, [](Compressor& x, auto l, auto r) { compressor_process(x, l, r); }, exact_compressor);
  }
}

TEST(BlockMath, DeEsserWithin1e6OfTheExactFormula) {
  // Two thresholds change how much of each signal's high band is over threshold and so how often g
  // departs from 1.
  for (const float threshold : {-40.0f, -24.0f}) {
    DeEsserConfig cfg;
    cfg.enabled = true;
    cfg.threshold_db = threshold;
    DeEsser d;
    deesser_set_params(d, 48000.0f, cfg);
    expect_within_1e6(
        d, [](DeEsser& x, auto l, auto r) { deesser_process(x, l, r); }, exact_deesser);
  }
}

}  // namespace
}  // namespace vorlane::dsp
