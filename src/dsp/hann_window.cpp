/*
 * Computes the periodic Hann window term by term, dividing by n rather than n - 1; n = 4 gives 0,
 * 0.5, 1, 0.5.
 */
#include "dsp/hann_window.hpp"

#include <cmath>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {

std::vector<float> periodic_hann(std::size_t n) {
  std::vector<float> w(n);
  const auto length = static_cast<float>(n);
  for (std::size_t k = 0; k < n; ++k) {
    w[k] = 0.5f * (1.0f - std::cos(kTwoPi * static_cast<float>(k) / length));
  }
  return w;
}

}  // namespace vorlane::dsp
