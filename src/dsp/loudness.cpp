/*
 * Measures integrated loudness of a stereo buffer offline with the two-stage gated method, plus
 * the buffer's sample peak. Each sample goes through a shelf and then a high-pass section per
 * channel, and its summed squared output feeds one running double sum. That sum is recorded at
 * each 0.4 s block's start and end, so each block's mean power is the difference of two recorded
 * sums. The block means then pass an absolute gate at -70 LUFS and a relative gate 10 LU below
 * their mean. The per-sample filtering needs no heap memory, and the only per-call allocations are
 * three vectors sized by the block count.
 */
#include "dsp/loudness.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

constexpr float kSilentPower = 1e-12f;

typedef float V4 __attribute__((vector_size(16)));

// Largest |sample| of both channels; a NaN never wins a comparison.
float sample_peak(const float* l, const float* r, std::size_t n) noexcept {
  V4 pl{}, pr{};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    V4 a, b;
    std::memcpy(&a, l + i, sizeof a);
    std::memcpy(&b, r + i, sizeof b);
    const V4 sign = {-0.0f, -0.0f, -0.0f, -0.0f};
    typedef int I4 __attribute__((vector_size(16)));
    // Clearing the sign bit of every lane gives |x| for four samples at once. The scalar loop
    // further down handles the last n % 4 samples.
    a = (V4)((I4)a & ~(I4)sign);
    b = (V4)((I4)b & ~(I4)sign);
    pl = a > pl ? a : pl;
    pr = b > pr ? b : pr;
  }
  float p = 0.0f;
  for (int k = 0; k < 4; ++k) {
    p = pl[k] > p ? pl[k] : p;
    p = pr[k] > p ? pr[k] : p;
  }
  for (; i < n; ++i) {
    const float a = std::fabs(l[i]);
    const float b = std::fabs(r[i]);
    p = a > p ? a : p;
    p = b > p ? b : p;
  }
  return p;
}

float clamp_corner(float f0, float rate) noexcept {
  return std::clamp(f0, 10.0f, 0.495f * rate);
}

LoudnessBiquad normalised(float b0, float b1, float b2, float a0, float a1, float a2) noexcept {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// Transposed direct form II section with its two state words.
struct Section {
  LoudnessBiquad c;
  float s1 = 0.0f;
  float s2 = 0.0f;

  float run(float x) noexcept {
    const float y = c.b0 * x + s1;
    s1 = flush_tiny(c.b1 * x - c.a1 * y + s2);
    s2 = flush_tiny(c.b2 * x - c.a2 * y);
    return y;
  }
};

float lufs_of_log10(double log10_power) noexcept {
  return -0.691f + 10.0f * static_cast<float>(log10_power);
}

}  // namespace

LoudnessKFilter loudness_k_filter(float r) noexcept {
  LoudnessKFilter k{};
  {
    // High shelf of +3.99984 dB: A = 10^(gain/40), Q = 0.707175.
    constexpr float a = 1.2589141f;
    constexpr float am1 = 0.25891411f;
    constexpr float ap1 = 2.2589141f;
    constexpr float two_a = 2.5178282f;
    constexpr float two_sqrt_a = 2.2440269f;
    const float w = kTwoPi * clamp_corner(1681.974f, r) / r;
    const float c = std::cos(w);
    const float alpha = std::sin(w) / 1.41435f;
    k.shelf =
        normalised(a * (ap1 + am1 * c + two_sqrt_a * alpha), -two_a * (am1 + ap1 * c),
                   a * (ap1 + am1 * c - two_sqrt_a * alpha), ap1 - am1 * c + two_sqrt_a * alpha,
                   2.0f * (am1 - ap1 * c), ap1 - am1 * c - two_sqrt_a * alpha);
  }
  {
    // High pass, Q = 0.500327.
    const float w = kTwoPi * clamp_corner(38.13547f, r) / r;
    const float c = std::cos(w);
    const float alpha = std::sin(w) / 1.000654f;
    k.high_pass = normalised((1.0f + c) / 2.0f, -(1.0f + c), (1.0f + c) / 2.0f, 1.0f + alpha,
                             -2.0f * c, 1.0f - alpha);
  }
  return k;
}

