#pragma once
// The periodic Hann window every spectral analysis uses (noise reduction and
// its profile learning, the spectrum analyser, the spectrogram, time
// stretching): w[k] = 0.5 (1 - cos(2 pi k / n)), in 32-bit float.

#include <cstddef>
#include <vector>

namespace vorlane::dsp {

/// The n values of the periodic Hann window of length n.
std::vector<float> periodic_hann(std::size_t n);

}  // namespace vorlane::dsp
