/*
 * Draws the top chrome and the bottom toolbar and carries out what they ask for.
 * `install_transport_and_toolbar` puts `show_top_chrome` and `show_bottom_bar` into the shell's
 * hooks, and each of them returns the bar's request. Window actions picked in the menu bar, and
 * F11, are carried out at once inside `show_top_chrome`. The toolbar's requests are carried out
 * later through `apply_toolbar_requests`, each one as a `Command` sent to `apply_command`. The
 * tour overlay reads the rectangles that `place_transport_tour_targets` stores.
 */
#include "ui/shell/frame/bars_hook.hpp"

#include <algorithm>

#include "ui/platform/window_control.hpp"
#include "ui/shell/commands/menu_bar.hpp"
#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/toolkit/keycodes.hpp"

namespace vorlane::ui::shell {
namespace {

// Copies the fields one by one, so the tour targets do not depend on the bars' own rectangle type.
ScreenRect screen_rect(const bars::BarRect& r) {
  return ScreenRect{r.x, r.y, r.w, r.h};
}

}  // namespace

// `kWindowActionNone` (255) and any other value not listed reach `default` and do nothing. The
// full-screen entry flips the window's current state.
void carry_out_window_action(platform::WindowControl& window, std::uint8_t action) {
  switch (action) {
    case kWindowQuit:
      window.request_quit();
      break;
    case kWindowMinimize:
      window.minimise();
      break;
    case kWindowZoom:
      window.toggle_maximise();
      break;
    case kWindowEnterFullScreen:
      window.set_fullscreen(!window.fullscreen());
      break;
    default:
      break;
  }
}

// Repeats are skipped, so holding F11 down toggles full screen once per physical press.
bool full_screen_key_pressed(const toolkit::FrameInput& input) noexcept {
  return std::ranges::any_of(input.keys, [](const toolkit::KeyPress& k) {
    return k.keycode == toolkit::keys::function_key(11) && !k.repeat;
  });
}

// `update_version` is filled only when a check result exists and it reports an update. Otherwise
// it keeps the default of a new `StatusAreaInputs`. The stream state comes from the frame's engine
// view, while the error and the device names are read from the engine itself.
bars::StatusAreaInputs status_area_inputs(const App& app, const toolkit::EngineView& engine) {
  const engine::AudioEngine& e = app.audio.engine;
  bars::StatusAreaInputs in;
  in.fx_panel_open = app.ui.fx_panel_open;
  in.dark_theme = app.settings.dark_theme;
  in.stream_open = engine.stream_open;
  in.engine_error = e.last_error.has_value();
  in.follow_default_output = e.follow_default_output;
  in.output_device_name = e.output_device_name;
  in.input_device_name = e.input_device_name;
  in.output_devices = app.audio.output_devices;
  in.input_devices = app.audio.input_devices;
  in.devices_window_open = std::holds_alternative<AudioDevicesModal>(app.overlay.modal);
  if (app.update.update_check && app.update.update_available) {
    in.update_version = app.update.update_check->latest_version;
  }
  return in;
}

bars::TransportBarRequest show_top_chrome(App& app, const PanelFrame& frame,
                                          platform::WindowControl* window) {
  // Menu bar over the published menu (none before the first build); a
  // clicked window entry leaves its action in the slot.
  std::uint8_t pending_window_action = kWindowActionNone;
  // Taken before the menu draws, so the transport bar can start at the menu's left edge.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // Reset every frame, so it stays 0 when no menu has been published yet.
  app.overlay.menu_bar_bottom = 0.0f;
  if (const PublishedMenuTree menu = published_app_menu(); !menu->empty()) {
    const float y = show_app_menu_button(*menu, frame.palette.text, pending_window_action);
    ImGui::SetCursorScreenPos(ImVec2(origin.x, y));  // the bar starts below the menu bar
    // A required update's scrim leaves it free while the user may save.
    app.overlay.menu_bar_bottom = y;
  }
  // Handled after the menu has drawn, because the clicked entry only writes into
  // `pending_window_action`. With a null window the action is dropped.
  if (window != nullptr && pending_window_action != kWindowActionNone) {
    carry_out_window_action(*window, pending_window_action);
  }
  if (window != nullptr && frame.input != nullptr && full_screen_key_pressed(*frame.input)) {
    window->set_fullscreen(!window->fullscreen());
  }
  bars::StatusAreaInputs status = status_area_inputs(app, frame.engine);
  // Uses the frame's copy of the language, so the status area matches the other panels even if the
  // language changes later in this frame.
  status.language = frame.language;
  const bars::TransportBarInputs in{frame.palette,
                                    frame.language,
                                    frame.engine,
                                    app.doc.project,
                                    static_cast<std::uint8_t>(app.ui.view.edit_tool),
                                    status};
  return bars::show_transport_bar(in);
}

void place_transport_tour_targets(App& app, const bars::TransportBarRequest& request) {
  // Only slots 0, 1 and 5 are written here; the other tour slots are left as they are.
  app.overlay.tour_targets[0] = screen_rect(request.tools);
  app.overlay.tour_targets[1] = screen_rect(request.transport);
  app.overlay.tour_targets[5] = screen_rect(request.meters);
}

bars::ToolbarRequests show_bottom_bar(const App& app, const PanelFrame& frame) {
  // Gets both the frame's language copy (`frame.language`) and the current setting
  // (`app.settings.language`).
  const bars::ToolbarInputs in{
      frame.palette,
      frame.language,
      frame.engine,
      app.jobs.jobs_in_flight,
      app.jobs.status_text,
      app.jobs.status_kind,
      app.settings.language,
      app.settings.keymap_preset,
      std::holds_alternative<ShortcutsCheatSheetModal>(app.overlay.modal),
      app.overlay.tour_state != kTourOff,
      app.chores.memory_mb,
      app.chores.startup_ms,
  };
  return bars::show_bottom_toolbar_frame(in);
}

void apply_toolbar_requests(App& app, const bars::ToolbarRequests& req) {
  // `Unset` means no language was picked this frame.
  if (req.picked_language != toolkit::Language::Unset) {
    // The requests run in a fixed order: language, quick setup, shortcut sheet, tour. Several can
    // run in the same frame.
    apply_command(
        app, Command{CommandCode::SetLanguage, static_cast<std::uint8_t>(req.picked_language)});
  }
  if (req.open_quick_setup) {
    apply_command(app, Command{CommandCode::OpenLanguageOnboarding});
  }
  if (req.toggle_shortcuts) {
    apply_command(app, Command{CommandCode::ToggleShortcutCheatSheet});
  }
  if (req.toggle_tour) {
    apply_command(app, Command{CommandCode::ToggleQuickTour});
  }
}

void install_transport_and_toolbar(ShellHooks& hooks, platform::WindowControl* window) {
  // The lambda captures `window` by value as a raw pointer. That window must outlive the hooks,
  // and it may be null, which `show_top_chrome` handles.
  hooks.show_transport_bar = [window](bars::TransportBarRequest& request, App& app,
                                      const PanelFrame& frame) {
    request = show_top_chrome(app, frame, window);
  };
  hooks.show_bottom_toolbar = [](bars::ToolbarRequests& requests, App& app,
                                 const PanelFrame& frame) {
    requests = show_bottom_bar(app, frame);
  };
}

}  // namespace vorlane::ui::shell
