#pragma once
// The master chain: parametric EQ, compressor and look-ahead true-peak
// limiter, in that order. The owner (mixer or mixdown render) multiplies the
// summed tracks by the master gain before it and applies soft_clip after it;
// plug-in slots and mono monitoring are the mixer's.
//
// Real-time contract: master_bus_set_params runs before every block and
// allocates only when the limiter's lookahead changes; master_bus_process never
// allocates once the limiter is prepared.

#include <cstdint>
#include <span>

#include "dsp/compressor.hpp"
#include "dsp/fx_config.hpp"
#include "dsp/parametric_eq.hpp"
#include "dsp/true_peak_limiter.hpp"

namespace vorlane::dsp {

struct MasterBus {
  TruePeakLimiter limiter;
  Compressor compressor;
  ParametricEq eq;
};

/// A bus with the starting settings (everything off) designed for `rate` Hz.
MasterBus master_bus_new(float rate);

/// Reserves the limiter's lines for the largest lookahead, so that switching
/// the limiter on or changing the rate never allocates afterwards.
void master_bus_reserve(MasterBus& bus);

void master_bus_set_params(MasterBus& bus, float rate, const MasterBusConfig& config);
void master_bus_process(MasterBus& bus, std::span<float> left, std::span<float> right) noexcept;

/// Samples of delay the chain adds: the limiter's line (lookahead + 5) while it
/// is enabled, else 0.
std::uint64_t master_bus_latency(const MasterBus& bus) noexcept;

/// Every processing state back to its starting value (on a reposition of
/// playback); settings, coefficients and sizes stay.
void master_bus_reset(MasterBus& bus) noexcept;

}  // namespace vorlane::dsp
