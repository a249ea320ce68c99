#pragma once
// The output ring: `RingFrame`s from the mixer thread (producer) to the device
// output callback (consumer), and how the stream build sizes it.
//
// The mixer keeps about `target` frames (85 ms, at least 2048) queued; the
// ring holds four times that or more, so a late mixer wake-up is absorbed
// while the latency between a seek or an edit and the sound stays bounded.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "dsp/numeric.hpp"
#include "engine/spsc_ring.hpp"

namespace vorlane::engine {

/// One device frame on its way to the output callback.
struct RingFrame {
  /// Timeline frame (project rate) this device frame plays: the whole part of
  /// the mixer's fractional playback position when it was made.
  std::uint64_t position = 0;
  /// Transport generation the frame was rendered for; the callback plays only
  /// frames of the current generation.
  std::uint64_t generation = 0;
  float left = 0.0f;
  float right = 0.0f;
};

using OutputRingProducer = RingProducer<RingFrame>;
using OutputRingConsumer = RingConsumer<RingFrame>;

/// Sizes of the output ring and the mixer's staging list for one device rate.
struct OutputRingSizing {
  std::uint64_t target = 0;    // in frames: the mixer renders while fewer are queued
  std::uint64_t capacity = 0;  // in frames: ring capacity, a power of two
  std::uint64_t staging = 0;   // in frames: most frames the mixer pushes per fill cycle
};

/// Sizing for a device rate in Hz (rates below 8000 count as 8000):
/// target = clamp(floor(R * 85 / 1000), 2048, 24576); capacity = max(16384,
/// smallest power of two >= 4 * target); staging 512, or 1024 from 96000 Hz.
constexpr OutputRingSizing output_ring_sizing(std::uint32_t device_rate) noexcept {
  const std::uint64_t rate = dsp::floor_rate(device_rate);
  const std::uint64_t target = std::clamp<std::uint64_t>(rate * 85 / 1000, 2048, 24576);
  const std::uint64_t capacity = std::max<std::uint64_t>(16384, std::bit_ceil(4 * target));
  const std::uint64_t staging = rate >= 96000 ? 1024 : 512;
  return {target, capacity, staging};
}

}  // namespace vorlane::engine
