#pragma once
// The 58 key actions, run on the state they are given, and the small
// operations they share with the menu commands (play/pause, marker at the
// playhead, automation lane switch, the playhead position).
//
// Design notes:
// - UI thread only. An action changes the project, the view fields, the
//   engine's transport, the panel switches and the status line it is handed;
//   what belongs to other parts of the shell (dialogs, jobs, the modal layer,
//   the end of a recording, a new project) goes through `ShellHost`.
// - Actions that seek or start playback do nothing while no output stream is
//   open, like the menu's commands; play/pause keeps its own rules.
// - Every toast exists in the five UI languages.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio_engine.hpp"
#include "model/clip_edit.hpp"
#include "model/timeline.hpp"
#include "ui/shell/shortcuts.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::shell {

// Hover and menu texts show shortcuts in the Ctrl+ form (one definition, in widgets).
using widgets::platform_shortcut_text;

/// Mixdown formats the keyboard exports.
enum class KeyExport : std::uint8_t { Wav24, M4a256 };

/// What the key actions ask of the rest of the shell.
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  /// Starts a recording on the chosen input (reports in the status line).
  virtual void start_recording() = 0;
  /// Stops the running recording and places its take.
  virtual void finish_recording() = 0;
  virtual void new_project() = 0;
  virtual void show_open_project_dialog() = 0;
  virtual void show_import_dialog() = 0;
  virtual void spawn_project_save(bool save_as) = 0;
  /// Exports the whole project's mixdown.
  virtual void spawn_export_mixdown(KeyExport format) = 0;
  /// Lists the devices afresh and opens the audio devices window with them.
  virtual void open_audio_devices() = 0;
  virtual void clear_spectrogram_cache() = 0;
  /// Opens the shortcut cheat sheet, or closes it when it is the open modal.
  virtual void toggle_shortcut_cheat_sheet() = 0;
  /// Closes the open modal window.
  virtual void close_modal() = 0;
};

/// The state one action works on (the timeline view state's selection,
/// zoom, scroll, snap, follow and tool fields are the ones it touches).
struct KeyActionState {
  model::Timeline& project;
  timeline::TimelineViewState& view;
  engine::AudioEngine& engine;
  model::Clipboard& clipboard;  // no entries: empty
  bool& fx_panel_open;
  bool& fx_panel_master_tab;
  std::string& status_text;
  std::uint8_t& status_kind;  // 0 information, 1 error
  toolkit::Language language;
  ShellHost& host;
};

/// Runs one key action.
void run_key_action(const KeyAction& action, KeyActionState& state);

/// One frame's keyboard: matches the frame's unconsumed key presses against
/// the preset's bindings, hides the presses a binding consumed from the
/// widgets, and carries out what was matched (cheat sheet, Escape, at most
/// one action).
void handle_shortcuts(toolkit::FrameInput& input, const ShortcutContext& context,
                      KeymapPreset preset, KeyActionState& state);

// ---- operations shared with the menu commands ------------------------------

/// Whether the engine has an output stream open.
bool key_output_open(const engine::AudioEngine& engine) noexcept;

/// The playhead shown and used by commands: the record head while recording,
/// else the engine's playhead while a stream is open, else 0.
std::uint64_t playhead_position(const engine::AudioEngine& engine) noexcept;

/// Index of the selected track (0 when none is selected or it is gone); none
/// without tracks.
std::optional<std::size_t> selected_track_index(const model::Timeline& project,
                                                const timeline::TimelineViewState& view) noexcept;

/// Play/pause: ends a recording, pauses while playing, else plays from the
/// playhead (moved into the selection range, or to 0 past the project end).
void toggle_playback(KeyActionState& state);

/// A marker "M{n}" at the playhead, as one undoable edit, with its toast.
void add_marker_at_playhead(KeyActionState& state);

/// Shows or hides the volume-automation lane of the selected (or first)
/// track, which becomes the selected track.
void toggle_volume_automation(KeyActionState& state);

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

/// Every text table of the key actions (for the font atlas's glyphs).
std::vector<toolkit::LocalText> key_action_texts();

}  // namespace vorlane::ui::shell
