#pragma once
// The timeline's view and interaction state (held by the App), the one
// request the timeline panel hands back each frame, and the edit tool.
//
// Design notes:
// - UI thread only. A value-initialised `TimelineViewState` holds the start
//   values; a new or opened project resets the view by assigning `{}`.
// - The drag records are idle when their state byte says `None` (or the
//   scroll bar's grip is `None`); each drag puts its record back to idle when
//   it stops.
// - The waveform column cache lives here so that it dies with the view: its
//   entries are keyed by asset id and frame range and are never invalidated
//   otherwise (assets never change once written).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorlane::ui::timeline {

/// The edit tool of the lanes (transport bar, keys 1, 2, 3).
enum class EditTool : std::uint8_t { SmartSelect = 0, Move = 1, Razor = 2 };

/// What the timeline panel asks of the App this frame.
enum class TimelineActionCode : std::uint8_t {
  Seek = 0,            ///< value: frame
  SelectTrack = 1,     ///< value: track id
  AddTrack = 2,        ///< value unused
  ImportAudio = 3,     ///< value unused
  LoadDemo = 4,        ///< value unused
  StartRecording = 5,  ///< value unused
  EditMarker = 6,      ///< value: marker id
  None = 255,
};

/// A Razor cut of one track at one frame.
struct RazorCut {
  std::uint64_t track_id = 0;
  std::uint64_t frame = 0;
  bool operator==(const RazorCut&) const = default;
};

/// What the track rows leave during a frame: the structural requests
/// (delete, reorder, arm, Razor cut) and whether a value widget of theirs
/// edited the project in place. Each starts empty.
struct RowRequests {
  std::optional<std::uint64_t> delete_track;  ///< track id
  std::optional<std::uint64_t> move_up;       ///< track id
  std::optional<std::uint64_t> move_down;     ///< track id
  std::optional<std::uint64_t> arm;           ///< track id
  std::optional<RazorCut> razor_cut;
  bool changed = false;  ///< an edit inside the rows (mute, solo, clips...)
  bool operator==(const RowRequests&) const = default;
};

/// The one request of a frame: a code (the last writer of the frame wins)
/// and the rows' requests, which the App carries out (`apply_row_requests`)
/// before the code, once every panel and window of the frame has drawn.
/// A code is written as a whole ({code, value}); the panel puts the rows'
/// requests in last.
struct TimelineAction {
  constexpr TimelineAction() = default;
  constexpr TimelineAction(TimelineActionCode c, std::uint64_t v) noexcept : code(c), value(v) {}

  TimelineActionCode code = TimelineActionCode::None;
  std::uint64_t value = 0;  ///< frame, track id or marker id, by code
  RowRequests rows;

  /// No code (the rows may still hold requests).
  bool is_none() const noexcept { return code == TimelineActionCode::None; }
  bool operator==(const TimelineAction&) const = default;
};

/// A clip of a track, named by ids.
struct ClipRef {
  std::uint64_t track_id = 0;
  std::uint64_t clip_id = 0;
  bool operator==(const ClipRef&) const = default;
};

// ---- drag records -----------------------------------------------------------

/// What a press on a clip grabs.
enum class ClipDragKind : std::uint8_t {
  Move = 0,
  TrimStart = 1,
  TrimEnd = 2,
  FadeIn = 3,
  FadeOut = 4,
};

enum class ClipDragState : std::uint8_t {
  Dragging = 0,
  Snapped = 1,  ///< the last update moved an edge onto a magnet target
  None = 2,     ///< no clip drag
};

/// A clip move, trim or fade drag; frames at the project rate.
struct ClipDrag {
  std::uint64_t track_id = 0;
  std::uint64_t clip_id = 0;
  double grab_time_s = 0.0;  ///< timeline seconds under the press
  std::uint64_t orig_start = 0;
  std::uint64_t orig_offset = 0;
  std::uint64_t orig_length = 0;
  std::uint64_t orig_fade_in = 0;
  std::uint64_t orig_fade_out = 0;
  ClipDragKind kind = ClipDragKind::Move;
  bool undo_taken = false;  ///< the gesture has pushed its undo snapshot
  ClipDragState state = ClipDragState::None;

  bool active() const noexcept { return state != ClipDragState::None; }
};

/// Which selection a background drag writes: the values of the project's
/// selection kind (all tracks 0, one track 1), 2 = no range drag.
enum class RangeScope : std::uint8_t { AllTracks = 0, OneTrack = 1, None = 2 };

/// Background drag that sets the project's time selection.
struct RangeDrag {
  std::uint64_t anchor_frame = 0;  ///< frame under the press
  RangeScope scope = RangeScope::None;
  std::uint64_t track_id = 0;  ///< the lane where it began

  bool active() const noexcept { return scope != RangeScope::None; }
};

enum class EnvelopeDragState : std::uint8_t {
  Pressed = 0,  ///< a press landed on a point, nothing moved yet
  Dragging = 1,
  None = 2,
};

/// Volume-envelope point drag.
struct EnvelopeDrag {
  std::uint64_t track_id = 0;
  std::uint64_t point_index = 0;  ///< index into that track's point list
  EnvelopeDragState state = EnvelopeDragState::None;

  bool active() const noexcept { return state != EnvelopeDragState::None; }
};

enum class MarkerDragState : std::uint8_t { Pressed = 0, Dragging = 1, None = 2 };

