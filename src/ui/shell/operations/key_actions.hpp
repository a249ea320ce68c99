#pragma once
// The operations the commands share with the rest of the shell (play/pause,
// recording, marker at the playhead, automation lane switch, the playhead
// position, a generated asset's track, closing the modal, starting the
// tour), and the small pure helpers of the keyboard's actions.
//
// Design notes:
// - UI thread only. Every operation changes the App it is handed; the one
//   place that picks an operation for a user's command is `apply_command`
//   (command.hpp).
// - Operations that seek or start playback do nothing while no output stream
//   is open; play/pause keeps its own rules.
// - Every toast exists in the five UI languages.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "engine/audio_engine.hpp"
#include "model/asset.hpp"
#include "model/clip_edit.hpp"
#include "model/timeline.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::shell {

// Hover and menu texts show shortcuts in the Ctrl+ form (one definition, in widgets).
using widgets::platform_shortcut_text;

// ---- operations shared across the shell ------------------------------------

/// Index of the selected track (0 when none is selected or it is gone); none
/// without tracks.
std::optional<std::size_t> selected_track_index(const model::Timeline& project,
                                                const timeline::TimelineViewState& view) noexcept;

/// Play/pause: ends a recording, pauses while playing, else plays from the
/// playhead (moved into the selection range, or to 0 past the project end).
void toggle_playback(App& app);

/// Starts a recording on the chosen input (reports in the status line; a
/// track it adds becomes the selected track).
void start_recording(App& app);

/// Starts a recording, or finishes the running one and places its take.
void toggle_recording(App& app);

/// A marker "M{n}" at the playhead, as one undoable edit, with its toast.
void add_marker_at_playhead(App& app);

/// Shows or hides the volume-automation lane of the selected (or first)
/// track, which becomes the selected track.
void toggle_volume_automation(App& app);

/// Adds a track holding the generated asset at the record head, else the
/// playhead of an open stream, else frame 0, selects it, fits the view when
/// it is the only track, and reports; a failure becomes an error toast.
void insert_generated_asset(App& app, core::CoreResult<model::AssetHandle> result);

/// Closes the open modal as its close control would (Escape): the update
/// window stays while its download runs or a required update holds the
/// program.
void close_modal_on_request(App& app);

/// Closes the open modal, loads the demo clips into a project without clips,
/// and starts the quick tour at its first step.
void start_quick_tour(App& app);

/// A clip found under a frame.
struct ClipHit {
  std::uint64_t track_id = 0;
  std::uint64_t clip_id = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string name;
  bool operator==(const ClipHit&) const = default;
};

/// The first clip, in track and clip order, whose [start, end] (both ends
/// included) holds the frame; only on `track_id` when given.
std::optional<ClipHit> find_clip_at(std::span<const model::Track> tracks, std::uint64_t frame,
                                    std::optional<std::uint64_t> track_id = std::nullopt);

/// Whether this frame released the primary button within the drag
/// threshold of its press (a completed click); false without a GUI context.
bool primary_click_released();

/// "mm:ss.mmm" of a frame position at a rate (0 counts as 1).
std::string format_minutes_seconds(std::uint64_t frames, std::uint32_t rate);

}  // namespace vorlane::ui::shell