LoudnessMeasurement measure_loudness(std::span<const float> left, std::span<const float> right,
                                     std::uint32_t sample_rate, const std::atomic<bool>* cancel,
                                     const AnalysedStepHook& after_step) {
  const std::size_t n = std::min(left.size(), right.size());
  const float peak = sample_peak(left.data(), right.data(), n);
  const float peak_dbfs = gain_to_db(peak);
  // Near-silent input returns early, so no filter is designed and no block is measured.
  if (!(peak >= 1e-6f)) {
    return {-120.0f, peak_dbfs};
  }

  const auto r = static_cast<float>(floor_rate(sample_rate));
  const LoudnessKFilter k = loudness_k_filter(r);
  Section l1{k.shelf}, l2{k.high_pass}, r1{k.shelf}, r2{k.high_pass};
  auto power = [&](std::size_t i) noexcept {
    const float yl = l2.run(l1.run(left[i]));
    const float yr = r2.run(r1.run(right[i]));
    return yl * yl + yr * yr;
  };

  // At 48000 Hz this gives a block of 19200 samples and a hop of 4800.
  const std::size_t block = std::max<std::size_t>(1, saturate_round<std::size_t>(0.4f * r));
  const std::size_t hop = std::max<std::size_t>(1, saturate_round<std::size_t>(0.1f * r));

  // Buffers shorter than one block get a single ungated mean over all n samples. For example,
  // 10000 samples at 48000 Hz take this path.
  if (block > n) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      sum += power(i);
    }
    const float m = sum / static_cast<float>(n);
    if (m <= kSilentPower) {
      return {-120.0f, peak_dbfs};
    }
    return {-0.691f + 10.0f * std::log10(m), peak_dbfs};
  }

  // Running 64-bit sum S(i) = z[0] + ... + z[i-1], sampled where a block
  // starts (i = j * hop) and where it ends (i = j * hop + block).
  const std::size_t blocks = (n - block) / hop + 1;
  std::vector<double> at_start(blocks);
  std::vector<double> at_end(blocks);
  double sum = 0.0;
  std::size_t next_start = 0;  // block whose start is next to record
  std::size_t next_end = 0;    // block whose end is next to record
  std::size_t i = 0;
  while (next_end < blocks) {
    // Once every start is recorded, n + 1 lies past every end, so the end alone decides the stop.
    // The last end is at most n, so the loop never reads past the buffer.
    const std::size_t start_at = next_start < blocks ? next_start * hop : n + 1;
    const std::size_t end_at = next_end * hop + block;
    const std::size_t stop = std::min(start_at, end_at);
    for (; i < stop; ++i) {
      sum += static_cast<double>(power(i));
    }
    // A start and an end can fall on the same i when hop divides block. For example, block 4
    // starts at 19200, exactly where block 0 ends, and both checks then record the same sum.
    if (i == start_at) {
      at_start[next_start++] = sum;
    }
    if (i == end_at) {
      at_end[next_end++] = sum;
      if (after_step) {
        after_step(next_end);
      }
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        return {-120.0f, peak_dbfs};
      }
    }
  }

  struct Gated {
    float m;  // mean power of the block
    float l;  // its loudness in LUFS
  };
  std::vector<Gated> kept;
  kept.reserve(blocks);
  double kept_sum = 0.0;
  for (std::size_t b = 0; b < blocks; ++b) {
    // The block's mean power is the difference between the sums at its end and at its start,
    // divided by the block length.
    const double m = (at_end[b] - at_start[b]) / static_cast<double>(block);
    if (m <= 1e-12) {
      continue;
    }
    const auto m32 = static_cast<float>(m);
    const float l = -0.691f + 10.0f * std::log10(m32);
    // This is the absolute gate: blocks at or below -70 LUFS are dropped.
    if (l > -70.0f) {
      kept.push_back({m32, l});
      kept_sum += static_cast<double>(m32);
    }
  }
  if (kept.empty()) {
    return {-120.0f, peak_dbfs};
  }

  const double mean = kept_sum / static_cast<double>(kept.size());
  // This is the relative gate: 10 LU below the loudness of the mean power of the blocks that
  // passed the absolute gate.
  const float gate = lufs_of_log10(std::log10(std::max(mean, 1e-12))) - 10.0f;
  double above_sum = 0.0;
  std::size_t above = 0;
  for (const Gated& g : kept) {
    if (g.l > gate) {
      above_sum += static_cast<double>(g.m);
      ++above;
    }
  }
  // If no block lies strictly above the relative gate, the absolute-gated mean is used instead.
  const double mean2 = above > 0 ? above_sum / static_cast<double>(above) : mean;
  if (mean2 <= 1e-12) {
    return {-120.0f, peak_dbfs};
  }
  return {lufs_of_log10(std::log10(mean2)), peak_dbfs};
}

}  // namespace vorlane::dsp
