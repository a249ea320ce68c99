/*
 * Offline stereo length changes by a speed ratio, either keeping pitch or changing it with length.
 * time_stretch overlap-adds Hann grains at a fixed output hop of half a grain; for each grain,
 * GrainSearch picks an input start near the ideal position whose mid-signal half-grain best
 * matches where the previous grain would continue. The sum is then divided by the accumulated
 * window weight. Inputs too short for a grain fall back to linear interpolation.
 * varispeed_resample interleaves the channels, runs them through the resampler with the input rate
 * scaled by the ratio, then splits the result back into channels.
 */
#include "dsp/time_pitch.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/hann_window.hpp"
#include "dsp/numeric.hpp"
#include "dsp/resampler.hpp"

namespace vorlane::dsp {
namespace {

// Compiler vector extension: four float lanes, with arithmetic applied lane by lane.
typedef float V4 __attribute__((vector_size(16)));

// memcpy loads from any address; score8 reads at odd offsets with no 16-byte alignment.
inline V4 load4(const float* p) noexcept {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Widens and clamps a ratio.
double clamp_ratio(float ratio) noexcept {
  if (std::isnan(ratio)) {
    return 1.0;  // an unusable ratio leaves the audio as it is
  }
  return std::clamp(static_cast<double>(ratio), 0.25, 4.0);
}

StereoChannels copy_common(std::span<const float> left, std::span<const float> right,
                           std::size_t n) {
  return {std::vector<float>(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n)),
          std::vector<float>(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(n))};
}

// Similarity search of one grain. The guide signal is kept split by parity,
// because the score reads every second frame: candidates of one parity then
// sit side by side, and eight of them are scored at once with each lane
// summing in the same order as a scalar loop would.
class GrainSearch {
 public:
  // Frame j of the mid signal goes to parity_[j & 1][j >> 1]; for example, j = 5 lands in
  // parity_[1][2].
  GrainSearch(std::span<const float> left, std::span<const float> right, std::size_t n,
              std::size_t half_grain)
      : h_(half_grain) {
    for (auto& p : parity_) {
      p.resize(n / 2 + 1, 0.0f);
    }
    for (std::size_t j = 0; j < n; ++j) {
      parity_[j & 1][j >> 1] = (left[j] + right[j]) * 0.5f;
    }
  }

  float mid(std::size_t j) const noexcept { return parity_[j & 1][j >> 1]; }

  // Correlation over every second frame, divided only by the candidate's energy; the target's
  // energy is the same for all candidates, so the ranking is unchanged. The 1e-10 keeps silence
  // from dividing by zero.
  float score(std::size_t t, std::size_t m) const noexcept {
    float num = 0.0f;
    float energy = 0.0f;
    for (std::size_t k = 0; k < h_; k += 2) {
      const float x = mid(m + k);
      num += mid(t + k) * x;
      energy += x * x;
    }
    return num / std::sqrt(1e-10f + energy);
  }

  // Scores candidates m, m+2, ..., m+14 into out[0..7].
  void score8(std::size_t t, std::size_t m, float* out) const noexcept {
    // Candidates m, m+2, ... share a parity, so they are adjacent in one parity array: lane l of
    // x0 and x1 follows candidate m + 2l at a[i + l].
    const float* a = parity_[m & 1].data() + (m >> 1);
    V4 n0{}, n1{};
    V4 d0{}, d1{};
    for (std::size_t k = 0, i = 0; k < h_; k += 2, ++i) {
      const float tv = mid(t + k);
      const V4 x0 = load4(a + i);
      const V4 x1 = load4(a + i + 4);
      n0 += tv * x0;
      n1 += tv * x1;
      d0 += x0 * x0;
      d1 += x1 * x1;
    }
    for (int l = 0; l < 4; ++l) {
      out[l] = n0[l] / std::sqrt(1e-10f + d0[l]);
      out[l + 4] = n1[l] / std::sqrt(1e-10f + d1[l]);
    }
  }

  // The start in [s, e] whose first half-grain best matches the one at t.
  std::size_t choose(std::size_t t, std::size_t c, std::size_t s, std::size_t e) const noexcept {
    // Coarse pass over every second start from s, then a fine pass over every start within 2 of
    // the winner. A strict > keeps the earliest of equal scores, and c stays the choice if no
    // score beats -inf. Example: s = 100, e = 130 gives blocks at 100 and 116, with no scalar
    // tail.
    float best = -std::numeric_limits<float>::infinity();
    std::size_t choice = c;
    auto consider = [&](std::size_t m, float sc) {
      if (sc > best) {
        best = sc;
        choice = m;
      }
    };
    std::size_t m = s;
    float block[8];
    while (m + 14 <= e) {
      score8(t, m, block);
      for (std::size_t l = 0; l < 8; ++l) {
        consider(m + 2 * l, block[l]);
      }
      m += 16;
    }
    for (; m <= e; m += 2) {
      consider(m, score(t, m));
    }
    // Guarded so the unsigned subtraction cannot wrap below 0.
    const std::size_t lo = std::max(s, choice >= 2 ? choice - 2 : 0);
    const std::size_t hi = std::min(choice + 2, e);
    for (std::size_t f = lo; f <= hi; ++f) {
      consider(f, score(t, f));
    }
    return choice;
  }

