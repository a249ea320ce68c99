#include "dsp/true_peak_detector.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/numeric.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlane::dsp {
namespace {

TruePeakTable build_table() {
  constexpr double kPi = std::numbers::pi;
  TruePeakTable t{};
  for (std::size_t p = 0; p < kTruePeakPhases; ++p) {
    double h[kTruePeakTaps];
    double sum = 0.0;
    for (std::size_t i = 0; i < kTruePeakTaps; ++i) {
      const double x = double(i) - (5.0 + double(p) / 4.0);
      const double s = std::fabs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x);
      // Four-term Blackman-Harris window over 47 intervals.
      const double theta = 2.0 * kPi * (4.0 * double(i) + 4.0 - double(p)) / 47.0;
      const double w = 0.35875 - 0.48829 * std::cos(theta) + 0.14128 * std::cos(2.0 * theta) -
                       0.01168 * std::cos(3.0 * theta);
      h[i] = s * w;
      sum += h[i];
    }
    // Unit DC gain per phase.
    const double norm = std::fabs(sum) <= 1e-12 ? 1.0 : sum;
    for (std::size_t i = 0; i < kTruePeakTaps; ++i) {
      t[p][i] = static_cast<float>(h[i] / norm);
    }
  }
  return t;
}

}  // namespace

const TruePeakTable& true_peak_table() {
  static const TruePeakTable table = build_table();
  return table;
}

namespace {

// The shared table by tap: lanes hold phases 1, 2 and 3 (and a 0).
using TapLanes = std::array<std::array<float, 4>, kTruePeakTaps>;
const TapLanes& tap_lanes() {
  alignas(16) static const TapLanes lanes = [] {
    const TruePeakTable& h = true_peak_table();
    TapLanes t{};
    for (std::size_t i = 0; i < kTruePeakTaps; ++i) {
      t[i] = {h[1][i], h[2][i], h[3][i], 0.0f};
    }
    return t;
  }();
  return lanes;
}

}  // namespace

float true_peak_detect(TruePeakDetector& d, float left, float right) noexcept {
  const std::size_t pos = static_cast<std::size_t>(d.position % kTruePeakTaps);
  d.left[pos] = left;
  d.left[pos + kTruePeakTaps] = left;
  d.right[pos] = right;
  d.right[pos + kTruePeakTaps] = right;
  d.position = pos + 1 == kTruePeakTaps ? 0 : pos + 1;
  // Taps 0..11 run from the oldest (slot pos + 1) to the newest (slot pos).
  const float* tl = d.left.data() + pos + 1;
  const float* tr = d.right.data() + pos + 1;
  // Phase 0 is the sample itself; phases 1-3 are six independent dot products
  // of 12 taps, each summed from tap 0 to tap 11.
  float l1 = 0.0f, l2 = 0.0f, l3 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
#if defined(__SSE2__)
  if (d.table == &true_peak_table()) {
    // The three phases of one channel in three lanes: per lane the same
    // products added in the same order as the scalar sums below.
    const auto& taps = tap_lanes();
    __m128 acc_l = _mm_setzero_ps();
    __m128 acc_r = _mm_setzero_ps();
    for (std::size_t i = 0; i < kTruePeakTaps; ++i) {
      const __m128 hv = _mm_load_ps(taps[i].data());
      acc_l = _mm_add_ps(acc_l, _mm_mul_ps(hv, _mm_set1_ps(tl[i])));
      acc_r = _mm_add_ps(acc_r, _mm_mul_ps(hv, _mm_set1_ps(tr[i])));
    }
    alignas(16) float sl[4];
    alignas(16) float sr[4];
    _mm_store_ps(sl, acc_l);
    _mm_store_ps(sr, acc_r);
    l1 = sl[0];
    l2 = sl[1];
    l3 = sl[2];
    r1 = sr[0];
    r2 = sr[1];
    r3 = sr[2];
  } else
#endif
  {
    const TruePeakTable& h = *d.table;
    const float* h1 = h[1].data();
    const float* h2 = h[2].data();
    const float* h3 = h[3].data();
    for (std::size_t i = 0; i < kTruePeakTaps; ++i) {
      l1 += h1[i] * tl[i];
      l2 += h2[i] * tl[i];
      l3 += h3[i] * tl[i];
      r1 += h1[i] * tr[i];
      r2 += h2[i] * tr[i];
      r3 += h3[i] * tr[i];
    }
  }
  float peak = max_num(std::fabs(tl[5]), std::fabs(tr[5]));
  peak = max_num(peak, max_num(std::fabs(l1), std::fabs(r1)));
  peak = max_num(peak, max_num(std::fabs(l2), std::fabs(r2)));
  peak = max_num(peak, max_num(std::fabs(l3), std::fabs(r3)));
  return peak;
}

