/*
 * Keeps a ring of the mono mix. Each fed block windows the newest 2048 samples, oldest first, and
 * runs a complex FFT. Each band's level in dB is taken from the strongest bin it spans, and its
 * smoothed level moves toward that level, faster upward than downward. Band layouts are recomputed
 * only when the rate moves, and decay lowers the levels when no block is fed.
 */
#include "dsp/spectrum_analyser.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/biquad.hpp"
#include "dsp/hann_window.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::dsp {

// Example: 48000 Hz gives 23.4375 Hz per bin; band 0 spans 20 to about 22.3 Hz and maps to bin 1
// only, so the lowest bands share a bin.
std::array<std::pair<std::uint64_t, std::uint64_t>, kSpectrumBands> spectrum_band_layout(
    float rate) noexcept {
  constexpr std::uint64_t kLastBin = kSpectrumFftSize / 2;
  const float bin_hz = rate / static_cast<float>(kSpectrumFftSize);
  const float fmax = std::fmin(0.49f * rate, 20000.0f);
  const float ln_lo = std::log(20.0f);
  const float ln_hi = std::log(fmax);
  std::array<float, kSpectrumBands + 1> edge{};
  for (std::size_t i = 0; i <= kSpectrumBands; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kSpectrumBands);
    edge[i] = std::exp(ln_lo + t * (ln_hi - ln_lo));
  }
  std::array<std::pair<std::uint64_t, std::uint64_t>, kSpectrumBands> bands{};
  for (std::size_t i = 0; i < kSpectrumBands; ++i) {
    std::uint64_t first = saturate_cast<std::uint64_t>(std::floor(edge[i] / bin_hz));
    first = first == 0 ? 1 : std::min(first, kLastBin);  // the DC bin is never used
    std::uint64_t last = saturate_cast<std::uint64_t>(std::ceil(edge[i + 1] / bin_hz));
    // A band always covers at least one bin.
    last = last < first ? first : std::min(last, kLastBin);
    bands[i] = {first, last};
  }
  return bands;
}

SpectrumAnalyser spectrum_analyser_new() {
  SpectrumAnalyser a;
  a.window = periodic_hann(kSpectrumFftSize);
  a.ring.assign(kSpectrumFftSize, 0.0f);
  a.band_db.fill(kSpectrumFloorDb);
  a.rate = 48000.0f;
  a.bands = spectrum_band_layout(a.rate);
  return a;
}

void spectrum_analyser_set_rate(SpectrumAnalyser& a, float rate) noexcept {
  // A rate below the converters' floor or not a number cannot lay out bands.
  if (!(std::fabs(rate - a.rate) > 1.0f) || !(rate >= 1.0f)) {
    return;
  }
  a.rate = rate;
  a.bands = spectrum_band_layout(rate);
}

void feed_spectrum_analyser(SpectrumAnalyser& a, std::span<const float> left,
                            std::span<const float> right) noexcept {
  constexpr std::uint64_t kMask = kSpectrumFftSize - 1;
  const std::size_t n = std::min(left.size(), right.size());
  // An analyser not made by spectrum_analyser_new has an empty ring and is left untouched.
  if (n == 0 || a.ring.size() != kSpectrumFftSize) {
    return;
  }
  std::uint64_t wi = a.write_index & kMask;
  for (std::size_t i = 0; i < n; ++i) {
    a.ring[wi] = (left[i] + right[i]) * 0.5f;
    wi = (wi + 1) & kMask;
  }
  // wi now indexes the oldest sample; a block longer than 2048 frames leaves only its last 2048.
  a.write_index = wi;

  // Oldest sample first.
  Complex* x = a.input.data();
  for (std::uint64_t j = 0; j < kSpectrumFftSize; ++j) {
    x[j] = Complex(a.ring[(wi + j) & kMask] * a.window[j], 0.0f);
  }
  a.fft.forward(x, a.output.data());
  const Complex* X = a.output.data();

  // Amplitude of a full-scale sine: 2 / (N * 0.5), the Hann window's coherent gain.
  constexpr float kScale = 2.0f / (static_cast<float>(kSpectrumFftSize) * 0.5f);
  for (std::size_t b = 0; b < kSpectrumBands; ++b) {
    const auto [first, last] = a.bands[b];
    float power = 0.0f;
    for (std::uint64_t k = first; k <= last; ++k) {
      const float p = X[k].real() * X[k].real() + X[k].imag() * X[k].imag();
      power = p > power ? p : power;
    }
    const float m = std::sqrt(power) * kScale;
    // Example: m = 0.5 gives about −6 dB; anything at or below 1e-5 (−100 dB) reads as the −96 dB
    // floor.
    const float level =
        m <= 1e-5f ? kSpectrumFloorDb : fclamp(20.0f * std::log10(m), kSpectrumFloorDb, 6.0f);
    float& db = a.band_db[b];
    // Example: from −96 toward −6, one feed rises by 0.65 × 90 to −37.5; falls move only 18 % of
    // the gap.
    const float c = level > db ? 0.65f : 0.18f;
    db = db + (level - db) * c;
  }
}

void decay_spectrum_analyser(SpectrumAnalyser& a) noexcept {
  for (float& db : a.band_db) {
    db = std::fmax(db - 2.2f, kSpectrumFloorDb);
  }
}

}  // namespace vorlane::dsp
