#pragma once
// Five-band parametric EQ of the channel strip and the master bus: high-pass,
// low shelf, peak, high shelf, low-pass, in that order.
//
// Real-time contract: eq_set_params is called before every block and costs
// only comparisons while the rate and settings are unchanged; eq_process never
// allocates. The effects panel reads `sections` to draw the response curve.

#include <array>
#include <cstddef>
#include <span>

#include "dsp/biquad.hpp"
#include "dsp/fx_config.hpp"

namespace vorlane::dsp {

struct ParametricEq {
  // Section indices, in processing order.
  static constexpr std::size_t kHighPass = 0;
  static constexpr std::size_t kLowShelf = 1;
  static constexpr std::size_t kPeak = 2;
  static constexpr std::size_t kHighShelf = 3;
  static constexpr std::size_t kLowPass = 4;

  float rate = 0.0f;            // in Hz, of the last design (not floored)
  ParametricEqConfig settings;  // the last settings applied
  std::array<Biquad, 5> sections{};
};

/// Redesigns the sections for `rate` (Hz) and `config`; does nothing when the
/// rate moved by less than 0.1 Hz and every setting is equal. Filter memory is
/// never reset.
void eq_set_params(ParametricEq& eq, float rate, const ParametricEqConfig& config) noexcept;

/// Filters min(left.size(), right.size()) frames in place.
void eq_process(ParametricEq& eq, std::span<float> left, std::span<float> right) noexcept;

/// Zeroes every section's filter memory; coefficients and settings stay.
void eq_reset(ParametricEq& eq) noexcept;

}  // namespace vorlane::dsp