 private:
  std::size_t h_;
  std::vector<float> parity_[2];
};

StereoChannels linear_interpolate(std::span<const float> left, std::span<const float> right,
                                  std::size_t n, std::size_t out_len, double ratio) {
  StereoChannels out{std::vector<float>(out_len), std::vector<float>(out_len)};
  const double last = static_cast<double>(n - 1);
  for (std::size_t k = 0; k < out_len; ++k) {
    // Output frame k reads input position k * ratio; with ratio 2, k = 3 reads frame 6. The
    // position is clamped to the last frame.
    const double p = std::min(static_cast<double>(k) * ratio, last);
    const auto i = static_cast<std::size_t>(p);
    const std::size_t j = std::min(i + 1, n - 1);
    const auto f = static_cast<float>(p - static_cast<double>(i));
    out.first[k] = left[i] + (left[j] - left[i]) * f;
    out.second[k] = right[i] + (right[j] - right[i]) * f;
  }
  return out;
}

}  // namespace

StereoChannels time_stretch(std::span<const float> left, std::span<const float> right,
                            std::uint32_t sample_rate, float ratio_in) {
  const std::size_t n = std::min(left.size(), right.size());
  const double ratio = clamp_ratio(ratio_in);
  if (n == 0 || std::fabs(ratio - 1.0) < 1e-4) {
    return copy_common(left, right, n);  // nothing to change
  }
  const std::uint64_t rate = floor_rate(sample_rate);
  const std::size_t out_len =
      std::max<std::size_t>(1, saturate_round<std::size_t>(static_cast<double>(n) / ratio));

  // 40 ms capped at 4096 frames, then made even so the hop is exactly half. At 44100 Hz: grain
  // 1764, hop 882, radius min(882, 529) = 529.
  std::size_t grain = static_cast<std::size_t>(std::min<std::uint64_t>(rate / 25, 4096));
  grain += grain & 1;
  const std::size_t hop = grain / 2;
  const std::size_t radius = std::min<std::size_t>(hop, rate * 12 / 1000);

  // Too short for one grain plus a margin.
  if (n < grain + 64) {
    return linear_interpolate(left, right, n, out_len, ratio);
  }

  const std::vector<float> window = periodic_hann(grain);
  const GrainSearch search(left, right, n, hop);

  // Padded by one grain, so a grain placed at x < out_len stays inside the buffer.
  std::vector<float> out_l(out_len + grain, 0.0f);
  std::vector<float> out_r(out_len + grain, 0.0f);
  std::vector<float> wsum(out_len + grain, 0.0f);
  auto add_grain = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = 0; k < grain; ++k) {
      out_l[to + k] += left[from + k] * window[k];
      out_r[to + k] += right[from + k] * window[k];
      wsum[to + k] += window[k];
    }
  };
  add_grain(0, 0);

  // Starts are clamped so that from + grain never exceeds n.
  const std::size_t last = n - grain;  // last usable grain start
  std::size_t prev = 0;
  for (std::size_t x = hop; x < out_len; x += hop) {
    // Target: the input that would naturally follow the previous grain.
    const std::size_t t = std::min(prev + hop, last);
    // Ideal input position for output position x.
    const std::size_t c =
        std::min(saturate_round<std::size_t>(static_cast<double>(x) * ratio), last);
    const std::size_t s = c > radius ? c - radius : 0;
    const std::size_t e = std::min(c + radius, last);
    prev = search.choose(t, c, s, e);
    add_grain(prev, x);
  }

  for (std::size_t i = 0; i < out_len; ++i) {
    // Samples that received almost no window weight are left undivided.
    if (wsum[i] > 1e-4f) {
      out_l[i] /= wsum[i];
      out_r[i] /= wsum[i];
    }
  }
  out_l.resize(out_len);
  out_r.resize(out_len);
  return {std::move(out_l), std::move(out_r)};
}

StereoChannels varispeed_resample(std::span<const float> left, std::span<const float> right,
                                  std::uint32_t sample_rate, float ratio_in) {
  const std::size_t n = std::min(left.size(), right.size());
  const double ratio = clamp_ratio(ratio_in);
  if (n == 0 || std::fabs(ratio - 1.0) < 1e-4) {
    return copy_common(left, right, n);  // nothing to change
  }
  const std::uint32_t rate = floor_rate(sample_rate);
  // Converting from rate * ratio down to rate yields about n / ratio frames. At 48000 Hz with
  // ratio 2, the input is declared as 96000 Hz, so half the frames come out and the pitch rises an
  // octave.
  const double scaled = std::clamp(std::round(static_cast<double>(rate) * ratio),
                                   static_cast<double>(kMinSampleRate), 768000.0);
  const auto input_rate = static_cast<std::uint32_t>(scaled);

  Resampler resampler = resampler_new(2, input_rate, rate, 1024, ResamplerMode::Quality);
  std::vector<float> interleaved(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    interleaved[2 * i] = left[i];
    interleaved[2 * i + 1] = right[i];
  }
  std::vector<float> result;
  // Expected output size plus slack.
  result.reserve(2 * static_cast<std::size_t>(std::floor(static_cast<double>(n) / ratio)) + 128);
  std::vector<float> out;
  // Chunks of 2048 interleaved values, which is 1024 frames.
  for (std::size_t pos = 0; pos < interleaved.size(); pos += 2048) {
    const std::size_t len = std::min<std::size_t>(2048, interleaved.size() - pos);
    resampler_process(resampler, std::span<const float>(interleaved.data() + pos, len), out);
    result.insert(result.end(), out.begin(), out.end());
  }
  // Flushing drains the output still held inside the resampler.
  resampler_flush(resampler, out);
  result.insert(result.end(), out.begin(), out.end());

  // Any odd trailing value is dropped by the integer division.
  const std::size_t frames = result.size() / 2;
  StereoChannels channels{std::vector<float>(frames), std::vector<float>(frames)};
  for (std::size_t i = 0; i < frames; ++i) {
    channels.first[i] = result[2 * i];
    channels.second[i] = result[2 * i + 1];
  }
  return channels;
}

}  // namespace vorlane::dsp
