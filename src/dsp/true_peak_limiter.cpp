#include "dsp/true_peak_limiter.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {

std::uint64_t limiter_lookahead(float rate) noexcept {
  return std::clamp<std::uint64_t>(saturate_round<std::uint64_t>(rate * 0.0015f), 16, 256);
}

void limiter_prepare(TruePeakLimiter& lim) {
  const std::uint64_t la = limiter_lookahead(lim.rate);
  if (lim.line_left.size() == la + 5 && lim.lookahead == la) {
    return;
  }
  lim.lookahead = la;
  lim.line_left.assign(la + 5, 0.0f);
  lim.line_right.assign(la + 5, 0.0f);
  lim.window.assign(la, 0.0f);
  lim.write_index = 0;
  lim.window_index = 0;
}

namespace {

// Largest window value, starting from 0. The detector never yields NaN unless
// both channels are NaN, and NaN never wins a > comparison.
float window_max(const float* win, std::uint64_t len) noexcept {
  float m = 0.0f;
  std::uint64_t k = 0;
#if defined(__SSE2__)
  // maxps(x, m) is x > m ? x : m lane by lane (NaN keeps m), and the largest
  // value does not depend on the order the lanes meet it.
  __m128 lanes = _mm_setzero_ps();
  for (; k + 4 <= len; k += 4) {
    lanes = _mm_max_ps(_mm_loadu_ps(win + k), lanes);
  }
  alignas(16) float part[4];
  _mm_store_ps(part, lanes);
  for (const float v : part) {
    m = v > m ? v : m;
  }
#endif
  for (; k < len; ++k) {
    m = win[k] > m ? win[k] : m;
  }
  return m;
}

}  // namespace

