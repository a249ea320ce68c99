#include "dsp/live_meters.hpp"

#include "dsp/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vorlane::dsp {

namespace {

constexpr float kFloorLufs = -70.0f;
constexpr float kCeilingLufs = 6.0f;
constexpr double kSilentPower = 1e-10;

// Loudness of a mean power: 10·log10(p) − 0.691, clamped to −70..+6; −70 for
// powers at or below 1e-10.
float lufs_of_power(double p) noexcept {
  if (!(p > kSilentPower)) {
    return kFloorLufs;
  }
  return static_cast<float>(
      std::clamp(10.0 * std::log10(p) - 0.691, double{kFloorLufs}, double{kCeilingLufs}));
}

float peak_dbtp(float linear) noexcept {
  return std::clamp(gain_to_db(linear), -70.0f, 12.0f);
}

float finite_or_zero(float x) noexcept {
  return std::isfinite(x) ? x : 0.0f;
}

float run_stage(const KStageCoefficients& k, float x, float& s1, float& s2) noexcept {
  const float y = k.b0 * x + s1;
  s1 = flush_tiny(k.b1 * x - k.a1 * y + s2);
  s2 = flush_tiny(k.b2 * x - k.a2 * y);
  return y;
}

float floored_rate(float rate) noexcept {
  return floor_rate(rate);
}

}  // namespace

float meter_latency_ms(std::uint64_t master_plugin_samples, std::uint64_t max_track_samples,
                       std::uint64_t limiter_samples, float rate) noexcept {
  // Added in double: sample counts far beyond any real latency still give a
  // finite, ordered reading instead of wrapping.
  const double samples = static_cast<double>(master_plugin_samples) +
                         static_cast<double>(max_track_samples) +
                         static_cast<double>(limiter_samples);
  return static_cast<float>(samples * 1000.0 / static_cast<double>(floored_rate(rate)));
}

