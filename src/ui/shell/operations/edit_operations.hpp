#pragma once
// The editing commands that change the project or what is selected in it:
// mark in/out, clip at the playhead, nudge, delete, trim, fade, split, paste,
// duplicate, select all, the track switches and the new track. Each takes the
// App, acts on the selected track (or every track) and says what it did in a
// toast where the command is announced.
//
// Design notes:
// - UI thread only. Called from `apply_command`, the one place a user's
//   command is carried out.
// - Every edit goes through the model's operations, which keep the undo
//   history; a command that finds nothing to act on changes nothing.

#include <cstdint>
#include <string_view>

#include "model/timeline.hpp"

namespace vorlane::ui::shell {

struct App;

/// Mark In at the playhead: moves the selection's start, or starts a new one.
void set_mark_in(App& app);
/// Mark Out at the playhead: moves the selection's end, or selects from 0.
void set_mark_out(App& app);
/// Selects the clip under the playhead (on the target track first).
void select_clip_at_playhead(App& app);
/// Moves the selected clip (or the target track's clip at the playhead) by
/// `ms` milliseconds.
void nudge_clip(App& app, std::int64_t ms);
/// The keyboard's delete: the time selection, else the selected clip; toasts.
void delete_selection_or_clip(App& app, bool ripple);
/// The menu's delete and ripple delete: quiet; ripple needs a time selection.
void delete_selection(App& app, bool ripple);
/// Flips a switch of the selected track and names its new state.
void track_switch(App& app, bool model::Track::*field, std::string_view on, std::string_view off);
/// Waveform -> Spectrogram -> Split -> Waveform on the selected track.
void cycle_view_mode(App& app);
/// Silences the time selection; without one, says a range is needed.
void silence_selection(App& app);
/// Selects the track below (or above) the selected one.
void select_adjacent_track(App& app, bool down);
/// Trims the clip under the playhead to it, from its start or at its end.
void trim_clip_start(App& app, bool ripple);
void trim_clip_end(App& app, bool ripple);
/// Sets the fade in (or out) of the clip under the playhead to reach it.
void fade_to_playhead(App& app, bool in);
/// Splits the clips under the playhead.
void split_at_playhead(App& app);
/// Flips the master's mono check.
void toggle_mono_monitor(App& app, bool announce);
/// Adds "Audio {n}" and selects it.
void new_audio_track(App& app, bool announce);
/// Pastes the clipboard at the playhead on the selected track.
void paste_at_playhead(App& app);
/// Duplicates the selected clip.
void duplicate_selected_clip(App& app);
/// Selects the whole project on every track (nothing in an empty project).
void select_all(App& app);

}  // namespace vorlane::ui::shell
