#pragma once
// Which input channels a recording takes, and how that choice lands on a
// device of C channels.
//
// A choice is kept by the engine across device switches, so it may name a
// channel the current device does not have ("Mono In 6" on a two-channel
// interface). `pick_recording_channels` resolves it against the device once,
// when the stream is built: every source index it gives is below the device's
// channel count, so the capture callback never reads past a frame.

#include <array>
#include <cstdint>

namespace vorlane::engine {

/// The engine's `recording_channels` choice (`Auto` when the engine is made).
struct RecordingChannels {
  enum class Kind : std::uint8_t {
    /// Channel 0, and channel 1 too when the device has two or more.
    Auto,
    /// One channel: `channel`.
    Mono,
    /// Two channels: `channel` and `channel` + 1.
    Pair,
  };
  Kind kind = Kind::Auto;
  /// 0-based: the channel of `Mono`, the first channel of `Pair`.
  std::uint16_t channel = 0;

  static constexpr RecordingChannels automatic() noexcept { return {}; }
  static constexpr RecordingChannels mono(std::uint16_t ch) noexcept { return {Kind::Mono, ch}; }
  static constexpr RecordingChannels pair(std::uint16_t first) noexcept {
    return {Kind::Pair, first};
  }
  bool operator==(const RecordingChannels&) const = default;
};

/// A choice resolved against one device.
struct ChannelPick {
  /// C: samples per device frame, the reported count floored at 1.
  std::uint16_t device_channels = 1;
  /// K: samples recorded per frame, 1 or 2.
  std::uint16_t recorded = 1;
  /// Device channel of each recorded sample, in order; only the first
  /// `recorded` entries count, each below `device_channels`.
  std::array<std::uint16_t, 2> source{0, 0};
  bool operator==(const ChannelPick&) const = default;
};

/// Resolves `choice` for a device reporting `reported_channels` (C0; 0 counts
/// as 1 channel). Indices beyond the device fall back to its last channel, the
/// nearest one that exists:
/// - `Auto`: K = min(C, 2): channel 0, and 1 when C >= 2.
/// - `Mono` i: K = 1: channel min(i, C - 1).
/// - `Pair` i: with C0 >= 2, K = 2: min(i, C - 1) and min(i + 1, C - 1);
///   with fewer, K = 1: channel 0.
ChannelPick pick_recording_channels(RecordingChannels choice,
                                    std::uint16_t reported_channels) noexcept;

}  // namespace vorlane::engine
