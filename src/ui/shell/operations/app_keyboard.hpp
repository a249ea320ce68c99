#pragma once
// The keyboard shortcuts, the offline effects and the demo clips plugged into
// the App: the App-level forms of those operations and the hooks that the
// per-frame update and the panel requests call.

#include <string_view>

#include "ui/shell/app/app.hpp"
#include "ui/shell/operations/offline_effects.hpp"
#include "ui/toolkit/frame_input.hpp"

namespace vorlane::ui::shell {

/// Renders the effect into the selection (or the whole project); the outcome
/// is the status line, and a change clears the stale spectrogram tiles.
void apply_offline_effect(App& app, const OfflineEffect& effect, std::string_view display_name);

/// Adds the three demo tracks; the chirp's track becomes the selected track
/// and the view fits the whole project. Fails silently.
void load_demo_clips(App& app);

/// The frame's keyboard: gating by text focus, tour and modal, then at most
/// one binding of the App's keymap preset.
void handle_shortcuts(App& app, toolkit::FrameInput& input);

/// Fills the hooks of the parts above.
void install_keyboard_and_effects(ShellHooks& hooks);

}  // namespace vorlane::ui::shell
