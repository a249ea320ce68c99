#pragma once
// The timeline panel behind the shell's central-panel dispatch point.

namespace vorlane::ui::shell {

struct ShellHooks;

/// Sets `hooks.show_timeline_panel` to the timeline panel over the App's
/// project, engine, view state and spectrogram tiles, and
/// `hooks.clear_spectrogram_cache` to the clear of the App's tile cache.
void install_timeline_panel(ShellHooks& hooks);

}  // namespace vorlane::ui::shell
