#include "dsp/noise_reducer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/biquad.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

std::uint64_t reducer_size(std::uint64_t requested) {
  const std::uint64_t n = std::clamp<std::uint64_t>(requested, 256, kMaxNoiseFftSize);
  return std::bit_ceil(n);
}

}  // namespace

NoiseReducer::NoiseReducer(std::uint64_t requested_size)
    : fft_size(reducer_size(requested_size)),
      hop(fft_size / 4),
      window(fft_size),
      fft(fft_size),
      scratch(fft_size),
      spec_left(fft_size),
      spec_right(fft_size),
      gains(fft_size / 2 + 1, 1.0f),
      smoothed_freq(fft_size / 2 + 1, 1.0f),
      smoothed_time(fft_size / 2 + 1, 1.0f),
      ring_left(fft_size, 0.0f),
      ring_right(fft_size, 0.0f),
      acc_left(fft_size, 0.0f),
      acc_right(fft_size, 0.0f),
      hop_left(fft_size / 4, 0.0f),
      hop_right(fft_size / 4, 0.0f) {
  const float nf = static_cast<float>(fft_size);
  for (std::uint64_t i = 0; i < fft_size; ++i) {
    window[i] = 0.5f * (1.0f - std::cos(kTwoPi * static_cast<float>(i) / nf));
  }
}

NoiseReducer noise_reducer_new(std::uint64_t requested_size) {
  return NoiseReducer(requested_size);
}

bool noise_reducer_active(const NoiseReducer& nr) noexcept {
  return nr.settings.enabled && nr.settings.reduction_db > 0.05f && nr.profile &&
         nr.profile->fft_size == nr.fft_size && nr.profile->bin_floor.size() == nr.fft_size / 2 + 1;
}

