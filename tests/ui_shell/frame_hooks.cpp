/*
 * Fills the given ShellHooks with each installer a headless whole-frame test needs, and each
 * installer sets its own part of the shell.
 */
#include "frame_hooks.hpp"

#include "ui/shell/frame/bars_hook.hpp"
#include "ui/shell/frame/timeline_panel_hook.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/menu_commands.hpp"

namespace vorlane::ui::shell::testing {

void install_frame_hooks(ShellHooks& hooks) {
  install_keyboard_and_effects(hooks);
  install_timeline_panel(hooks);
  install_modal_layer(hooks);
  // The transport bar and toolbar get no window control to act on.
  install_transport_and_toolbar(hooks, nullptr);
  install_menus(hooks);
}

}  // namespace vorlane::ui::shell::testing
