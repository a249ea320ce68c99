#pragma once
// The mixer thread "vorlane-mixer": renders the current playback snapshot in
// 512-frame blocks at the project rate through every audible track's channel
// strip, delay compensation, volume envelope, gain and pan, sums the tracks,
// runs the master chain, measures the live meters, converts to the device
// rate and fills the output ring with frames tagged by the transport
// generation. While the transport is stopped it lets the meters fall and then
// waits on the shared block's condition variable.
//
// Design notes:
// - One pass of the thread's loop is the plain function `mixer_pass` over an
//   explicit `MixerState` and the links it talks through (`MixerLinks`); it
//   never sleeps or waits, it says what the loop should do next
//   (`MixerStep`). `run_mixer_loop` is the thin loop around it, and tests
//   step `mixer_pass` directly.
// - Threads: the state belongs to the mixer thread alone. The shared block is
//   read and written through atomics only; the snapshot lock's read side is
//   taken once per fill cycle to copy one reference; `wake_lock` only around
//   the idle wait (in the loop, not in the pass).
// - Allocation: the state is made at the thread's start. A pass allocates
//   nothing: each track's strip, delay-compensation line and buffers come
//   ready-made with the snapshot (`TrackProcessor`, made on the UI thread
//   with room for the effects the snapshot switches on, which the pass moves
//   into the strip and line), the limiter's lines are reserved
//   for the largest lookahead, and plug-in instances come from the
//   registry's published view. The exceptions: a new converter when the
//   rates change, a rate change of the project (the lines of the state's
//   own strips are rebuilt; snapshots bring new processors), latencies beyond the room reserved
//   (plug-ins), growth of the pending queue, the converter output and the latency list, and a
//   snapshot built without processors (tests), for which the state makes its own. A pass, and the
//   helpers' share of it, runs under `core::RealtimeGuard`; each of these exceptions is marked
//   `core::RealtimeAllowed` where it happens (room for the queue and the converter output is made
//   with the converter), so a test build fails on any other allocation, release or blocking lock of
//   ours on these threads.
// - Releasing: the pass never drops the last reference to a snapshot, a
//   processor, a plug-in view, an instance or a noise profile (the strips
//   only borrow the snapshot's); the UI thread reclaims them (SnapshotLock,
//   AuInstanceRegistry).
// - Parallel tracks: the audible tracks of a block are rendered (clips,
//   strip, delay line, envelope) by the mixer thread together with helper
//   threads started with the state (`MixerWorkers`), each into its own
//   buffers; the sums are then made on the mixer thread in track order, so
//   the mix is bit-identical to a single-threaded one.
// - Clip audio is read from the assets' memory maps; the thread's body
//   starts `ClipReadAhead`, which asks for the pages of the next seconds
//   ahead of the playhead, so that a pass rarely waits for the disk.
// - Ownership: the state owns the master bus, the converter, the meters, the
//   helpers and the processors it had to make itself; they die with the
//   thread. A processor from a snapshot is adopted (reset to a fresh strip's
//   state) the first time this state uses it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dsp/channel_strip.hpp"
#include "dsp/live_meters.hpp"
#include "dsp/master_bus.hpp"
#include "dsp/pdc_delay_line.hpp"
#include "dsp/resampler.hpp"
#include "engine/engine_shared.hpp"
#include "engine/mixer_block.hpp"
#include "engine/mixer_entry.hpp"
#include "engine/mixer_workers.hpp"
#include "engine/output_ring.hpp"
#include "engine/playback_snapshot.hpp"
#include "engine/snapshot_lock.hpp"
#include "engine/track_processor.hpp"
#include "model/timeline.hpp"
#include "plugins/au_instance_registry.hpp"

