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
//   thread, see SnapshotLock). A processor is for one project rate: when the
//   rate changes, the cache starts over with new ones.
// - Only the mixer thread touches a processor's contents once it was
//   published; the UI thread only copies and drops the reference, and makes
//   room (below).
// - Allocation: a new processor holds its block buffers and the strip's
//   fixed state only, so a track without effects costs little. The memory of
//   the noise reducer, the delay and reverb lines and the delay-compensation
//   line is made when a snapshot that switches that part on is prepared
//   (`room`, `compensation_room`, written there so its pages are resident),
//   and the mixer moves it into the strip and line when it first plays such
//   a snapshot.
// - The room's hand-over needs no lock: the cache makes each part of a
//   processor's room at most once, before it publishes the first snapshot
//   that switches the part on, and the mixer touches a part only while it
//   plays a snapshot that switches it on (`track_room_parts` over the
//   snapshot's `compensate` bit is the one rule both sides follow). The snapshot lock orders the
//   making before the taking; making another part meanwhile touches other memory.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dsp/channel_strip.hpp"
#include "dsp/pdc_delay_line.hpp"
#include "model/timeline.hpp"

namespace vorlane::engine {

/// Room for the delay-compensation line of an audible track, as a bit beside
/// the strip's parts (dsp::StripPart).
inline constexpr std::uint8_t kTrackCompensation = 8;

/// Samples of delay-compensation room made for a track: the strip's own
/// latency (the noise reducer's); larger plug-in latencies allocate.
inline constexpr std::uint64_t kCompensationRoom = dsp::kStripNoiseFftSize;

struct TrackProcessor {
  /// A processor for a track played at `rate` Hz, with `block_frames`-frame
  /// buffers and no room made yet.
  TrackProcessor(float rate, std::size_t block_frames);

  dsp::ChannelStrip strip;
  dsp::PdcDelayLine pdc;
  std::vector<float> left;    ///< the track's signal of the current block
  std::vector<float> right;   ///< (its clips, then strip, line and envelope)
  std::uint64_t latency = 0;  ///< samples of the current block's chain

  /// Memory made on the UI thread for the parts the snapshots switch on, not
  /// yet taken by the mixer (see the design notes).
  dsp::StripRoom room;
  dsp::PdcDelayLine compensation_room;

  /// Mixer bookkeeping: the mixer state that uses this processor, and how
  /// many repositions of that state it has been reset for.
  std::uint64_t owner = 0;
  std::uint64_t resets_seen = 0;
};

/// Whether some audible track of `tracks` may add latency (noise reduction
/// or an enabled plug-in slot), so that every audible track may need a
/// delay-compensation line.
bool tracks_may_compensate(const std::vector<model::Track>& tracks, bool any_solo) noexcept;

/// The room track `track` needs in a snapshot of these settings: the strip
/// parts its settings switch on, and kTrackCompensation when it is audible
/// and `compensate` (the snapshot's bit, tracks_may_compensate) holds.
std::uint8_t track_room_parts(const model::Track& track, bool any_solo, bool compensate) noexcept;

/// Makes room in `p` for `parts` at `rate` Hz (allocates and writes it).
/// UI thread; for a published processor only parts never made for it before.
void make_track_room(TrackProcessor& p, float rate, std::uint8_t parts);

/// The mixer's side: moves the room of the strip parts `track` switches on
/// into the strip (dsp::strip_take_room). Never allocates.
void take_strip_room(TrackProcessor& p, const model::Track& track) noexcept;

/// The mixer's side: moves the compensation room into the line when the line
/// has less. Only for an audible track of a snapshot whose `compensate` bit
/// is set. Never allocates.
void take_compensation_room(TrackProcessor& p) noexcept;

class TrackProcessorCache {
 public:
  /// One processor per track (in track order): the cached one of the same
  /// id, or a new one at `rate` Hz, with room made for what these settings
  /// switch on (compensation lines when `compensate`, the snapshot's bit);
  /// processors of tracks that are gone are dropped from the cache, and all
  /// of them when the rate changed. UI thread only.
  std::vector<std::shared_ptr<TrackProcessor>> prepare(const std::vector<model::Track>& tracks,
                                                       std::uint32_t rate, std::size_t block_frames,
                                                       bool compensate);

  std::size_t size() const noexcept { return by_id_.size(); }

 private:
  struct Entry {
    std::shared_ptr<TrackProcessor> processor;
    std::uint8_t room_made = 0;  ///< the parts whose room was made
  };
  std::unordered_map<std::uint64_t, Entry> by_id_;
  float rate_ = 0.0f;
};

}  // namespace vorlane::engine
