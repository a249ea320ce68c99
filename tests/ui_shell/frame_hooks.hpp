#pragma once
// The hooks a test needs to run the program's whole frame headless: keys and
// effect shortcuts, the timeline panel, the modal layer, the transport bar
// and toolbar (no window to control) and the menus. Jobs, update threads and
// the tool windows stay out: a frame draws without them.

#include "ui/shell/app/shell_hooks.hpp"

namespace vorlane::ui::shell::testing {

void install_frame_hooks(ShellHooks& hooks);

}  // namespace vorlane::ui::shell::testing