namespace {

// The detector's value for the 12 taps starting at xl and xr (oldest first):
// the arithmetic of true_peak_detect's scalar path.
float detect_window(const TruePeakTable& h, const float* tl, const float* tr) noexcept {
  float l1 = 0.0f, l2 = 0.0f, l3 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
  for (std::size_t i = 0; i < kTruePeakTaps; ++i) {
    l1 += h[1][i] * tl[i];
    l2 += h[2][i] * tl[i];
    l3 += h[3][i] * tl[i];
    r1 += h[1][i] * tr[i];
    r2 += h[2][i] * tr[i];
    r3 += h[3][i] * tr[i];
  }
  float peak = max_num(std::fabs(tl[5]), std::fabs(tr[5]));
  peak = max_num(peak, max_num(std::fabs(l1), std::fabs(r1)));
  peak = max_num(peak, max_num(std::fabs(l2), std::fabs(r2)));
  peak = max_num(peak, max_num(std::fabs(l3), std::fabs(r3)));
  return peak;
}

}  // namespace

void true_peak_detect_block(TruePeakDetector& d, const float* left, const float* right,
                            float* peaks, std::size_t n) noexcept {
  n = std::min(n, kTruePeakBlock);
  // The stream as one run: the 12 frames of history (oldest first), then the
  // new frames. After frame i is pushed the taps are x[i + 1 .. i + 12].
  float xl[kTruePeakTaps + kTruePeakBlock];
  float xr[kTruePeakTaps + kTruePeakBlock];
  const std::size_t pos = static_cast<std::size_t>(d.position % kTruePeakTaps);
  std::copy_n(d.left.data() + pos, kTruePeakTaps, xl);
  std::copy_n(d.right.data() + pos, kTruePeakTaps, xr);
  std::copy_n(left, n, xl + kTruePeakTaps);
  std::copy_n(right, n, xr + kTruePeakTaps);
  const TruePeakTable& h = *d.table;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four frames per lane group; each lane sums its own 12 products in tap
  // order, as the scalar sums do.
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  auto vmax_num = [](__m128 a, __m128 b) {
    const __m128 take_b = _mm_or_ps(_mm_cmplt_ps(a, b), _mm_cmpunord_ps(a, a));
    return _mm_or_ps(_mm_and_ps(take_b, b), _mm_andnot_ps(take_b, a));
  };
  auto phase = [&](std::size_t p, const float* x) {
    __m128 acc = _mm_setzero_ps();
    for (std::size_t t = 0; t < kTruePeakTaps; ++t) {
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(h[p][t]), _mm_loadu_ps(x + t)));
    }
    return _mm_and_ps(acc, abs_mask);
  };
  for (; i + 4 <= n; i += 4) {
    const float* wl = xl + i + 1;
    const float* wr = xr + i + 1;
    __m128 peak = vmax_num(_mm_and_ps(_mm_loadu_ps(wl + 5), abs_mask),
                           _mm_and_ps(_mm_loadu_ps(wr + 5), abs_mask));
    for (std::size_t p = 1; p < kTruePeakPhases; ++p) {
      peak = vmax_num(peak, vmax_num(phase(p, wl), phase(p, wr)));
    }
    _mm_storeu_ps(peaks + i, peak);
  }
#endif
  for (; i < n; ++i) {
    peaks[i] = detect_window(h, xl + i + 1, xr + i + 1);
  }
  // The history as n single pushes leave it.
  for (std::size_t j = n > kTruePeakTaps ? n - kTruePeakTaps : 0; j < n; ++j) {
    const std::size_t slot = (pos + j) % kTruePeakTaps;
    d.left[slot] = d.left[slot + kTruePeakTaps] = left[j];
    d.right[slot] = d.right[slot + kTruePeakTaps] = right[j];
  }
  d.position = (pos + n) % kTruePeakTaps;
}

void true_peak_reset(TruePeakDetector& d) noexcept {
  d.left.fill(0.0f);
  d.right.fill(0.0f);
  d.position = 0;
}

}  // namespace vorlane::dsp
