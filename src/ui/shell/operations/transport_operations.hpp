#pragma once
// The transport commands: seeks, jumps and shuttles of the playhead, play
// from the selection, and stop. Play/pause and recording, which the rest of
// the shell shares, are declared in key_actions.hpp.
//
// Design notes:
// - UI thread only. Called from `apply_command`.
// - Without an open output stream there is nothing to move: seeks and jumps
//   do nothing.

#include <cstdint>

namespace vorlane::ui::shell {

struct App;

/// Plays from the time selection's start (or the selected clip's, or 0).
void play_from_selection_start(App& app);
/// Moves the playhead by `seconds` (never before 0).
void scrub_playhead(App& app, double seconds);
/// Two seconds on while playing; plays while stopped.
void shuttle_forward(App& app);
/// The next (or previous) clip edge on the target track.
void jump_to_clip_edge(App& app, bool next);
/// The next (or previous) marker.
void jump_to_marker(App& app, bool next);
/// Ends a recording, stops and rewinds to 0.
void stop_transport(App& app);

}  // namespace vorlane::ui::shell
