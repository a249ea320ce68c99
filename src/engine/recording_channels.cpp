/*
 * Resolves a recording-channel choice against one device's reported channel count, clamping every
 * source index to the device's last channel.
 */
#include "engine/recording_channels.hpp"

#include <algorithm>

namespace vorlane::engine {

ChannelPick pick_recording_channels(RecordingChannels choice,
                                    std::uint16_t reported_channels) noexcept {
  ChannelPick p;
  p.device_channels = std::max<std::uint16_t>(reported_channels, 1);
  // Never negative, since device_channels is floored at 1: on a two-channel device last is 1, so
  // Mono 6 records channel 1.
  const std::uint32_t last = p.device_channels - 1u;
  const auto clamp = [last](std::uint32_t i) {
    return static_cast<std::uint16_t>(std::min(i, last));
  };
  switch (choice.kind) {
    case RecordingChannels::Kind::Mono:
      p.recorded = 1;
      p.source = {clamp(choice.channel), 0};
      break;
    case RecordingChannels::Kind::Pair:
      // Tested on the reported count, not the floored one, so Pair 3 on a four-channel device
      // gives sources 3 and 3.
      if (reported_channels >= 2) {
        p.recorded = 2;
        // In 32 bits, so channel 65535 + 1 does not wrap to channel 0.
        p.source = {clamp(choice.channel), clamp(std::uint32_t{choice.channel} + 1)};
      } else {
        p.recorded = 1;
        p.source = {0, 0};
      }
      break;
    case RecordingChannels::Kind::Auto:
    default:
      p.recorded = p.device_channels >= 2 ? 2 : 1;
      p.source = {0, static_cast<std::uint16_t>(p.recorded == 2 ? 1 : 0)};
      break;
  }
  return p;
}

}  // namespace vorlane::engine
