#pragma once
// The playback snapshot: an immutable deep copy of everything in the project
// that affects what is heard. The mixer thread plays only snapshots, never
// the `Timeline` the UI thread edits.
//
// Design notes:
// - Built on the UI thread (outside the snapshot lock) and never modified
//   after it is published; readers need no further synchronisation.
// - Audio is not copied: each clip shares its asset (one more reference on
//   its `AssetHandle`), and the noise profile is shared too, so a snapshot
//   keeps everything it plays alive until its last holder lets go. That can
//   be the mixer thread at the end of a fill cycle, which then destroys an
//   asset and deletes its cache file; so the mixer's reference is never the
//   last one (see SnapshotLock).
// - `processors` is the one member the mixer changes: the track processors the
//   engine made ready for these tracks (one per track, in track order), whose
//   contents only the mixer thread touches. A snapshot built without them
//   (tests) makes the mixer build its own.
// - Left out: markers, the project name, the selection itself, the snapping
//   and cross-fade switches, the undo history and the file path.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dsp/fx_config.hpp"
#include "model/timeline.hpp"
#include "plugins/au_instance_registry.hpp"

namespace vorlane::engine {

struct TrackProcessor;
class TrackProcessorCache;

/// The loop range that follows the time selection, as the mixer uses it.
struct SelectionLoopRange {
  bool active = false;      // set only when the project has one with start < end
  std::uint64_t start = 0;  // in frames
  std::uint64_t end = 0;    // in frames, exclusive
  bool operator==(const SelectionLoopRange&) const = default;
};

struct PlaybackSnapshot {
  /// The project's stored loop region (frames).
  std::optional<model::LoopRange> loop_range;
  SelectionLoopRange selection_loop_range;
  /// Every track in project order, muted ones included, with clips,
  /// automation and the complete effect settings with their plug-in slots.
  std::vector<model::Track> tracks;
  dsp::MasterBusConfig master_fx;
  /// End of the project: the largest clip end over every clip (muted clips
  /// and tracks included), saturating at the largest u64; 0 without clips.
  std::uint64_t end_frame = 0;
  std::shared_ptr<const dsp::NoiseProfile> noise_profile;
  /// The project's revision when the copy was made.
  std::uint64_t revision = 0;
  /// The project's sample rate in Hz.
  std::uint32_t sample_rate = 48000;
  float master_gain_db = 0.0f;
  bool loop_enabled = false;
  /// Some audible track may add latency (`tracks_may_compensate`), so every
  /// audible track may be delayed: only then was room made for their
  /// delay-compensation lines, and only then may the mixer take it. The one
  /// bit both sides follow; set by the builders.
  bool compensate = false;
  /// One processor per track, in track order, or empty.
  std::vector<std::shared_ptr<TrackProcessor>> processors;
};

/// The deep copy of one track used by `build_playback_snapshot`.
model::Track snapshot_track(const model::Track& track);

/// The snapshot of a project (pure copy; allocates).
PlaybackSnapshot build_playback_snapshot(const model::Timeline& project);

/// The snapshot of a project with the processors of `cache` for its tracks
/// (UI thread), as the engine publishes it.
PlaybackSnapshot build_prepared_snapshot(const model::Timeline& project,
                                         TrackProcessorCache& cache);

/// Makes the instances of the enabled plug-in slots of the audible tracks and
/// of the master exist (or their failures memoised) and applies their saved
/// states, so that the mixer only ever looks them up. UI thread.
void prepare_plugin_instances(plugins::AuInstanceRegistry& registry,
                              const PlaybackSnapshot& snapshot);

/// The wrap range [start, end) of looping playback, in project frames.
struct LoopWrap {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t length() const noexcept { return end > start ? end - start : 1; }
};

/// The wrap range of a snapshot: the active selection range, else the stored
/// loop range when start < end, else [0, end_frame) when end_frame > 0.
std::optional<LoopWrap> snapshot_wrap_range(const PlaybackSnapshot& snapshot) noexcept;

/// Largest clip end over every clip of every track; 0 without clips.
std::uint64_t project_end_frame(const std::vector<model::Track>& tracks) noexcept;

/// Ids of every plug-in slot of the project: every track's slots in track
/// order, then the master's.
std::vector<std::uint64_t> project_plugin_slot_ids(const model::Timeline& project);

}  // namespace vorlane::engine
