#include "dsp/sinc_converter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace vorlane::dsp {
namespace {

// Four-lane float vectors: plain SSE2 on x86-64, NEON elsewhere. Each lane is
// its own accumulator, so sums are reproducible without reassociation.
typedef float V4 __attribute__((vector_size(16)));

inline V4 load4(const float* p) noexcept {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline float hsum(V4 a, V4 b, V4 c, V4 d) noexcept {
  const V4 s = (a + b) + (c + d);
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// n is a multiple of 16.
inline float dot(const float* k, const float* x, std::size_t n) noexcept {
  V4 s0{}, s1{}, s2{}, s3{};
  for (std::size_t i = 0; i < n; i += 16) {
    s0 += load4(k + i) * load4(x + i);
    s1 += load4(k + i + 4) * load4(x + i + 4);
    s2 += load4(k + i + 8) * load4(x + i + 8);
    s3 += load4(k + i + 12) * load4(x + i + 12);
  }
  return hsum(s0, s1, s2, s3);
}

// Two channels share each kernel load.
inline void dot2(const float* k, const float* x0, const float* x1, std::size_t n, float& y0,
                 float& y1) noexcept {
  V4 a0{}, a1{}, a2{}, a3{}, b0{}, b1{}, b2{}, b3{};
  for (std::size_t i = 0; i < n; i += 16) {
    const V4 k0 = load4(k + i), k1 = load4(k + i + 4), k2 = load4(k + i + 8),
             k3 = load4(k + i + 12);
    a0 += k0 * load4(x0 + i);
    a1 += k1 * load4(x0 + i + 4);
    a2 += k2 * load4(x0 + i + 8);
    a3 += k3 * load4(x0 + i + 12);
    b0 += k0 * load4(x1 + i);
    b1 += k1 * load4(x1 + i + 4);
    b2 += k2 * load4(x1 + i + 8);
    b3 += k3 * load4(x1 + i + 12);
  }
  y0 = hsum(a0, a1, a2, a3);
  y1 = hsum(b0, b1, b2, b3);
}

// Squared four-term Blackman-Harris window over u in [0, 1].
double blackman_harris2(double u) {
  constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
  constexpr double tau = 2.0 * std::numbers::pi;
  const double w =
      a0 - a1 * std::cos(tau * u) + a2 * std::cos(2.0 * tau * u) - a3 * std::cos(3.0 * tau * u);
  return w * w;
}

// Precomputed kernels are kept when they fit in this many floats (1 MiB).
constexpr std::size_t kMaxPhaseKernelFloats = 256 * 1024;

}  // namespace

std::optional<SincConverter> SincConverter::create(std::size_t channels, std::uint32_t input_rate,
                                                   std::uint32_t output_rate,
                                                   std::size_t chunk_frames,
                                                   const SincParams& params) {
  if (channels == 0 || chunk_frames == 0 || input_rate == 0 || output_rate == 0 ||
      params.sinc_len == 0 || params.sinc_len % 16 != 0 || params.oversampling == 0 ||
      !(params.cutoff > 0.0f && params.cutoff <= 1.0f)) {
    return std::nullopt;
  }
  SincConverter c;
  c.channels_ = channels;
  c.chunk_ = chunk_frames;
  c.taps_ = params.sinc_len;
  c.oversampling_ = params.oversampling;
  const std::uint64_t g = std::gcd(std::uint64_t{input_rate}, std::uint64_t{output_rate});
  c.p_ = input_rate / g;
  c.q_ = output_rate / g;

  const double ratio = static_cast<double>(output_rate) / static_cast<double>(input_rate);
  c.delay_ = static_cast<std::uint64_t>(std::floor(static_cast<double>(c.taps_) * ratio * 0.5));

  // Output frames of one step: positions spanning at most chunk + 1 input
  // frames, each 1/ratio apart, plus rounding at both ends.
  c.out_max_ = static_cast<std::size_t>(((chunk_frames + 1) * c.q_ + c.p_ - 1) / c.p_) + 2;

  // The sinc's cutoff relative to the input Nyquist frequency.
  const double fc = static_cast<double>(params.cutoff) * std::min(1.0, ratio);
  c.build_table(fc);

  if (c.q_ * c.taps_ <= kMaxPhaseKernelFloats) {
    c.phase_kernels_.resize(c.q_ * c.taps_);
    for (std::uint64_t ph = 0; ph < c.q_; ++ph) {
      c.interpolate_kernel(ph, c.phase_kernels_.data() + ph * c.taps_);
    }
  }
  c.kernel_scratch_.resize(c.taps_);

  // Start position: input time -delay / ratio = -delay * P / Q.
  const auto half = static_cast<std::int64_t>(c.taps_ / 2);
  const std::uint64_t a = c.delay_ * c.p_;
  const std::uint64_t whole = (a + c.q_ - 1) / c.q_;
  c.start_idx_ = -static_cast<std::int64_t>(whole);
  c.start_frac_ = whole * c.q_ - a;
  c.start_base_ = c.start_idx_ - half + 1;
  c.start_len_ = c.start_base_ < 0 ? static_cast<std::size_t>(-c.start_base_) : 0;
  c.cap_ = std::max(c.start_len_, c.taps_) + chunk_frames;
  c.history_.assign(channels * c.cap_, 0.0f);
  c.reset();
  return c;
}

void SincConverter::build_table(double fc) {
  const std::size_t rows = oversampling_ + 3;
  const double half = static_cast<double>(taps_) / 2.0;
  const double over = static_cast<double>(oversampling_);
  std::vector<double> h(rows * taps_, 0.0);
  double total = 0.0;
  for (std::size_t row = 0; row < rows; ++row) {
    const double s = static_cast<double>(row) - 1.0;  // sub-phase -1 .. O+1
    for (std::size_t k = 0; k < taps_; ++k) {
      const double t = (half - 1.0 - static_cast<double>(k)) + s / over;
      double v = 0.0;
      if (std::fabs(t) < half) {
        const double x = fc * t;
        const double sinc =
            x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        v = fc * sinc * blackman_harris2((t + half) / static_cast<double>(taps_));
      }
      h[row * taps_ + k] = v;
      if (row >= 1 && row <= oversampling_) {
        total += v;
      }
    }
  }
  // Unit gain at DC, averaged over the sub-phases.
  const double scale = total != 0.0 ? over / total : 1.0;
  table_.resize(rows * taps_);
  for (std::size_t i = 0; i < h.size(); ++i) {
    table_[i] = static_cast<float>(h[i] * scale);
  }
}

void SincConverter::interpolate_kernel(std::uint64_t frac, float* dst) const noexcept {
  // frac / Q of an input frame = (q + r) / oversampling.
  const std::uint64_t scaled = frac * oversampling_;
  const std::size_t qi = static_cast<std::size_t>(scaled / q_);
  const double r = static_cast<double>(scaled % q_) / static_cast<double>(q_);
  // Cubic Lagrange weights through sub-phases q-1, q, q+1, q+2.
  const auto wm1 = static_cast<float>(-r * (r - 1.0) * (r - 2.0) / 6.0);
  const auto w0 = static_cast<float>((r + 1.0) * (r - 1.0) * (r - 2.0) / 2.0);
  const auto w1 = static_cast<float>(-(r + 1.0) * r * (r - 2.0) / 2.0);
  const auto w2 = static_cast<float>((r + 1.0) * r * (r - 1.0) / 6.0);
  // Row of sub-phase s is s + 1.
  const float* rm1 = table_.data() + qi * taps_;
  const float* r0 = rm1 + taps_;
  const float* r1 = r0 + taps_;
  const float* r2 = r1 + taps_;
  for (std::size_t k = 0; k < taps_; ++k) {
    dst[k] = (wm1 * rm1[k] + w0 * r0[k]) + (w1 * r1[k] + w2 * r2[k]);
  }
}

void SincConverter::reset() noexcept {
  std::fill(history_.begin(), history_.end(), 0.0f);
  base_ = start_base_;
  len_ = start_len_;
  idx_ = start_idx_;
  frac_ = start_frac_;
}

std::optional<std::size_t> SincConverter::process_chunk(std::span<const float> in,
                                                        std::span<float> out) noexcept {
  if (in.size() != chunk_ * channels_ || out.size() < out_max_ * channels_) {
    return std::nullopt;
  }
  return step(in.data(), chunk_, out.data());
}

std::optional<std::size_t> SincConverter::process_partial(std::span<const float> in,
                                                          std::span<float> out) noexcept {
  if (in.size() % channels_ != 0 || in.size() > chunk_ * channels_ ||
      out.size() < out_max_ * channels_) {
    return std::nullopt;
  }
  return step(in.data(), in.size() / channels_, out.data());
}

std::optional<std::size_t> SincConverter::step(const float* in, std::size_t frames,
                                               float* out) noexcept {
  const std::size_t ch = channels_;
  if (len_ + chunk_ > cap_) {
    return std::nullopt;  // cannot happen: every step drops history to below L frames
  }
  // Append the chunk to the planar history, silence after the given frames.
  for (std::size_t c = 0; c < ch; ++c) {
    float* dst = history_.data() + c * cap_ + len_;
    for (std::size_t f = 0; f < frames; ++f) {
      dst[f] = in[f * ch + c];
    }
    std::fill(dst + frames, dst + chunk_, 0.0f);
  }
  len_ += chunk_;

  const auto half = static_cast<std::int64_t>(taps_ / 2);
  const std::int64_t end = base_ + static_cast<std::int64_t>(len_);
  std::size_t produced = 0;
  // Output at position idx + frac needs input frames idx - L/2 + 1 .. idx + L/2.
  while (idx_ + half < end && produced < out_max_) {
    const float* kernel;
    if (!phase_kernels_.empty()) {
      kernel = phase_kernels_.data() + frac_ * taps_;
    } else {
      interpolate_kernel(frac_, kernel_scratch_.data());
      kernel = kernel_scratch_.data();
    }
    const auto first = static_cast<std::size_t>(idx_ - half + 1 - base_);
    float* o = out + produced * ch;
    if (ch == 2) {
      dot2(kernel, history_.data() + first, history_.data() + cap_ + first, taps_, o[0], o[1]);
    } else {
      for (std::size_t c = 0; c < ch; ++c) {
        o[c] = dot(kernel, history_.data() + c * cap_ + first, taps_);
      }
    }
    ++produced;
    frac_ += p_;
    idx_ += static_cast<std::int64_t>(frac_ / q_);
    frac_ %= q_;
  }

  // Drop history the next output no longer needs.
  const std::int64_t need = idx_ - half + 1;
  const std::size_t drop =
      need <= base_ ? 0 : std::min(len_, static_cast<std::size_t>(need - base_));
  if (drop > 0) {
    for (std::size_t c = 0; c < ch; ++c) {
      float* h = history_.data() + c * cap_;
      std::memmove(h, h + drop, (len_ - drop) * sizeof(float));
    }
    base_ += static_cast<std::int64_t>(drop);
    len_ -= drop;
  }
  return produced;
}

}  // namespace vorlane::dsp
