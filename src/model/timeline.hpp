#pragma once
// The open project in memory: `Timeline` with its tracks, clips, markers,
// volume envelopes, selection, loop settings, noise profile and the undo and
// redo history; the process-wide id counter.
//
// Design notes:
// - The Timeline belongs to the UI thread and is edited there in place,
//   without locks. The engine sees it only through playback snapshots; jobs
//   get a deep copy (`clone_timeline`).
// - All positions and lengths are u64 frames at the project rate; gains are
//   f32 dB. A clip's end is start + length, saturating.
// - Only assets (`AssetHandle`) and the noise profile are shared between
//   copies; everything else is copied. So the Timeline's own copy is already
//   the deep copy a job needs, and an undo step costs memory in proportion to
//   the number of clips and points, never to the audio.
// - Every edit: decide that it changes something, `push_undo_snapshot`, make
//   the change, keep lists sorted (clips by start, markers and envelope points
//   by frame, all stable), then `revision += 1` and `modified = true`.
// - Ids of tracks, clips, markers and plug-in slots come from `next_id()`.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/fx_config.hpp"
#include "model/asset.hpp"

namespace vorlane::model {

using dsp::MasterBusConfig;
using dsp::NoiseProfile;
using dsp::TrackFxConfig;

/// Takes a fresh id: the counter's value before it is raised by one.
std::uint64_t next_id() noexcept;
/// Raises the counter to at least `loaded_max + 1` (after loading a project).
void raise_next_id(std::uint64_t loaded_max) noexcept;
/// The id `next_id` would give now (does not take it).
std::uint64_t peek_next_id() noexcept;

enum class SelectionKind : std::uint8_t { AllTracks = 0, OneTrack = 1, None = 2 };

/// The time selection [start, end); start >= end counts as empty.
struct Selection {
  SelectionKind kind = SelectionKind::None;
  std::uint64_t track_id = 0;  // the track of a OneTrack selection
  std::uint64_t start = 0;     // in frames
  std::uint64_t end = 0;       // in frames, exclusive
  bool operator==(const Selection&) const = default;
};

enum class TrackViewMode : std::uint8_t { Waveform = 0, Spectrogram = 1, Split = 2 };

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Clip {
  std::string name;
  AssetHandle asset;
  std::uint64_t id = 0;
  std::uint64_t timeline_start = 0;  // in frames
  std::uint64_t source_offset = 0;   // first asset frame used
  std::uint64_t length = 0;          // in frames on the timeline
  std::uint64_t fade_in_frames = 0;
  std::uint64_t fade_out_frames = 0;
  float gain_db = 0.0f;  // -120 dB or less plays silent
  bool muted = false;

  /// timeline_start + length, saturating.
  std::uint64_t end() const noexcept {
    const std::uint64_t e = timeline_start + length;
    return e < timeline_start ? UINT64_MAX : e;
  }
  bool operator==(const Clip&) const = default;
};

struct AutomationPoint {
  std::uint64_t frame = 0;
  float gain_db = 0.0f;  // -60 .. +12 when set through set_automation_point
  bool operator==(const AutomationPoint&) const = default;
};

struct Marker {
  std::string name;
  std::uint64_t id = 0;
  std::uint64_t frame = 0;
  std::uint8_t color_idx = 0;
  bool operator==(const Marker&) const = default;
};

struct Track {
  std::uint64_t id = 0;
  std::string name;
  Rgb color;
  float gain_db = 0.0f;  // -120 dB or less is silence
  float pan = 0.0f;      // -1 (left) .. +1 (right)
  bool muted = false;
  bool solo = false;
  bool armed = false;
  bool show_automation = false;
  float height = 136.0f;  // row height in pixels
  TrackViewMode view_mode = TrackViewMode::Waveform;
  TrackFxConfig fx;
  std::vector<AutomationPoint> volume_automation;  // sorted by frame
  std::vector<Clip> clips;                         // sorted by timeline_start
  bool operator==(const Track&) const = default;
};

/// The state of a Timeline that undo restores.
struct UndoSnapshot {
  Selection selection;
  std::vector<Track> tracks;
  std::vector<Marker> markers;
  MasterBusConfig master_fx;
  float master_gain_db = 0.0f;
};

/// Undo and redo stacks together never hold more than this.
inline constexpr std::size_t kUndoLimit = 80;

using LoopRange = std::pair<std::uint64_t, std::uint64_t>;

/// A project's rate, and the rate the windows show, while no output stream is
/// open (in Hz); with one open the project runs at the stream's rate.
inline constexpr std::uint32_t kRateWithoutStream = 48000;

struct Timeline {
  std::string name = "Untitled Project";
  std::uint32_t sample_rate = kRateWithoutStream;  // in Hz, at least 8000
  float master_gain_db = 0.0f;
  MasterBusConfig master_fx;
  std::vector<Track> tracks;    // display and render order
  std::vector<Marker> markers;  // sorted by frame
  Selection selection;
  bool loop_enabled = false;
  std::optional<LoopRange> loop_range;            // saved with the project
  std::optional<LoopRange> selection_loop_range;  // follows the selection; not saved
  bool auto_crossfade = true;
  bool snap_zero_crossing = true;
  std::shared_ptr<const NoiseProfile> noise_profile;
  std::vector<UndoSnapshot> undo_stack;  // oldest first
  std::vector<UndoSnapshot> redo_stack;  // oldest first
  std::uint64_t revision = 1;
  /// Counts the edits: raised with `modified`, never by the selection or
  /// its loop range (which raise `revision` only). Equal counts mean equal
  /// saved content, so a save that ends can tell whether the project was
  /// edited while its copy was written.
  std::uint64_t edits = 0;
  bool modified = false;
  std::optional<std::filesystem::path> file_path;

