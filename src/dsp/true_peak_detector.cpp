#include "dsp/true_peak_detector.hpp"

#include <cmath>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

TruePeakTable build_table() {
  constexpr double kPi = 3.14159265358979323846;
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
  const TruePeakTable& h = *d.table;
  const float* h1 = h[1].data();
  const float* h2 = h[2].data();
  const float* h3 = h[3].data();
  float l1 = 0.0f, l2 = 0.0f, l3 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
  for (std::size_t i = 0; i < kTruePeakTaps; ++i) {
    l1 += h1[i] * tl[i];
    l2 += h2[i] * tl[i];
    l3 += h3[i] * tl[i];
    r1 += h1[i] * tr[i];
    r2 += h2[i] * tr[i];
    r3 += h3[i] * tr[i];
  }
  float peak = max_num(std::fabs(tl[5]), std::fabs(tr[5]));
  peak = max_num(peak, max_num(std::fabs(l1), std::fabs(r1)));
  peak = max_num(peak, max_num(std::fabs(l2), std::fabs(r2)));
  peak = max_num(peak, max_num(std::fabs(l3), std::fabs(r3)));
  return peak;
}

void true_peak_reset(TruePeakDetector& d) noexcept {
  d.left.fill(0.0f);
  d.right.fill(0.0f);
  d.position = 0;
}

}  // namespace vorlane::dsp