void limiter_process(TruePeakLimiter& lim, std::span<float> left, std::span<float> right) noexcept {
  const TruePeakLimiterConfig& s = lim.settings;
  if (!s.enabled) {
    lim.gain_reduction_db = 0.0f;
    return;
  }
  if (lim.line_left.empty()) {
    // Only reached when the owner never prepared the limiter; the one
    // allocation is then unavoidable.
    limiter_prepare(lim);
  }
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) {
    return;
  }
  const float drive = std::pow(10.0f, fclamp(s.input_drive_db, 0.0f, 24.0f) * 0.05f);
  // 0.05 dB of safety margin below the requested ceiling.
  const float ceiling_db = fclamp(s.ceiling_dbtp, -6.0f, -0.1f) - 0.05f;
  const float ceiling = std::pow(10.0f, ceiling_db * 0.05f);
  const std::uint64_t L = std::max<std::uint64_t>(lim.lookahead, 1);
  const std::uint64_t D = lim.line_left.size();
  const float rate = lim.rate;
  const float rel = fclamp(s.release_ms, 10.0f, 500.0f) * 0.001f;
  const float attack = std::exp(-4.5f / static_cast<float>(L));
  const float manual_release = std::exp(-1.0f / (rel * rate));
  const float slow = std::exp(-1.0f / (rate * max_num(2.2f * rel, 0.08f)));
  const float fast = std::exp(-1.0f / (rate * max_num(0.35f * rel, 0.012f)));
  const float average = std::exp(-1.0f / (rate * 0.12f));
  const bool auto_release = s.auto_release;

  float* ll = lim.line_left.data();
  float* lr = lim.line_right.data();
  float* win = lim.window.data();
  const std::uint64_t win_len = std::min<std::uint64_t>(L, lim.window.size());
  std::uint64_t wi = lim.write_index;
  std::uint64_t pi = lim.window_index;
  float gain = lim.gain;
  float avg = lim.average_gain;
  float min_gain = 1.0f;
  float max_out = 0.0f;
  float m = window_max(win, win_len);
  // In runs: the input's true peaks first, then the gain frame by frame, then
  // the output's true peaks. Each detector sees the same samples in the same
  // order as in one frame-by-frame loop, so the numbers are the same; the
  // detectors' arithmetic just no longer waits on the gain.
  constexpr std::size_t kRun = kTruePeakBlock;
  float in_l[kRun];
  float in_r[kRun];
  float peaks[kRun];
  for (std::size_t start = 0; start < n; start += kRun) {
    const std::size_t run = std::min(kRun, n - start);
    float* xl = left.data() + start;
    float* xr = right.data() + start;
    for (std::size_t i = 0; i < run; ++i) {
      in_l[i] = xl[i] * drive;
      in_r[i] = xr[i] * drive;
    }
    true_peak_detect_block(lim.input_detector, in_l, in_r, peaks, run);
    for (std::size_t i = 0; i < run; ++i) {
      const float a = in_l[i];
      const float b = in_r[i];
      const float dl = ll[wi];
      const float dr = lr[wi];
      ll[wi] = a;
      lr[wi] = b;
      wi = wi + 1 == D ? 0 : wi + 1;

      // The entry overwritten here is the peak of the stretch just before the
      // outgoing frame; the oldest entry left is the stretch just after it.
      const float evicted = win[pi];
      const float peak = peaks[i];
      win[pi] = peak;
      pi = pi + 1 == L ? 0 : pi + 1;
      const float around = max_num(evicted, win[pi]);
      // Running maximum of the window: rescanned only when the value that held
      // the maximum leaves (the same result as a full scan every frame).
      if (peak >= m) {
        m = peak;
      } else if (evicted >= m) {
        m = window_max(win, win_len);
      }
      const float target = m > ceiling ? ceiling / m : 1.0f;

      if (gain > target) {
        gain = target + (gain - target) * attack;
        const float q = max_num(std::fabs(dl), std::fabs(dr));
        if (q > 1e-9f && q * gain > ceiling) {
          gain = ceiling / q;  // the outgoing sample never exceeds the ceiling
        }
      } else if (auto_release) {
        // Light limiting (average near 1) recovers fast, sustained limiting slowly.
        const float k = fclamp((1.0f - avg) * 2.5f, 0.0f, 1.0f);
        gain =
            k * (target + (gain - target) * slow) + (1.0f - k) * (target + (gain - target) * fast);
      } else {
        gain = target + (gain - target) * manual_release;
      }
      // The attack leaves about 1 % of its distance to go when a peak leaves the
      // line, and the clamp above guards only the sample itself: limit the gain
      // also by the true peaks on both sides of the outgoing frame, so that the
      // interpolated output stays below the ceiling too. Inactive whenever the
      // attack has done its work.
      if (around > 1e-9f && around * gain > ceiling) {
        gain = ceiling / around;
      }
      avg = (avg - gain) * average + gain;

      const float g = std::clamp(gain, 1e-4f, 1.0f);
      xl[i] = std::clamp(dl * g, -ceiling, ceiling);
      xr[i] = std::clamp(dr * g, -ceiling, ceiling);
      min_gain = min_num(min_gain, g);
    }
    true_peak_detect_block(lim.output_detector, xl, xr, peaks, run);
    for (std::size_t i = 0; i < run; ++i) {
      max_out = max_num(max_out, peaks[i]);
    }
  }
  lim.write_index = wi;
  lim.window_index = pi;
  lim.gain = gain;
  lim.average_gain = avg;
  lim.gain_reduction_db = min_gain <= 1e-6f ? -120.0f : min_num(20.0f * std::log10(min_gain), 0.0f);
  lim.output_true_peak_db = max_out <= 1e-6f ? -120.0f : 20.0f * std::log10(max_out);
}

void limiter_reset(TruePeakLimiter& lim) noexcept {
  std::fill(lim.line_left.begin(), lim.line_left.end(), 0.0f);
  std::fill(lim.line_right.begin(), lim.line_right.end(), 0.0f);
  std::fill(lim.window.begin(), lim.window.end(), 0.0f);
  true_peak_reset(lim.input_detector);
  true_peak_reset(lim.output_detector);
  lim.write_index = 0;
  lim.window_index = 0;
  lim.gain = 1.0f;
  lim.average_gain = 1.0f;
  lim.gain_reduction_db = 0.0f;
  lim.output_true_peak_db = -120.0f;
}

}  // namespace vorlane::dsp
