/*
 * Copies the App's project, engine, view and settings state into a MenuInputs snapshot, which the
 * menu builder reads instead of the App. The in-place overload reuses the snapshot's strings from
 * one call to the next. The by-value overload wraps it to make a fresh snapshot.
 */
#include "ui/shell/menu_inputs.hpp"

#include "ui/shell/app.hpp"

namespace vorlane::ui::shell {

namespace {

// Copies the names into `out`, reusing its strings' storage.
void assign_names(std::vector<std::string>& out,
                  const std::vector<engine::AudioDeviceInfo>& devices) {
  // Resizing first makes the list length match the device count: shrinking drops surplus names,
  // and growing adds empty strings that the loop then fills.
  out.resize(devices.size());
  for (std::size_t i = 0; i < devices.size(); ++i) {
    out[i].assign(devices[i].name);
  }
}

// Three cases keep the optional in step with the source: no source name clears it, an existing
// string is overwritten in place, and an empty optional gets a copy.
void assign_name(std::optional<std::string>& out, const std::optional<std::string>& name) {
  if (!name) {
    out.reset();
  } else if (out) {
    out->assign(*name);
  } else {
    out = name;
  }
}

}  // namespace

void gather_menu_inputs(MenuInputs& m, const App& app, bool text_focus) {
  const model::Timeline& p = app.doc.project;
  const engine::AudioEngine& e = app.audio.engine;
  assign_names(m.output_device_names, app.audio.output_devices);
  assign_names(m.input_device_names, app.audio.input_devices);
  assign_name(m.current_output_device, e.output_device_name);
  assign_name(m.current_input_device, e.input_device_name);
  m.marker_count = p.markers.size();
  m.can_undo = !p.undo_stack.empty();
  m.can_redo = !p.redo_stack.empty();
  m.has_time_selection = model::selection_counts(p.selection);
  m.has_tracks = !p.tracks.empty();
  m.has_noise_profile = p.noise_profile != nullptr;
  m.fx_panel_open = app.ui.fx_panel_open;
  m.follow_playhead = app.ui.view.follow_playhead;
  m.smart_snap = app.ui.view.smart_snap;
  m.auto_crossfade = p.auto_crossfade;
  m.snap_zero_crossing = p.snap_zero_crossing;
  m.dark_theme = app.settings.dark_theme;
  m.text_input_focused = text_focus;
  m.follow_default_output = e.follow_default_output;
  m.mono_monitor = p.master_fx.mono_monitor;
  m.keymap_preset = app.settings.keymap_preset;
  m.language = static_cast<std::uint8_t>(app.settings.language);
}

MenuInputs gather_menu_inputs(const App& app, bool text_focus) {
  MenuInputs m;
  gather_menu_inputs(m, app, text_focus);
  return m;
}

}  // namespace vorlane::ui::shell
