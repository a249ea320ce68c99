#pragma once
// What the mixer needs per track besides the track's settings: its channel
// strip, its delay-compensation line and its block buffers, made ready on
// the UI thread so that the mixer thread never builds one.
//
// Design notes:
// - `TrackProcessorCache` (one per output block, UI thread only) keeps one
//   processor per track id and hands the list to every snapshot it builds;
//   a processor lives as long as the cache or a snapshot holds it, so it is
//   never destroyed on the mixer thread (snapshots are reclaimed by the UI
//   thread, see SnapshotLock).
// - Only the mixer thread touches a processor's contents once it was
//   published; the UI thread only copies and drops the reference.
// - Allocation: `TrackProcessor` allocates everything up front: the strip
//   (noise reducer and its FFT plans), room for the delay and reverb lines at
//   the project rate, room for a delay-compensation line of the strip's
//   largest latency, and the block buffers.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dsp/channel_strip.hpp"
#include "dsp/pdc_delay_line.hpp"
#include "model/timeline.hpp"

namespace vorlane::engine {

struct TrackProcessor {
  /// A processor for a track played at `rate` Hz, with `block_frames`-frame
  /// buffers.
  TrackProcessor(float rate, std::size_t block_frames);

  dsp::ChannelStrip strip;
  dsp::PdcDelayLine pdc;
  std::vector<float> left;    ///< the track's signal of the current block
  std::vector<float> right;   ///< (its clips, then strip, line and envelope)
  std::uint64_t latency = 0;  ///< samples of the current block's chain

  /// Mixer bookkeeping: the mixer state that uses this processor, and how
  /// many repositions of that state it has been reset for.
  std::uint64_t owner = 0;
  std::uint64_t resets_seen = 0;
};

class TrackProcessorCache {
 public:
  /// One processor per track (in track order): the cached one of the same
  /// id, or a new one at `rate` Hz; processors of tracks that are gone are
  /// dropped from the cache. UI thread only.
  std::vector<std::shared_ptr<TrackProcessor>> prepare(const std::vector<model::Track>& tracks,
                                                       std::uint32_t rate,
                                                       std::size_t block_frames);

  std::size_t size() const noexcept { return by_id_.size(); }

 private:
  std::unordered_map<std::uint64_t, std::shared_ptr<TrackProcessor>> by_id_;
};

}  // namespace vorlane::engine
