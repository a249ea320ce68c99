#pragma once
// The effects side panel behind the shell's side-panel dispatch point.

namespace vorlane::ui::shell {

struct ShellHooks;

/// Sets `hooks.show_track_fx_panel` to the effects panel over the App's
/// project, selected track, spectrogram settings, tab and card flags.
void install_fx_panel(ShellHooks& hooks);

}  // namespace vorlane::ui::shell
