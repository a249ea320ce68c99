#pragma once
// 64-band spectrum analyser of the mix path: a 2048-point Hann-windowed
// transform of the mono mix every 512 frames, band levels in dB spaced evenly
// in log frequency from 20 Hz to min(0.49 * rate, 20 kHz), smoothed per band.
//
// Real-time contract: spectrum_analyser_new allocates (buffers and FFT plan);
// feeding, decaying and re-laying out the bands never allocate.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "dsp/fft.hpp"

namespace vorlane::dsp {

inline constexpr std::size_t kSpectrumBands = 64;
inline constexpr std::size_t kSpectrumFftSize = 2048;
inline constexpr float kSpectrumFloorDb = -96.0f;

struct SpectrumAnalyser {
  std::vector<float> window;  // periodic Hann, 2048 values
  std::vector<float> ring;    // mono mix, indexed modulo 2048
  std::uint64_t write_index = 0;
  ComplexFft fft{kSpectrumFftSize};
  FftBuffer<Complex> input{kSpectrumFftSize};
  FftBuffer<Complex> output{kSpectrumFftSize};
  // (first bin, last bin), inclusive, per band.
  std::array<std::pair<std::uint64_t, std::uint64_t>, kSpectrumBands> bands{};
  std::array<float, kSpectrumBands> band_db{};  // smoothed levels, in dB
  float rate = 48000.0f;                        // in Hz, the rate the bands are laid out for
};

/// An analyser laid out for 48000 Hz with every band at -96 dB.
SpectrumAnalyser spectrum_analyser_new();

/// Lays the bands out again when the rate moved by more than 1 Hz (the band
/// levels stay as they are).
void spectrum_analyser_set_rate(SpectrumAnalyser& a, float rate) noexcept;

/// Band layout for a rate (pure; used by set_rate and by tests).
std::array<std::pair<std::uint64_t, std::uint64_t>, kSpectrumBands> spectrum_band_layout(
    float rate) noexcept;

/// Feeds one block (the mixer's 512 frames; min(left, right) frames are
/// taken) and runs one analysis, updating band_db.
void feed_spectrum_analyser(SpectrumAnalyser& a, std::span<const float> left,
                            std::span<const float> right) noexcept;

/// Lowers every band by 2.2 dB, not below -96 dB (once per idle cycle).
void decay_spectrum_analyser(SpectrumAnalyser& a) noexcept;

}  // namespace vorlane::dsp