namespace {

// |z| as hypot gives it: in double the squares are exact and cannot overflow,
// so one rounding of the root is all that differs from the library call,
// at a fraction of its cost.
inline float magnitude(Complex z) noexcept {
  const double re = z.real();
  const double im = z.imag();
  return static_cast<float>(std::sqrt(re * re + im * im));
}

void analysis_frame(NoiseReducer& nr) noexcept {
  const std::size_t n = nr.fft_size;
  const std::size_t h = nr.hop;
  const std::size_t half = n / 2;
  const float* w = nr.window.data();
  Complex* xs = nr.scratch.data();

  // a. Windowed forward transforms of both channels.
  for (std::size_t j = 0; j < n; ++j) {
    xs[j] = Complex(nr.ring_left[j] * w[j], 0.0f);
  }
  nr.fft.forward(xs, nr.spec_left.data());
  for (std::size_t j = 0; j < n; ++j) {
    xs[j] = Complex(nr.ring_right[j] * w[j], 0.0f);
  }
  nr.fft.forward(xs, nr.spec_right.data());
  Complex* xl = nr.spec_left.data();
  Complex* xr = nr.spec_right.data();

  // b-d. Per-bin target gains, smoothed over time.
  const float reduction = fclamp(nr.settings.reduction_db, 0.0f, 48.0f);
  const float g = std::pow(10.0f, -reduction / 20.0f);
  const float sens = fclamp(nr.settings.sensitivity, 0.25f, 8.0f);
  const std::size_t u =
      static_cast<std::size_t>(std::min<std::uint64_t>(nr.settings.freq_smoothing_bins, 6));
  const float* floor = nr.profile->bin_floor.data();
  float* working = nr.gains.data();
  float* smooth_t = nr.smoothed_time.data();
  float* smooth_f = nr.smoothed_freq.data();
  for (std::size_t k = 0; k <= half; ++k) {
    const float ml = magnitude(xl[k]);
    const float mr = magnitude(xr[k]);
    const float m = max_num(ml, mr);
    const float t = floor[k] * sens;
    float target;
    if (m <= 1e-9f || t <= 1e-9f) {
      target = m > t ? 1.0f : g;
    } else if (m <= t) {
      target = g;
    } else {
      const float r = max_num(m / t - 1.0f, 0.0f);
      const float r2 = r * r;
      target = g + (1.0f - g) * r2 / (r2 + 1.0f);
    }
    const float c = target > smooth_t[k] ? 0.35f : 0.72f;
    smooth_t[k] = (1.0f - c) * target + c * smooth_t[k];
    working[k] = smooth_t[k];
  }

  // e. Frequency smoothing: mean over k +- u, the window cut at the edges.
  if (nr.settings.freq_smoothing_bins == 0) {
    std::copy_n(working, half + 1, smooth_f);
  } else {
    for (std::size_t k = 0; k <= half; ++k) {
      const std::size_t lo = k >= u ? k - u : 0;
      const std::size_t hi = std::min(k + u, half);
      float sum = 0.0f;
      for (std::size_t i = lo; i <= hi; ++i) {
        sum += working[i];
      }
      smooth_f[k] = sum / static_cast<float>(hi - lo + 1);
    }
  }

  // f. Apply symmetrically so the inverse stays real.
  xl[0] *= smooth_f[0];
  xr[0] *= smooth_f[0];
  xl[half] *= smooth_f[half];
  xr[half] *= smooth_f[half];
  for (std::size_t k = 1; k < half; ++k) {
    const float gk = smooth_f[k];
    xl[k] *= gk;
    xl[n - k] *= gk;
    xr[k] *= gk;
    xr[n - k] *= gk;
  }

  // g. Inverse and overlap-add; Hann analysis and synthesis windows at 75 %
  // overlap sum to 1.5.
  const float scale = 1.0f / (1.5f * static_cast<float>(n));
  nr.fft.inverse(xl, xs);
  for (std::size_t j = 0; j < n; ++j) {
    nr.acc_left[j] += xs[j].real() * w[j] * scale;
  }
  nr.fft.inverse(xr, xs);
  for (std::size_t j = 0; j < n; ++j) {
    nr.acc_right[j] += xs[j].real() * w[j] * scale;
  }

  // h-j. Hand out the finished hop, then shift everything by one hop.
  std::copy_n(nr.acc_left.begin(), h, nr.hop_left.begin());
  std::copy_n(nr.acc_right.begin(), h, nr.hop_right.begin());
  for (auto* v : {&nr.acc_left, &nr.acc_right}) {
    std::copy(v->begin() + h, v->end(), v->begin());
    std::fill(v->end() - h, v->end(), 0.0f);
  }
  for (auto* v : {&nr.ring_left, &nr.ring_right}) {
    std::copy(v->begin() + h, v->end(), v->begin());
  }
  nr.read_index = 0;
  nr.available = h;
}

}  // namespace

void noise_reduction_process(NoiseReducer& nr, std::span<float> left,
                             std::span<float> right) noexcept {
  if (!noise_reducer_active(nr)) {
    return;
  }
  const std::size_t n = std::min(left.size(), right.size());
  const std::size_t base = nr.fft_size - nr.hop;
  for (std::size_t i = 0; i < n; ++i) {
    nr.ring_left[base + nr.fill] = left[i];
    nr.ring_right[base + nr.fill] = right[i];
    nr.fill += 1;
    if (nr.available > 0) {
      left[i] = nr.hop_left[nr.read_index];
      right[i] = nr.hop_right[nr.read_index];
      nr.read_index += 1;
      nr.available -= 1;
    } else {
      left[i] = 0.0f;
      right[i] = 0.0f;
    }
    if (nr.fill == nr.hop) {
      analysis_frame(nr);
      nr.fill = 0;
    }
  }
}

void noise_reducer_reset(NoiseReducer& nr) noexcept {
  for (auto* v :
       {&nr.ring_left, &nr.ring_right, &nr.acc_left, &nr.acc_right, &nr.hop_left, &nr.hop_right}) {
    std::fill(v->begin(), v->end(), 0.0f);
  }
  for (auto* v : {&nr.gains, &nr.smoothed_freq, &nr.smoothed_time}) {
    std::fill(v->begin(), v->end(), 1.0f);
  }
  nr.fill = 0;
  nr.read_index = 0;
  nr.available = 0;
}

}  // namespace vorlane::dsp
