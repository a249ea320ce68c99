#include "ui/shell/frame/app_update.hpp"

#include <algorithm>
#include <variant>

#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/frame/chores.hpp"
#include "ui/shell/frame/panel_layout.hpp"
#include "ui/shell/frame/panel_requests.hpp"
#include "ui/shell/jobs/recording_finish.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::shell {

namespace {

/// Text from outside that ImGui's own widgets draw (name fields, device
/// menus, the status line) may hold characters no UI text has: ask for
/// their glyphs (the toolkit's own text drawing asks by itself).
void want_outside_glyphs(const App& app) {
  for (const model::Track& t : app.doc.project.tracks) {
    toolkit::want_glyphs(t.name);
  }
  for (const model::Marker& m : app.doc.project.markers) {
    toolkit::want_glyphs(m.name);
  }
  for (const auto* list : {&app.audio.output_devices, &app.audio.input_devices}) {
    for (const engine::AudioDeviceInfo& d : *list) {
      toolkit::want_glyphs(d.name);
    }
  }
  toolkit::want_glyphs(app.jobs.status_text);
}

// Copies the names into `out`, reusing its strings' storage.
void assign_names(std::vector<std::string>& out,
                  const std::vector<engine::AudioDeviceInfo>& devices) {
  out.resize(devices.size());
  for (std::size_t i = 0; i < devices.size(); ++i) {
    out[i].assign(devices[i].name);
  }
}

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

void run_queued_menu_commands(App& app) {
  std::vector<MenuCommand> commands;
  for (std::int32_t id : take_menu_ids()) {
    if (auto c = menu_command_for_id(id)) {
      commands.push_back(*c);
    }
  }
  for (const MenuCommand& c : commands) {
    run_menu_command(app, c);
  }
}

void frame_steps_before_panels(App& app, FrameContext& frame) {
  // 3. Job messages, spectrogram tiles first.
  timeline::take_spectrogram_tiles(app.ui.spectrogram_cache);
  if (app.hooks.poll_app_messages) {
    app.hooks.poll_app_messages(app);
  }
  // 4. Dropped files.
  if (!frame.input.dropped_files.empty() && app.hooks.spawn_import) {
    std::vector<std::filesystem::path> paths(frame.input.dropped_files.begin(),
                                             frame.input.dropped_files.end());
    app.hooks.spawn_import(app, std::move(paths));
  }
  frame.input.dropped_files.clear();
  // 5. Shortcuts.
  if (app.hooks.handle_shortcuts) {
    app.hooks.handle_shortcuts(app, frame.input);
  }
  // 6. Selection range: left alone while playback runs without looping.
  engine::AudioEngine& e = app.audio.engine;
  const bool stream = output_stream_open(e);
  const bool playing = stream && e.shared()->playing.load(std::memory_order_acquire);
  if (app.doc.project.loop_enabled || !stream || !playing) {
    sync_selection_range(app);
  }
  // A recording that can no longer write ends now, not at the user's stop.
  end_recording_after_write_failure(app);
  // 7. Engine.
  sync_engine_snapshot(app);
  if (stream) {
    // The analyser watches the track the effects panel shows, so its meter
    // and spectrum belong to the settings on screen.
    const model::Track* shown = fx_target_track(app);
    e.set_analysis_target(shown != nullptr ? std::optional(shown->id) : std::nullopt,
                          app.ui.fx_panel_master_tab);
  }
  // 8. Chores.
  run_chores(app);
}

bool refresh_menu_model(App& app, bool text_focus) {
  // Gathered into the record of an earlier frame, so a steady frame copies
  // the device names without allocating.
  MenuInputs& fresh = app.ui.menu_scratch;
  gather_menu_inputs(fresh, app, text_focus);
  if (app.ui.menu_cache && *app.ui.menu_cache == fresh) {
    return false;
  }
  if (app.hooks.build_app_menu) {
    app.hooks.build_app_menu(app, fresh);
  }
  if (!app.ui.menu_cache) {
    app.ui.menu_cache.emplace();
  }
  std::swap(*app.ui.menu_cache, fresh);
  return true;
}

std::chrono::milliseconds repaint_delay(const App& app) noexcept {
  const engine::AudioEngine& e = app.audio.engine;
  if (e.recording.has_value() || app.jobs.jobs_in_flight != 0) {
    return kRepaintBusy;
  }
  // The update window turns a spinner while its check or download runs.
  if (std::holds_alternative<SoftwareUpdateModal>(app.overlay.modal) &&
      (app.update.update_check_in_flight || app.update.update_install_in_flight)) {
    return kRepaintBusy;
  }
  if (output_stream_open(e)) {
    const engine::EngineShared& s = *e.shared();
    if (s.playing.load(std::memory_order_relaxed)) {
      return kRepaintBusy;
    }
    const float peak = std::max(s.out_peak_left.load(std::memory_order_relaxed),
                                s.out_peak_right.load(std::memory_order_relaxed));
    if (peak > kMeterActivityPeak) {
      return kRepaintBusy;
    }
  }
  return kRepaintIdle;
}

std::chrono::milliseconds app_update(App& app, FrameContext& frame) {
  run_queued_menu_commands(app);
  // Later steps of this frame may change the theme or the language; the
  // panels of this frame keep the ones it started with.
  const toolkit::ThemePalette palette = app.settings.palette;
  const toolkit::Language language = app.settings.language;
  frame_steps_before_panels(app, frame);
  want_outside_glyphs(app);
  // Every panel of the frame reads the engine through one view, taken after
  // the commands and chores above and before anything is drawn.
  const PanelRequests requests =
      show_panels(app, PanelFrame{palette, language, &frame.input,
                                  engine_view_of(app.audio.engine, app.audio.recording_bins)});
  if (app.hooks.show_modals) {
    app.hooks.show_modals(app, frame.input);
  }
  if (app.overlay.tour_state != kTourOff && app.hooks.show_tour_overlay) {
    app.hooks.show_tour_overlay(app, frame.input);
  }
  // Once, at the end: no panel or window of this frame drew a state another
  // one's request had already changed.
  apply_panel_requests(app, requests, language);
  refresh_menu_model(app, frame.text_focus);
  return repaint_delay(app);
}

}  // namespace vorlane::ui::shell