  /// Raises the revision and the edit count and sets modified: the end of
  /// every edit.
  void mark_edited() noexcept {
    ++revision;
    ++edits;
    modified = true;
  }
  /// The track with this id, or null.
  Track* find_track(std::uint64_t id) noexcept;
  const Track* find_track(std::uint64_t id) const noexcept;
};

/// Whether the time selection holds a range: not None and start < end.
bool selection_counts(const Selection& s) noexcept;

// ---- loop commands --------------------------------------------------------------
// None of these takes an undo snapshot: the loop fields are not undoable.

/// Lets `selection_loop_range` follow the time selection: (start, end) while
/// the selection counts, absent otherwise. A change raises the revision;
/// `modified` is left alone (the range is not saved). The shell runs it once
/// a frame while looping is on, playback is stopped or no output is open.
void keep_selection_loop_range(Timeline& tl);
/// Flips `loop_enabled`; an edit (revision up, modified).
void toggle_loop(Timeline& tl);
/// With a time selection that counts: `loop_range` := the selection, looping
/// on, an edit; returns true (the shell then says so). Otherwise nothing.
bool loop_to_selection(Timeline& tl);

/// A new, empty project at `output_rate` (`kRateWithoutStream` when no
/// output is open), floored at 8000 Hz.
Timeline new_project(std::optional<std::uint32_t> output_rate = std::nullopt);

/// Deep copy of the undoable fields (assets shared).
UndoSnapshot snapshot_project(const Timeline& tl);
/// Records the current state as the newest undo step (dropping the oldest
/// beyond 80) and clears the redo stack.
void push_undo_snapshot(Timeline& tl);
/// An undo step pushed before an edit that may still fail, with what the
/// push dropped, so that a failure can leave both histories as they were.
struct PendingUndoStep {
  std::vector<UndoSnapshot> redo_stack;        ///< the redo history the push cleared
  std::optional<UndoSnapshot> dropped_oldest;  ///< the oldest undo step, dropped at the limit
};
/// Pushes the current state as the newest undo step, as push_undo_snapshot
/// does, and keeps what that drops.
PendingUndoStep begin_undo_step(Timeline& tl);
/// After an edit begun by `begin_undo_step` failed (nothing pushed since):
/// the undoable state goes back to the step's, the step leaves the undo
/// stack, and the dropped oldest step and the redo history come back.
void cancel_undo_step(Timeline& tl, PendingUndoStep&& step);
/// Step back; false (and no change) when there is nothing to undo.
bool undo(Timeline& tl);
/// Step forward; false (and no change) when there is nothing to redo.
bool redo(Timeline& tl);
/// Stable sort by timeline_start (insertion sort up to 20 clips).
void sort_clips_small(std::vector<Clip>& clips);
/// Stable sorts by frame.
void sort_markers_small(std::vector<Marker>& markers);
void sort_automation(std::vector<AutomationPoint>& points);
/// Complete deep copy for a background job; assets and the noise profile are
/// shared by reference count.
Timeline clone_timeline(const Timeline& tl);

}  // namespace vorlane::model
