#include "dsp/noise_reducer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/hann_window.hpp"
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
      window(periodic_hann(fft_size)),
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
      hop_right(fft_size / 4, 0.0f) {}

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
inline double squared_magnitude(Complex z) noexcept {
  const double re = z.real();
  const double im = z.imag();
  return re * re + im * im;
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
  std::size_t k = 0;
#if defined(__SSE2__)
  // Four bins at a time with the same operations as the scalar loop below,
  // every case computed and the right one selected per lane.
  {
    const __m128 v_g = _mm_set1_ps(g);
    const __m128 v_sens = _mm_set1_ps(sens);
    const __m128 v_tiny = _mm_set1_ps(1e-9f);
    const __m128 v_one = _mm_set1_ps(1.0f);
    const __m128 v_zero = _mm_setzero_ps();
    const __m128 v_rise = _mm_set1_ps(0.35f);
    const __m128 v_fall = _mm_set1_ps(0.72f);
    auto select = [](__m128 mask, __m128 a, __m128 b) {
      return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    };
    // Squared magnitudes of two bins (re, im, re, im) in double.
    auto squares = [](__m128 pair) {
      const __m128d a = _mm_cvtps_pd(pair);
      const __m128d b = _mm_cvtps_pd(_mm_movehl_ps(pair, pair));
      const __m128d sa = _mm_mul_pd(a, a);
      const __m128d sb = _mm_mul_pd(b, b);
      return _mm_add_pd(_mm_unpacklo_pd(sa, sb), _mm_unpackhi_pd(sa, sb));
    };
    auto larger_root = [](__m128d ql, __m128d qr) {
      const __m128d take_right = _mm_or_pd(_mm_cmplt_pd(ql, qr), _mm_cmpunord_pd(ql, ql));
      const __m128d q = _mm_or_pd(_mm_and_pd(take_right, qr), _mm_andnot_pd(take_right, ql));
      return _mm_cvtpd_ps(_mm_sqrt_pd(q));
    };
    const float* fl = reinterpret_cast<const float*>(xl);
    const float* fr = reinterpret_cast<const float*>(xr);
    for (; k + 4 <= half + 1; k += 4) {
      const __m128 m_lo =
          larger_root(squares(_mm_loadu_ps(fl + 2 * k)), squares(_mm_loadu_ps(fr + 2 * k)));
      const __m128 m_hi =
          larger_root(squares(_mm_loadu_ps(fl + 2 * k + 4)), squares(_mm_loadu_ps(fr + 2 * k + 4)));
      const __m128 m = _mm_movelh_ps(m_lo, m_hi);
      const __m128 t = _mm_mul_ps(_mm_loadu_ps(floor + k), v_sens);
      // m <= 1e-9 or t <= 1e-9: 1 when m > t, else g.
      const __m128 quiet = _mm_or_ps(_mm_cmple_ps(m, v_tiny), _mm_cmple_ps(t, v_tiny));
      const __m128 quiet_target = select(_mm_cmpgt_ps(m, t), v_one, v_g);
      // m > t: g + (1 - g) r^2 / (r^2 + 1) with r = max_num(m / t - 1, 0).
      const __m128 a = _mm_sub_ps(_mm_div_ps(m, t), v_one);
      const __m128 r = select(_mm_or_ps(_mm_cmplt_ps(a, v_zero), _mm_cmpunord_ps(a, a)), v_zero, a);
      const __m128 r2 = _mm_mul_ps(r, r);
      const __m128 above = _mm_add_ps(
          v_g, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(v_one, v_g), r2), _mm_add_ps(r2, v_one)));
      const __m128 loud_target = select(_mm_cmple_ps(m, t), v_g, above);
      const __m128 target = select(quiet, quiet_target, loud_target);
      const __m128 old = _mm_loadu_ps(smooth_t + k);
      const __m128 c = select(_mm_cmpgt_ps(target, old), v_rise, v_fall);
      const __m128 next = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v_one, c), target), _mm_mul_ps(c, old));
      _mm_storeu_ps(smooth_t + k, next);
      _mm_storeu_ps(working + k, next);
    }
  }
#endif
  for (; k <= half; ++k) {
    // The larger magnitude of the two channels (a NaN one yields the other).
    // The square root and the rounding to float are monotonic, so taking the
    // larger square first gives the same value with one root instead of two.
    const double ql = squared_magnitude(xl[k]);
    const double qr = squared_magnitude(xr[k]);
    const float m = static_cast<float>(std::sqrt((ql < qr || ql != ql) ? qr : ql));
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
    // Edges, where the window is cut, one bin at a time.
    auto mean_at = [&](std::size_t k) {
      const std::size_t lo = k >= u ? k - u : 0;
      const std::size_t hi = std::min(k + u, half);
      float sum = 0.0f;
      for (std::size_t i = lo; i <= hi; ++i) {
        sum += working[i];
      }
      return sum / static_cast<float>(hi - lo + 1);
    };
    const std::size_t inner_end = half >= u ? half - u : 0;  // last bin with a full window
    if (half < 2 * u) {
      for (std::size_t k = 0; k <= half; ++k) {
        smooth_f[k] = mean_at(k);
      }
    } else {
      for (std::size_t k = 0; k < u; ++k) {
        smooth_f[k] = mean_at(k);
      }
      // Full windows: the same sums in the same order (0 + w[k-u] + ... +
      // w[k+u]), built one window position at a time across all bins so that
      // the loops run over whole vectors.
      const float count = static_cast<float>(2 * u + 1);
      for (std::size_t k = u; k <= inner_end; ++k) {
        smooth_f[k] = 0.0f;
      }
      for (std::size_t d = 0; d <= 2 * u; ++d) {
        const float* from = working + d - u;
        for (std::size_t k = u; k <= inner_end; ++k) {
          smooth_f[k] += from[k];
        }
      }
      for (std::size_t k = u; k <= inner_end; ++k) {
        smooth_f[k] /= count;
      }
      for (std::size_t k = inner_end + 1; k <= half; ++k) {
        smooth_f[k] = mean_at(k);
      }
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
  const std::size_t hop = nr.hop;
  float* l = left.data();
  float* r = right.data();
  // Runs up to the next analysis frame: the inputs go into the rings first,
  // then the finished hop (or silence before the first) replaces them.
  std::size_t i = 0;
  while (i < n) {
    const std::size_t take = std::min<std::size_t>(n - i, hop - nr.fill);
    std::copy_n(l + i, take, nr.ring_left.begin() + static_cast<std::ptrdiff_t>(base + nr.fill));
    std::copy_n(r + i, take, nr.ring_right.begin() + static_cast<std::ptrdiff_t>(base + nr.fill));
    const std::size_t out = std::min<std::size_t>(take, nr.available);
    std::copy_n(nr.hop_left.begin() + static_cast<std::ptrdiff_t>(nr.read_index), out, l + i);
    std::copy_n(nr.hop_right.begin() + static_cast<std::ptrdiff_t>(nr.read_index), out, r + i);
    std::fill(l + i + out, l + i + take, 0.0f);
    std::fill(r + i + out, r + i + take, 0.0f);
    nr.read_index += out;
    nr.available -= out;
    nr.fill += take;
    i += take;
    if (nr.fill == hop) {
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