namespace vorlane::engine {

/// Frames of fade-in after every reposition.
inline constexpr std::uint64_t kMixerFadeFrames = 64;

/// What the loop does after one pass.
enum class MixerStep : std::uint8_t {
  Filled,    ///< a fill cycle pushed frames: pass again at once
  RingFull,  ///< the ring holds enough: sleep 1 ms
  Decaying,  ///< idle, meters still falling: sleep 16 ms
  Idle,      ///< idle, meters at their floor (or just got there): wait on `wake`
};

/// What a pass reads and writes besides its own state.
struct MixerLinks {
  EngineShared& shared;
  const SnapshotLock& snapshot_lock;
  plugins::AuInstanceRegistry* registry;  ///< none: no plug-in instances exist
  OutputRingProducer& producer;
};

/// One (left, right) pair at the device rate.
struct StereoPair {
  float left = 0.0f;
  float right = 0.0f;
};

/// Where playback ends when it does not loop, in project frames: the active
/// selection range's end, else end_frame + floor(rate / 6) when end_frame > 0,
/// else none (a project without clips plays until stopped).
std::optional<std::uint64_t> playback_end_frame(const PlaybackSnapshot& snapshot,
                                                std::uint32_t rate) noexcept;

/// Everything the mixer thread owns. Public so tests can look inside.
struct MixerState {
  /// State for a stream at `device_rate` Hz (floored at 8000) keeping
  /// `target` frames queued, with `helpers` helper threads. Allocates every
  /// buffer once.
  MixerState(std::uint32_t device_rate, std::uint64_t target,
             std::size_t helpers = default_mixer_helpers());
  MixerState(const MixerState&) = delete;
  MixerState& operator=(const MixerState&) = delete;

  std::uint32_t device_rate;
  std::uint64_t target;
  std::size_t staging_size;  ///< 512, or 1024 from 96000 Hz

  /// Unique among the states of this process (processors remember it).
  std::uint64_t id;
  /// Repositions so far; a processor reset for fewer is reset again.
  std::uint64_t repositions = 0;
  /// Processors this state made for tracks of a snapshot without them, and
  /// their delay-compensation lines (entries only while some track has
  /// latency), by track id.
  std::unordered_map<std::uint64_t, std::unique_ptr<TrackProcessor>> strips;
  std::unordered_map<std::uint64_t, dsp::PdcDelayLine> pdc_lines;
  dsp::MasterBus master_bus;
  std::optional<dsp::Resampler> resampler;
  std::pair<std::uint32_t, std::uint32_t> rates{0, 0};  ///< (project, device) in Hz

  /// Rendered pairs at the device rate not yet staged; `pending_head` is the
  /// index of the oldest.
  std::vector<StereoPair> pending;
  std::size_t pending_head = 0;
  std::vector<RingFrame> staging;

  std::uint64_t block_position = 0;       ///< project frame of the next block
  double frame_position = 0.0;            ///< project frame of the next device frame
  std::uint64_t last_frame_position = 0;  ///< whole part of the last staged frame's
  std::uint64_t fade_remaining = 0;
  std::uint64_t rendered_generation = 0;
  std::uint64_t meter_reset_seen = 0;
  bool meters_decayed = false;

  std::vector<std::uint64_t> track_latencies;
  /// Per snapshot track of the current block: its processor and line, and
  /// the indices of the audible tracks (room for 256 at start).
  std::vector<TrackProcessor*> processors;
  std::vector<dsp::PdcDelayLine*> lines;
  std::vector<std::size_t> audible;

  /// The registry's published instances as last taken, and its version.
  std::shared_ptr<const plugins::AuInstanceRegistry::InstanceView> plugin_view;
  std::uint64_t plugin_view_version = 0;

  // Work buffers of one block.
  std::vector<float> track_left, track_right;
  std::vector<float> sum_left, sum_right;
  std::vector<float> master_left, master_right;
  std::vector<float> interleaved;
  std::vector<float> converted;

  /// Loudness, true peak, correlation, scope and the 64-band spectrum.
  dsp::LiveMeters meters;

  /// Helper threads for the tracks of a block.
  std::unique_ptr<MixerWorkers> workers;

  std::size_t pending_size() const noexcept { return pending.size() - pending_head; }
};

/// One pass of the mixer loop: meter reset, then either the idle path or a
/// fill cycle (reposition on a new generation, render while the ring holds
/// fewer than `target` frames, stage, publish the meters, push, end of play).
/// Never sleeps, never waits.
MixerStep mixer_pass(MixerState& state, MixerLinks& links);

/// The thread body: passes until the shared block's `stop` flag is set,
/// sleeping or waiting as each pass asks. Releases the ring's producer side
/// when it returns.
void run_mixer_loop(MixerState& state, MixerLinks& links);

/// The body of the thread "vorlane-mixer" that every stream build starts:
/// fresh state for the stream's rate, then `run_mixer_loop` until `stop`.
/// Everything it holds (ring side, shared block, lock, registry) is released
/// when it returns.
void mixer_thread_main(MixerThreadArgs args);

}  // namespace vorlane::engine
