#include "dsp/master_bus.hpp"

#include <cmath>

namespace vorlane::dsp {

MasterBus master_bus_new(float rate) {
  MasterBus bus;
  eq_set_params(bus.eq, rate, ParametricEqConfig{});
  compressor_set_params(bus.compressor, rate, CompressorConfig{});
  bus.limiter.rate = floor_rate(rate);
  return bus;
}

void master_bus_reserve(MasterBus& bus) {
  // The lookahead is at most 256 samples (limiter_lookahead).
  constexpr std::size_t kLargestLookahead = 256;
  bus.limiter.line_left.reserve(kLargestLookahead + 5);
  bus.limiter.line_right.reserve(kLargestLookahead + 5);
  bus.limiter.window.reserve(kLargestLookahead);
}

void master_bus_set_params(MasterBus& bus, float rate, const MasterBusConfig& config) {
  eq_set_params(bus.eq, rate, config.eq);
  compressor_set_params(bus.compressor, rate, config.compressor);
  TruePeakLimiter& lim = bus.limiter;
  lim.settings = config.limiter;
  const float previous = lim.rate;  // compared before it is overwritten
  lim.rate = floor_rate(rate);
  if (!lim.settings.enabled) {
    lim.gain_reduction_db = 0.0f;
    return;
  }
  // The lookahead check also catches a rate change made while the limiter
  // was off, which the rate comparison alone would miss.
  if (std::fabs(previous - lim.rate) > 1.0f || lim.line_left.empty() ||
      lim.lookahead != limiter_lookahead(lim.rate)) {
    limiter_prepare(lim);
  }
}

void master_bus_process(MasterBus& bus, std::span<float> left, std::span<float> right) noexcept {
  eq_process(bus.eq, left, right);
  compressor_process(bus.compressor, left, right);
  limiter_process(bus.limiter, left, right);
}

std::uint64_t master_bus_latency(const MasterBus& bus) noexcept {
  const TruePeakLimiter& lim = bus.limiter;
  if (!lim.settings.enabled) {
    return 0;
  }
  if (!lim.line_left.empty()) {
    return lim.line_left.size();
  }
  return limiter_lookahead(lim.rate) + 5;  // what the first block will size it to
}

void master_bus_reset(MasterBus& bus) noexcept {
  eq_reset(bus.eq);
  compressor_reset(bus.compressor);
  limiter_reset(bus.limiter);
}

}  // namespace vorlane::dsp