enum class ScrollbarGrip : std::uint8_t { Body = 0, StartEdge = 1, EndEdge = 2, None = 255 };

/// Drag of the footer's overview scroll bar.
struct ScrollbarDrag {
  double start_scroll_s = 0.0;   ///< scroll_s at the press, after a thumb jump
  double start_visible_s = 0.0;  ///< visible seconds at the press
  double content_s = 0.0;        ///< content length at the press
  float press_x = 0.0f;          ///< pointer x at the press
  ScrollbarGrip grip = ScrollbarGrip::None;

  bool active() const noexcept { return grip != ScrollbarGrip::None; }
};

// ---- snap guides --------------------------------------------------------------

/// A clip edge lying on a snap frame.
struct SnapPartner {
  std::uint64_t track_id = 0;
  std::uint64_t clip_id = 0;
  std::uint8_t edge = 0;  ///< 1: that clip's start lies on the frame; 0: its end
  bool operator==(const SnapPartner&) const = default;
};

struct SnapGuide {
  std::string label;
  std::vector<SnapPartner> partners;  ///< in discovery order
  std::uint64_t frame = 0;
  bool operator==(const SnapGuide&) const = default;
};

/// The guides of one clip drag: the moved edge's, and the other edge's only
/// together with it.
struct SnapGuides {
  SnapGuide snap_guide;
  std::optional<SnapGuide> snap_guide2;
};

// ---- waveform column cache ------------------------------------------------------

/// One column of a waveform, sample values as stored.
struct PeakColumn {
  float min = 0.0f;
  float max = 0.0f;
  float rms = 0.0f;
  bool operator==(const PeakColumn&) const = default;
};

struct WaveformKey {
  std::uint64_t asset_id = 0;
  std::uint64_t start_frame = 0;  ///< first asset frame drawn
  std::uint64_t end_frame = 0;    ///< asset frame one past the range drawn
  std::uint64_t columns = 0;
  bool operator==(const WaveformKey&) const = default;
};

struct WaveformKeyHash {
  std::size_t operator()(const WaveformKey& k) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint64_t v : {k.asset_id, k.start_frame, k.end_frame, k.columns}) {
      h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return static_cast<std::size_t>(h);
  }
};

struct WaveformEntry {
  std::uint64_t stamp = 0;  ///< cache clock value of its last use
  std::vector<PeakColumn> columns;
};

/// At most `kWaveformCacheEntries` entries; the least recently stamped goes.
using WaveformColumnCache = std::unordered_map<WaveformKey, WaveformEntry, WaveformKeyHash>;
inline constexpr std::size_t kWaveformCacheEntries = 64;

// ---- the view state ---------------------------------------------------------------

inline constexpr double kMinPxPerS = 0.15;
inline constexpr double kMaxPxPerS = 24000.0;
inline constexpr double kStartPxPerS = 120.0;

struct TimelineViewState {
  /// The highlighted track, whose effect rack the side panel shows.
  std::optional<std::uint64_t> selected_track;
  std::optional<ClipRef> selected_clip;
  /// The playhead is being dragged from inside this track's lane.
  std::optional<std::uint64_t> playhead_grab;
  RangeDrag range_drag;
  /// Magnetic-snap guides of the running clip drag.
  std::optional<SnapGuides> snap_guides;
  /// When the current snap target was reached.
  std::chrono::steady_clock::time_point flash_stamp{};
  std::uint64_t snap_track_id = 0;
  std::uint64_t snap_clip_id = 0;
  /// The marker pressed or dragged in the ruler.
  std::uint64_t marker_drag_id = 0;
  MarkerDragState marker_drag = MarkerDragState::None;
  EnvelopeDrag envelope_drag;
  ClipDrag clip_drag;
  ScrollbarDrag scrollbar_drag;
  WaveformColumnCache waveform_cache;
  /// Each drawn track's `clip_reach`, by track id, with what it was built
  /// from: it is built again when the project's revision or the clip list's
  /// storage or length differ.
  struct ClipReachEntry {
    std::uint64_t revision = 0;
    const void* clips = nullptr;
    std::size_t count = 0;
    std::vector<std::uint64_t> reach;
  };
  /// A cache of what the project holds: filled while drawing.
  mutable std::unordered_map<std::uint64_t, ClipReachEntry> clip_reach;
  /// Use counter of the waveform cache; rises on every lookup.
  std::uint64_t waveform_cache_clock = 0;
  /// Seconds at the lane area's left edge; never negative.
  double scroll_s = 0.0;
  /// Zoom in points per second, within [kMinPxPerS, kMaxPxPerS].
  double px_per_s = kStartPxPerS;
  /// Width of the lane area in points; rewritten every panel frame.
  float lane_width = 900.0f;
  bool smart_snap = true;
  /// Keep the playhead in view while playing or recording.
  bool follow_playhead = true;
  EditTool edit_tool = EditTool::SmartSelect;
  /// The GUI id of the track-header control whose running gesture (a drag,
  /// one editing of the name field) has taken its undo snapshot; 0 when none.
  std::uint32_t header_gesture = 0;

  /// No drag of any kind runs and the playhead is not grabbed.
  bool drags_idle() const noexcept {
    return !clip_drag.active() && !range_drag.active() && !envelope_drag.active() &&
           marker_drag == MarkerDragState::None && !scrollbar_drag.active() &&
           !playhead_grab.has_value();
  }
};

}  // namespace vorlane::ui::timeline
