#include "dsp/sinc_converter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

// Squared four-term Blackman-Harris window over u in [0, 1].
double blackman_harris2(double u) {
  constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
  constexpr double tau = kTwoPiDouble;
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
                                                   const SincParams& params, SincIsa isa) {
  if (channels == 0 || chunk_frames == 0 || input_rate == 0 || output_rate == 0 ||
      params.sinc_len == 0 || params.sinc_len % 16 != 0 || params.oversampling == 0 ||
      !(params.cutoff > 0.0f && params.cutoff <= 1.0f) || !sinc_isa_supported(isa)) {
    return std::nullopt;
  }
  SincConverter c;
  c.isa_ = isa;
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
      sinc_interpolate_kernel(c.table_.data(), c.taps_, c.oversampling_, c.q_, ph,
                              c.phase_kernels_.data() + ph * c.taps_);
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

  // Output at position idx + frac needs input frames idx - L/2 + 1 .. idx + L/2,
  // so this step makes every output whose idx + L/2 lies before the end of
  // the history: with r = end - L/2 - idx, those whose frac + n * P < r * Q.
  const auto half = static_cast<std::int64_t>(taps_ / 2);
  const std::int64_t end = base_ + static_cast<std::int64_t>(len_);
  const std::int64_t room = end - half - idx_;
  std::size_t produced = 0;
  if (room > 0) {
    const std::uint64_t limit = static_cast<std::uint64_t>(room) * q_ - frac_;
    produced = static_cast<std::size_t>(std::min<std::uint64_t>((limit + p_ - 1) / p_, out_max_));
  }
  if (produced > 0) {
    SincRun run;
    run.history = history_.data();
    run.stride = cap_;
    run.channels = ch;
    run.taps = taps_;
    run.first = static_cast<std::size_t>(idx_ - half + 1 - base_);
    run.frac = frac_;
    run.p = p_;
    run.q = q_;
    run.frames = produced;
    run.phase_kernels = phase_kernels_.empty() ? nullptr : phase_kernels_.data();
    run.table = table_.data();
    run.oversampling = oversampling_;
    run.scratch = kernel_scratch_.data();
    run.out = out;
    sinc_convert(isa_, run);
    const std::uint64_t moved = frac_ + static_cast<std::uint64_t>(produced) * p_;
    idx_ += static_cast<std::int64_t>(moved / q_);
    frac_ = moved % q_;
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
