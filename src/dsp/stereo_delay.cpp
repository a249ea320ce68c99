#include "dsp/stereo_delay.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/biquad.hpp"
#include "dsp/line_room.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

inline float delay_target_samples(const DelayConfig& c, float rate) noexcept {
  return fclamp(c.delay_ms, 10.0f, 2000.0f) * 0.001f * rate;
}

}  // namespace

std::uint64_t delay_line_length(float rate) noexcept {
  return std::max<std::uint64_t>(saturate_cast<std::uint64_t>(std::ceil(2.1f * rate)), 1024);
}

void delay_reserve(StereoDelay& d, float rate) {
  const std::uint64_t len = delay_line_length(floor_rate(rate));
  reserve_written(d.line_left, len);
  reserve_written(d.line_right, len);
}

StereoDelay stereo_delay_new(float rate) {
  StereoDelay d;
  d.rate = floor_rate(rate);
  d.smoothed_delay = 0.32f * d.rate;
  DelayConfig start;  // the record's defaults are the starting settings
  delay_set_params(d, rate, start);
  return d;
}

void delay_set_params(StereoDelay& d, float rate, const DelayConfig& config) {
  const float r = floor_rate(rate);
  d.rate = r;
  d.settings = config;
  // Compared with the rate the lines were built for rather than the last rate
  // seen: a rate change while the delay was off must still resize the lines.
  if (config.enabled && (!(std::fabs(d.line_rate - r) <= 0.5f) || d.line_left.empty())) {
    d.line_rate = r;
    const std::uint64_t len = delay_line_length(r);
    d.line_left.assign(len, 0.0f);
    d.line_right.assign(len, 0.0f);
    d.write_index = 0;
    d.smoothed_delay = delay_target_samples(config, r);
    d.tone_left = 0.0f;
    d.tone_right = 0.0f;
  }
  const float fc = fclamp(config.tone_hz, 400.0f, 0.45f * r);
  const float dt = 1.0f / r;
  const float rc = 1.0f / (kTwoPi * fc);
  d.tone_coef = fclamp(dt / (rc + dt), 0.01f, 1.0f);
}

void delay_process(StereoDelay& d, std::span<float> left, std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  if (!d.settings.enabled || d.line_left.empty() || n == 0) {
    return;
  }
  const std::uint64_t len = d.line_left.size();
  const float max_delay = static_cast<float>(len - 2);
  const float target = min_num(delay_target_samples(d.settings, d.rate), max_delay);
  const float fb = fclamp(d.settings.feedback, 0.0f, 0.92f);
  const float m = fclamp(d.settings.mix, 0.0f, 1.0f);
  const float dry = 1.0f - 0.5f * m;
  const bool ping_pong = d.settings.ping_pong;
  const float tone_coef = d.tone_coef;
  float* ll = d.line_left.data();
  float* lr = d.line_right.data();
  float smoothed = d.smoothed_delay;
  float tl = d.tone_left;
  float tr = d.tone_right;
  std::uint64_t w = d.write_index;
  for (std::size_t i = 0; i < n; ++i) {
    smoothed = smoothed + (target - smoothed) * 0.0025f;
    const float dd = fclamp(smoothed, 1.0f, max_delay);
    // Position in double: in float, w + L near 2e5 would keep only 1/64 of a
    // sample of the fraction the interpolation needs.
    // fmod(w + L - d, L): with w < L and 1 <= d <= L - 2 the sum lies in
    // [2, 2L), so one exact subtraction gives the same value without a call.
    double pos = static_cast<double>(w) + static_cast<double>(len) - dd;
    if (pos >= static_cast<double>(len)) {
      pos -= static_cast<double>(len);
    }
    const double fl = std::floor(pos);
    // pos lies in [0, L) here, so its whole part is already a line index.
    std::uint64_t i0 = static_cast<std::uint64_t>(fl);
    if (i0 >= len) {
      i0 -= len;
    }
    std::uint64_t i1 = i0 + 1 == len ? 0 : i0 + 1;
    const float frac = static_cast<float>(pos - fl);
    const float yl = ll[i0] + (ll[i1] - ll[i0]) * frac;
    const float yr = lr[i0] + (lr[i1] - lr[i0]) * frac;
    tl = flush_tiny(tl + (yl - tl) * tone_coef);
    tr = flush_tiny(tr + (yr - tr) * tone_coef);
    const float xl = left[i];
    const float xr = right[i];
    if (ping_pong) {
      // Mono input enters the left line only and the lines feed each other,
      // so echoes alternate left, right, left...
      ll[w] = (xl + xr) * 0.5f + fb * tr;
      lr[w] = fb * tl;
    } else {
      ll[w] = xl + fb * tl;
      lr[w] = xr + fb * tr;
    }
    left[i] = xl * dry + yl * m;
    right[i] = xr * dry + yr * m;
    w = w + 1 == len ? 0 : w + 1;
  }
  d.smoothed_delay = smoothed;
  d.tone_left = tl;
  d.tone_right = tr;
  d.write_index = w;
}

void delay_reset(StereoDelay& d) noexcept {
  std::fill(d.line_left.begin(), d.line_left.end(), 0.0f);
  std::fill(d.line_right.begin(), d.line_right.end(), 0.0f);
  d.write_index = 0;
  d.tone_left = 0.0f;
  d.tone_right = 0.0f;
  d.smoothed_delay = delay_target_samples(d.settings, d.rate);
}

}  // namespace vorlane::dsp