std::array<KStageCoefficients, 2> design_meter_k_weighting(float rate) noexcept {
  const float p = floored_rate(rate);
  auto corner = [p](float f0) {
    const float w = kTwoPi * std::clamp(f0, 10.0f, 0.495f * p) / p;
    return std::pair{std::sin(w), std::cos(w)};
  };

  // Stage 1: a 4 dB high shelf at 1681.97 Hz.
  KStageCoefficients shelf{};
  {
    const auto [s, c] = corner(1681.97f);
    const float a = 1.25892544f;
    const float am1 = 0.258925438f;
    const float ap1 = 2.25892544f;
    const float sqrt_a2 = 2.24403691f;
    const float alpha = s / 1.41435f;
    const float b0 = a * (ap1 + am1 * c + sqrt_a2 * alpha);
    const float b1 = -2.0f * a * (am1 + ap1 * c);
    const float b2 = a * (ap1 + am1 * c - sqrt_a2 * alpha);
    const float a0 = ap1 - am1 * c + sqrt_a2 * alpha;
    const float a1 = 2.0f * (am1 - ap1 * c);
    const float a2 = ap1 - am1 * c - sqrt_a2 * alpha;
    shelf = {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
  }

  // Stage 2: a high pass at 38.135 Hz.
  KStageCoefficients high_pass{};
  {
    const auto [s, c] = corner(38.135f);
    const float alpha = s / 1.000654f;
    const float b0 = (1.0f + c) / 2.0f;
    const float b1 = -(1.0f + c);
    const float a0 = 1.0f + alpha;
    const float a1 = -2.0f * c;
    const float a2 = 1.0f - alpha;
    high_pass = {b0 / a0, b1 / a0, b0 / a0, a1 / a0, a2 / a0};
  }
  return {shelf, high_pass};
}

std::uint64_t meter_sub_block_length(float rate) noexcept {
  return std::max<std::uint64_t>(saturate_round<std::uint64_t>(0.1f * floored_rate(rate)), 64);
}

std::uint32_t pack_scope_point(float left, float right) noexcept {
  auto to16 = [](float x) {
    // NaN stays NaN through the clamp and becomes 0 in the saturating round.
    const float c = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::uint16_t>(saturate_round<std::int16_t>(c));
  };
  return (static_cast<std::uint32_t>(to16(left)) << 16) | static_cast<std::uint32_t>(to16(right));
}

LiveMeters::LiveMeters()
    : k_(design_meter_k_weighting(48000.0f)),
      sub_block_len_(meter_sub_block_length(48000.0f)),
      analyser_(spectrum_analyser_new()) {
  readings_.spectrum_bands = analyser_.band_db;
}

void LiveMeters::set_rate(float rate) noexcept {
  if (!std::isfinite(rate)) {
    return;
  }
  const float p = floored_rate(rate);
  spectrum_analyser_set_rate(analyser_, p);
  if (std::fabs(rate_ - p) > 1.0f) {
    rate_ = p;
    k_ = design_meter_k_weighting(p);
    sub_block_len_ = meter_sub_block_length(p);
    clear_loudness();
  }
}

void LiveMeters::clear_loudness() noexcept {
  k_state_ = {};
  sub_sum_ = 0.0;
  sub_count_ = 0;
  window_len_ = 0;
  hist_count_.fill(0);
  hist_power_.fill(0.0);
  readings_.short_term_lufs = kFloorLufs;
  readings_.integrated_lufs = kFloorLufs;
}

void LiveMeters::reset() noexcept {
  clear_loudness();
  true_peak_reset(true_peak_);
  held_peak_ = 0.0f;
  max_peak_ = 0.0f;
  publish_true_peak();
}

void LiveMeters::publish_true_peak() noexcept {
  readings_.true_peak_db = peak_dbtp(held_peak_);
  readings_.true_peak_max_db = peak_dbtp(max_peak_);
}

void LiveMeters::end_sub_block() noexcept {
  const double m = sub_sum_ / static_cast<double>(sub_count_);
  sub_sum_ = 0.0;
  sub_count_ = 0;

  // Short term: the last 30 sub-blocks (3 s), or all so far.
  if (window_len_ == kWindowMax) {
    std::copy(window_.begin() + 1, window_.begin() + kWindowMax, window_.begin());
    --window_len_;
  }
  window_[window_len_++] = m;
  double total = 0.0;
  for (std::size_t i = 0; i < window_len_; ++i) {
    total += window_[i];
  }
  readings_.short_term_lufs = lufs_of_power(total / static_cast<double>(window_len_));

  // Gating block: the newest 400 ms, one every 100 ms.
  if (window_len_ < 4) {
    return;
  }
  const double q = (window_[window_len_ - 1] + window_[window_len_ - 2] + window_[window_len_ - 3] +
                    window_[window_len_ - 4]) /
                   4.0;
  if (!(q > kSilentPower)) {
    return;
  }
  double l = std::max(10.0 * std::log10(q) - 0.691, -70.0);
  l = std::min(l, 6.0);
  if (l <= -70.0) {
    return;  // absolute gate
  }
  const auto bin = static_cast<std::size_t>(
      std::clamp(std::floor((l + 70.0) * 2.0), 0.0, static_cast<double>(kHistogramBins - 1)));
  hist_count_[bin] += 1;
  hist_power_[bin] += q;
  update_integrated();
}

void LiveMeters::update_integrated() noexcept {
  std::uint64_t total_count = 0;
  double total_power = 0.0;
  for (std::size_t i = 0; i < kHistogramBins; ++i) {
    total_count += hist_count_[i];
    total_power += hist_power_[i];
  }
  if (total_count == 0) {
    readings_.integrated_lufs = kFloorLufs;
    return;
  }
  const double mean = total_power / static_cast<double>(total_count);
  const double gate =
      mean <= kSilentPower ? -80.0 : static_cast<double>(lufs_of_power(mean)) - 10.0;
  std::uint64_t n = 0;
  double s = 0.0;
  for (std::size_t i = 0; i < kHistogramBins; ++i) {
    const double centre = (static_cast<double>(i) + 0.5) * 0.5 - 70.0;
    if (hist_count_[i] != 0 && centre >= gate) {
      n += hist_count_[i];
      s += hist_power_[i];
    }
  }
  if (n > 0) {
    readings_.integrated_lufs = lufs_of_power(s / static_cast<double>(n));
  }
}

void LiveMeters::feed_track_spectrum(std::span<const float> left,
                                     std::span<const float> right) noexcept {
  if (track_fed_ || std::min(left.size(), right.size()) == 0) {
    return;  // one feed per block
  }
  feed_spectrum_analyser(analyser_, left, right);
  track_fed_ = true;
}

void LiveMeters::process_block(const MeterBlock& block) noexcept {
  const std::size_t n = std::min(block.left.size(), block.right.size());
  if (n == 0) {
    return;
  }
  if (!track_fed_) {
    feed_spectrum_analyser(analyser_, block.left, block.right);
  }
  track_fed_ = false;
  readings_.spectrum_bands = analyser_.band_db;
  const double a = std::exp(-1.0 / (static_cast<double>(rate_) * 0.15));
  const double b = 1.0 - a;

  // The running state lives in locals for the sample loop: the input spans
  // could alias members as far as the compiler knows, which would force a
  // reload and store of every state word per sample.
  const std::array<KStageCoefficients, 2> k = k_;
  auto st = k_state_;
  double lr = lr_, ll = ll_, rr = rr_;
  TruePeakDetector detector = true_peak_;
  float block_peak = 0.0f;
  std::size_t i = 0;
  while (i < n) {
    // Run up to the end of the block or of the current sub-block.
    const std::uint64_t room = sub_block_len_ - sub_count_;
    const std::size_t end = room < n - i ? i + static_cast<std::size_t>(room) : n;
    double sum = sub_sum_;
    for (std::size_t j = i; j < end; ++j) {
      const float xl = finite_or_zero(block.left[j]);
      const float xr = finite_or_zero(block.right[j]);

      // Loudness: both K stages per channel, then the sub-block power.
      const float yl =
          run_stage(k[1], run_stage(k[0], xl, st[0][0].s1, st[0][0].s2), st[1][0].s1, st[1][0].s2);
      const float yr =
          run_stage(k[1], run_stage(k[0], xr, st[0][1].s1, st[0][1].s2), st[1][1].s1, st[1][1].s2);
      sum += static_cast<double>(yl) * yl + static_cast<double>(yr) * yr;

      block_peak = std::max(block_peak, true_peak_detect(detector, xl, xr));

      // Correlation: smoothed products with a 0.15 s time constant.
      const double dl = xl;
      const double dr = xr;
      lr = dl * dr * b + lr * a;
      ll = dl * dl * b + ll * a;
      rr = dr * dr * b + rr * a;
    }
    sub_sum_ = sum;
    sub_count_ += end - i;
    i = end;
    if (sub_count_ >= sub_block_len_) {
      end_sub_block();
    }
  }
  k_state_ = st;
  true_peak_ = detector;
  lr_ = lr;
  ll_ = ll;
  rr_ = rr;

  // True peak: the hold follows a new high at once and otherwise falls by
  // 0.88 per block, but never below this block's own peak (a steady tone
  // whose block peaks differ by a hair would otherwise flicker by 1.1 dB and
  // read below its true peak every other block). The maximum only rises
  // until the next reset.
  held_peak_ = std::max(block_peak, held_peak_ * 0.88f);
  max_peak_ = std::max(max_peak_, block_peak);
  publish_true_peak();

  const double d = std::sqrt(ll_ * rr_);
  if (d > 1e-10) {
    readings_.correlation = static_cast<float>(std::clamp(lr_ / d, -1.0, 1.0));
  } else {
    readings_.correlation *= 0.85f;
  }

  for (std::size_t k = 0; k < kScopePointCount; ++k) {
    const std::size_t i = k * n / kScopePointCount;
    readings_.scope_points[k] = pack_scope_point(block.left[i], block.right[i]);
  }

  readings_.track_gain_reduction_db = block.track_gain_reduction_db;
  readings_.master_gain_reduction_db = block.master_gain_reduction_db;
  readings_.limiter_gain_reduction_db = block.limiter_gain_reduction_db;
  readings_.latency_ms = block.latency_ms;
}

bool LiveMeters::decay_idle() noexcept {
  decay_spectrum_analyser(analyser_);
  readings_.spectrum_bands = analyser_.band_db;
  held_peak_ *= 0.84f;
  if (held_peak_ < 1e-5f) {
    held_peak_ = 0.0f;
  }
  lr_ *= 0.8;
  ll_ *= 0.8;
  rr_ *= 0.8;
  readings_.correlation *= 0.82f;
  if (std::fabs(readings_.correlation) < 0.01f) {
    readings_.correlation = 0.0f;
  }
  readings_.scope_points.fill(0);
  readings_.true_peak_db = peak_dbtp(held_peak_);
  readings_.master_gain_reduction_db = 0.0f;
  readings_.limiter_gain_reduction_db = 0.0f;
  return at_floor();
}

bool LiveMeters::at_floor() const noexcept {
  const auto& r = readings_;
  return std::all_of(r.spectrum_bands.begin(), r.spectrum_bands.end(),
                     [](float b) { return b <= -95.9f; }) &&
         r.true_peak_db <= -69.9f && std::fabs(r.correlation) <= 0.0001f &&
         std::all_of(r.scope_points.begin(), r.scope_points.end(),
                     [](std::uint32_t p) { return p == 0; });
}

}  // namespace vorlane::dsp
