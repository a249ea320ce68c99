#pragma once
// The timeline panel behind the shell's central-panel dispatch point.

namespace vorlane::ui::shell {

struct ShellHooks;

/// Sets `hooks.show_timeline_panel` to the timeline panel over the App's
/// project, engine and view state. The hook owns the spectrogram tile cache
/// until the App holds one.
void install_timeline_panel(ShellHooks& hooks);

}  // namespace vorlane::ui::shell
