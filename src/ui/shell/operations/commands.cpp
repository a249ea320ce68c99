/*
 * Turns each `Command` value into its effect on the shared `App`. `apply_command` switches on the
 * command code and takes one of two routes: it changes the project (`app.doc`), the view
 * (`app.ui`), the engine (`app.audio`) or the modal and tour state (`app.overlay`) directly, or it
 * hands off to the helpers here and to the editing and transport operations. Menu entries and key
 * actions are first translated by `command_for_menu` and `command_for_key_action`, then take the
 * same path. Some commands read their operand from `c.arg`, `c.amount` or `c.index`. Outcomes are
 * reported through toasts or the status line.
 */
#include "ui/shell/operations/apply_command.hpp"
#include "ui/shell/operations/key_actions.hpp"

// Index: helpers (zoom, quick tour); the menu's device, export and
// tool-window helpers; apply_command; pure helpers (click, formatting). The
// editing commands are in edit_operations.cpp, the transport's in
// transport_operations.cpp, their texts in command_texts.hpp.

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"
#include "engine/output_stream.hpp"
#include "engine/output_switch.hpp"
#include "engine/recorder.hpp"
#include "media/generators.hpp"
#include "media/noise_profile_learner.hpp"
#include "model/navigation.hpp"
#include "model/tracks.hpp"
#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/app/ui_language.hpp"
#include "ui/shell/commands/command_texts.hpp"
#include "ui/shell/commands/menu_model.hpp"
#include "ui/shell/commands/menu_texts.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/jobs/jobs.hpp"
#include "ui/shell/jobs/recording_finish.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/edit_operations.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/shell/operations/operation_helpers.hpp"
#include "ui/shell/operations/transport_operations.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/view_navigation.hpp"
#include "ui/toolkit/local_format.hpp"
#include "ui/toolkit/time_format.hpp"

namespace vorlane::ui::shell {
using namespace operation_detail;

namespace {

// ---- helpers ---------------------------------------------------------------

void zoom_about_centre(timeline::TimelineViewState& v, double factor) {
  // The anchor is the lane's middle. The width is converted to double before halving, so an odd
  // width such as 801 gives 400.5 rather than a truncated 400.
  timeline::zoom_about(v, factor, static_cast<double>(v.lane_width) / 2.0);
}

void zoom_to_selection_or_fit(App& app) {
  const model::Timeline& p = app.doc.project;
  // `selection_counts` decides whether the selection is worth zooming to. An absent or empty
  // selection falls back to fitting the whole project.
  if (model::selection_counts(p.selection)) {
    timeline::zoom_to_selection(app.ui.view, p.selection.start, p.selection.end, p.sample_rate);
  } else {
    timeline::zoom_to_fit(app.ui.view, p);
  }
}

}  // namespace

void start_quick_tour(App& app) {
  // Any open window is closed first so the tour starts on a clear screen.
  close_modal(app);
  // True once any track holds a clip. A project with no tracks gives false, so the demo loads.
  const bool has_clip = std::ranges::any_of(app.doc.project.tracks,
                                            [](const model::Track& t) { return !t.clips.empty(); });
  if (!has_clip && app.hooks.load_demo_clips) {
    app.hooks.load_demo_clips(app);
    // Runs only after the hook has run, so the engine snapshot is refreshed just when the project
    // may have changed.
    sync_engine_snapshot(app);
  }
  // Always resets to the first step, so starting while a tour already runs restarts it from the
  // beginning.
  app.overlay.tour_step = 0;
  app.overlay.tour_state = kTourRunning;
}

void close_modal_on_request(App& app) {
  // The update window refuses to close while an install is in flight or while the update holds the
  // program; any other window closes as usual.
  if (std::holds_alternative<SoftwareUpdateModal>(app.overlay.modal) &&
      (app.update.update_install_in_flight || update_holds_program(app))) {
    return;
  }
  close_modal(app);
}

namespace {

void toggle_quick_tour(App& app) {
  // Every state other than `kTourOff` counts as active, so toggling ends it. Otherwise the tour
  // starts, which may load demo clips.
  if (app.overlay.tour_state != kTourOff) {
    app.overlay.tour_state = kTourOff;  // ends it; the tour-seen file stays unwritten
  } else {
    start_quick_tour(app);
  }
}

// ---- the menu's device, export and tool-window helpers ---------------------------

using MC = CommandCode;

// Opens the tool window of a command in place of whatever was open. A
// window's measurement starts once it is open: opening closes the one
// before, and with it what that one had started.
void open_tool_window(App& app, CommandCode code) {
  // Read only by the two measuring cases below.
  const model::Timeline& p = app.doc.project;
  switch (code) {
    case MC::ToggleShortcutCheatSheet:
      // The cheat sheet is the only window here that toggles; every other case opens its window,
      // replacing the current one.
      if (std::holds_alternative<ShortcutsCheatSheetModal>(app.overlay.modal)) {
        close_modal(app);
      } else {
        open_modal(app, ShortcutsCheatSheetModal{});
      }
      break;
    case MC::CheckForUpdates:
      open_modal(app, SoftwareUpdateModal{});
      break;
    case MC::ExportMarkerSegments:
      open_modal(app, ExportByMarkersModal{});
      break;
    case MC::NormalizeLoudness: {
      // Measured off the UI thread; the window shows it once it is in.
      LoudnessNormalizeModal w;
      // Opens in the measuring state so the window has something to show before the result
      // arrives.
      w.measuring = true;
      open_modal(app, w);
      // Requested after `open_modal`, so the close of the previous window that `open_modal`
      // performs cannot cancel this request.
      app.overlay.measures.request_loudness(measure_key(app), p);
      break;
    }
    case MC::TruncateSilence:
      open_modal(app, TruncateSilenceModal{});
      app.overlay.measures.request_silence(measure_key(app), p);
      break;
    case MC::ChangeTempo:
    case MC::ChangePitch:
    case MC::ChangeSpeed: {
      TimePitchModal w;
      // `mode` is the code's offset from `ChangeTempo`, so `ChangeTempo` gives 0. The values for
      // pitch and speed follow from their positions in `CommandCode`.
      w.mode = static_cast<std::uint8_t>(static_cast<std::uint8_t>(code) -
                                         static_cast<std::uint8_t>(MC::ChangeTempo));
      open_modal(app, w);
      break;
    }
    case MC::Amplify:
      open_modal(app, AmplifySelectionModal{});
      break;
    case MC::NormalizePeak:
      open_modal(app, PeakNormalizeModal{});
      break;
    case MC::GenerateTone:
      open_modal(app, GenerateToneModal{});
      break;
    case MC::GenerateChirp:
      open_modal(app, GenerateChirpModal{});
      break;
    case MC::GenerateNoise:
      open_modal(app, GenerateWhiteNoiseModal{});
      break;
    // Codes with no tool window are ignored.
    default:
      break;
  }
}

// The audio devices window: the menu's form lists into the App first; the
// keyboard's lists afresh for the window only.
void open_audio_devices(App& app, bool keep_app_lists) {
  // With `keep_app_lists`, the devices are queried into local lists and moved into the window, and
  // the App's own lists are left as they were.
  if (keep_app_lists) {
    const engine::AudioEngine& e = app.audio.engine;
    std::vector<engine::AudioDeviceInfo> outputs;
    std::vector<engine::AudioDeviceInfo> inputs;
    // Without a device backend, both lists stay empty and the window opens with nothing to choose.
    if (e.devices) {
      outputs = engine::list_output_devices(*e.devices);
      inputs = engine::list_input_devices(*e.devices);
    }
    open_modal(app, AudioDevicesModal{std::move(outputs), std::move(inputs)});
    return;
  }
  // Refreshes the App's lists first. The index-based `SelectOutputDevice` and `SelectInputDevice`
  // commands read those lists, so their indices then match what the window was given.
  refresh_audio_devices(app);
  open_modal(app, AudioDevicesModal{app.audio.output_devices, app.audio.input_devices});
}

std::string_view text(const App& app, MenuText t) {
  // Resolves the menu text in the current UI language.
  return menu_text(t, app.settings.language);
}

// The export formats of the menu.
const media::ExportFormat kWav16{media::ExportWav{media::WavSampleType::Int16Dithered}};
const media::ExportFormat kWav24{media::ExportWav{media::WavSampleType::Int24}};
const media::ExportFormat kWav32{media::ExportWav{media::WavSampleType::Float32}};
const media::ExportFormat kFlac24{media::ExportFlac{}};
const media::ExportFormat kM4a256{media::ExportM4a{256}};

}  // namespace

void set_keymap_preset(App& app, std::uint8_t arg) {
  // Only values 0 to 3 are accepted. Anything larger returns with no status and no saved setting.
  if (arg > 3) {
    return;
  }
  const auto preset = static_cast<KeymapPreset>(arg);
  app.settings.keymap_preset = arg;
  // Persisted before the status is shown; the save has no result to check.
  save_keymap_preset(preset);
  set_status(app,
             format_keymap_switched(app.settings.language, toolkit::keymap_preset_name(preset)),
             kStatusInfo);
}

namespace {

// The pointer to member lets one helper flip any boolean switch of the timeline. `mark_edited`
// flags the project as changed after the flip.
void flip_project_switch(App& app, bool model::Timeline::*field) {
  model::Timeline& p = app.doc.project;
  p.*field = !(p.*field);
  p.mark_edited();
}

void play_test_chime(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  // The tone is requested only with an open stream, but the status is set either way, so it names
  // a device even when nothing sounds.
  if (output_stream_open(e)) {
    engine::request_test_tone(e);
  }
  const std::string device =
      e.follow_default_output ? std::string("Default") : e.output_device_name.value_or("Default");
  set_status(app, toolkit::fill_text(text(app, MenuText::TestChime), device), kStatusInfo);
}

void refresh_devices_command(App& app) {
  refresh_audio_devices(app);
  // The placeholders receive a fixed "WASAPI" string and the sizes of the lists just refreshed.
  set_status(app,
             toolkit::fill_text(text(app, MenuText::RefreshedDevices), "WASAPI",
                                app.audio.output_devices.size(), app.audio.input_devices.size()),
             kStatusInfo);
}

void select_output(App& app, std::optional<std::string> name) {
  // A `nullopt` name selects the default output. Both the status text and its error level come
  // from the switch result.
  const engine::OutputSwitchStatus s =
      engine::select_output_device(app.audio.engine, app.doc.project, name);
  set_status(app, s.text, s.is_error ? kStatusError : kStatusInfo);
}

void select_input(App& app, std::uint64_t index) {
  // An out-of-range index is ignored quietly. With two input devices, index 2 returns without a
  // status.
  if (index >= app.audio.input_devices.size()) {
    return;
  }
  const std::string name = app.audio.input_devices[index].name;
  engine::set_input_device(app.audio.engine, name);
  set_status(app, toolkit::fill_text(text(app, MenuText::InputChosen), name), kStatusInfo);
}

void capture_noise_profile(App& app) {
  auto learned = media::learn_noise_profile(app.doc.project);
  // On failure, the error value itself becomes the status line.
  if (learned) {
    set_status(app, text(app, MenuText::CapturedNoiseProfile), kStatusInfo);
  } else {
    set_status(app, learned.error(), kStatusError);
  }
}

void apply_noise_reduction(App& app) {
  const model::Timeline& p = app.doc.project;
  // Without a captured profile, the command does nothing and shows no status.
  if (!p.noise_profile) {
    return;
  }
  dsp::NoiseReductionConfig config;  // 12 dB, sensitivity 2, 2 bins
  // The selected track's own noise-reduction settings replace the defaults. With no selected
  // track, or an id that no longer resolves, the defaults stay.
  if (app.ui.view.selected_track) {
    if (const model::Track* t = p.find_track(*app.ui.view.selected_track)) {
      config = t->fx.noise_reduction;
    }
  }
  OfflineEffect fx{OfflineEffect::NoiseReduction{
      std::make_shared<const dsp::NoiseProfile>(*p.noise_profile), config}};
  apply_offline_effect(app, fx, "Noise Reduction");
}

void generate_silence(App& app) {
  // Generates silence at the project rate; `insert_generated_asset` places it at the playhead or
  // reports the error.
  insert_generated_asset(app, media::generate_silence_asset(app.doc.project.sample_rate));
}

void load_demo_session(App& app) {
  // Runs the hook whether or not clips exist, and does nothing when no hook is set.
  if (app.hooks.load_demo_clips) {
    app.hooks.load_demo_clips(app);
  }
}

}  // namespace

// ---- apply_command -----------------------------------------------------------------

void apply_command(App& app, const Command& c) {
  using C = CommandCode;
  model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  engine::AudioEngine& e = app.audio.engine;
  // True only when `arg` equals `kAnnounce`. The commands that read this flag show their toast
  // only then.
  const bool announce = c.arg == kAnnounce;
  switch (c.code) {
    // ---- program, settings and windows ----
    case C::OpenAudioDevices:
      open_audio_devices(app, c.arg == kKeepDeviceLists);
      break;
    case C::ToggleShortcutCheatSheet:
    case C::ExportMarkerSegments:
    case C::NormalizeLoudness:
    case C::TruncateSilence:
    case C::ChangeTempo:
    case C::ChangePitch:
    case C::ChangeSpeed:
    case C::Amplify:
    case C::NormalizePeak:
    case C::GenerateTone:
    case C::GenerateChirp:
    case C::GenerateNoise:
      open_tool_window(app, c.code);
      break;
    case C::OpenLanguageOnboarding:
      open_language_onboarding(app);
      break;
    case C::StartQuickTour:
      start_quick_tour(app);
      break;
    case C::ToggleQuickTour:
      toggle_quick_tour(app);
      break;
    case C::CheckForUpdates:
      // The update window opens even when no update-check hook is set; the check itself starts
      // only through the hook.
      open_tool_window(app, c.code);
      if (app.hooks.spawn_update_check) {
        app.hooks.spawn_update_check(app, true);
      }
      break;
    case C::SetLanguage:
      // The argument is cast to a language here without a range check.
      set_language(app, static_cast<toolkit::Language>(c.arg));
      break;
    case C::SetKeymapPreset:
      set_keymap_preset(app, c.arg);
      break;
    case C::ToggleDarkMode:
      // `toggle_theme` receives the dark-theme flag, and its result becomes the palette.
      app.settings.palette = toggle_theme(app.settings.dark_theme);
      break;
    case C::CloseModal:
      close_modal_on_request(app);
      break;
    // Both codes are accepted and deliberately do nothing.
    case C::NoAction:
    case C::OpenAudioUnitBrowser:
      break;
    // ---- project files, import, export ----
    case C::NewProject:
      new_project(app);
      break;
    case C::OpenProject:
      show_open_project_dialog(app);
      break;
    case C::ImportAudio:
      show_import_dialog(app);
      break;
    case C::LoadDemoSession:
      load_demo_session(app);
      break;
    case C::SaveProject:
      // The flag is false for Save and true for Save As.
      spawn_project_save(app, false);
      break;
    case C::SaveProjectAs:
      spawn_project_save(app, true);
      break;
    case C::ExportMixdownWav24:
      // The third argument is false for whole-mix exports and true for the selection exports
      // below.
      spawn_export_mixdown(app, kWav24, false);
      break;
    case C::ExportMixdownM4a:
      spawn_export_mixdown(app, kM4a256, false);
      break;
    case C::ExportMixdownWav16:
      spawn_export_mixdown(app, kWav16, false);
      break;
    case C::ExportMixdownWav32:
      spawn_export_mixdown(app, kWav32, false);
      break;
    case C::ExportMixdownFlac24:
      spawn_export_mixdown(app, kFlac24, false);
      break;
    case C::ExportSelectionWav24:
      spawn_export_mixdown(app, kWav24, true);
      break;
    case C::ExportSelectionFlac24:
      spawn_export_mixdown(app, kFlac24, true);
      break;
    case C::ExportSelectionM4a:
      spawn_export_mixdown(app, kM4a256, true);
      break;
    case C::ExportStemsWav24:
      spawn_export_stems(app, kWav24);
      break;
    case C::ExportStemsFlac24:
      spawn_export_stems(app, kFlac24);
      break;
    case C::ExportStemsM4a:
      spawn_export_stems(app, kM4a256);
      break;
    // ---- editing ----
    case C::NewAudioTrack:
      new_audio_track(app, announce);
      break;
    case C::Undo:
      // Toasts only when undo reports a change, so an empty history stays silent.
      if (model::undo(p)) {
        toast_tr(app, kUndoText);
      }
      break;
    case C::Redo:
      if (model::redo(p)) {
        toast_tr(app, kRedoText);
      }
      break;
    case C::CutSelection:
      // When nothing is cut, the existing clipboard is kept rather than cleared.
      if (auto cb = model::cut_selection(p)) {
        app.doc.clipboard = std::move(*cb);
        toast_tr(app, kCutText);
      }
      break;
    case C::CopySelection:
      if (auto cb = model::copy_selection(p)) {
        app.doc.clipboard = std::move(*cb);
        toast_tr(app, kCopiedText);
      }
      break;
    case C::PasteAtPlayhead:
      paste_at_playhead(app);
      break;
    case C::DuplicateClip:
      duplicate_selected_clip(app);
      break;
    case C::DeleteSelection:
      delete_selection(app, false);
      break;
    case C::RippleDeleteSelection:
      delete_selection(app, true);
      break;
    case C::DeleteSelectionOrClip:
      // A nonzero `arg` means ripple; the same rule holds for the two trims below.
      delete_selection_or_clip(app, c.arg != 0);
      break;
    case C::SelectAll:
      select_all(app);
      break;
    case C::SelectNone:
      // Clears the selection without an undo snapshot or `mark_edited`, the same as the other
      // selection changes here.
      p.selection = {};
      break;
    case C::SplitAtPlayhead:
      split_at_playhead(app);
      break;
    case C::TrimClipStartToPlayhead:
      trim_clip_start(app, c.arg != 0);
      break;
    case C::TrimClipEndToPlayhead:
      trim_clip_end(app, c.arg != 0);
      break;
    case C::FadeInToPlayhead:
      fade_to_playhead(app, true);
      break;
    case C::FadeOutFromPlayhead:
      fade_to_playhead(app, false);
      break;
    case C::AddMarkerAtPlayhead:
      add_marker_at_playhead(app);
      break;
    case C::ToggleVolumeAutomation:
      toggle_volume_automation(app);
      break;
    case C::ToggleAutoCrossfade:
      flip_project_switch(app, &model::Timeline::auto_crossfade);
      break;
    case C::ToggleSnapZeroCrossing:
      flip_project_switch(app, &model::Timeline::snap_zero_crossing);
      break;
    case C::SetMarkIn:
      set_mark_in(app);
      break;
    case C::SetMarkOut:
      set_mark_out(app);
      break;
    case C::SelectClipAtPlayhead:
      select_clip_at_playhead(app);
      break;
    case C::NudgeClip:
      // `amount` is a count of milliseconds, truncated toward zero by the cast: 12.7 becomes 12.
      nudge_clip(app, static_cast<std::int64_t>(c.amount));
      break;
    case C::ToggleMute:
      track_switch(app, &model::Track::muted, "Muted", "Unmuted");
      break;
    case C::ToggleSolo:
      track_switch(app, &model::Track::solo, "Solo ON", "Solo OFF");
      break;
    case C::ToggleArm:
      // Mute and solo use fixed English words; arming uses translated texts.
      track_switch(app, &model::Track::armed, toolkit::tr(app.settings.language, kArmedText),
                   toolkit::tr(app.settings.language, kDisarmedText));
      break;
    case C::CycleViewMode:
      cycle_view_mode(app);
      break;
    case C::SetMasterGain:
      // The value is taken straight from `amount` in dB, narrowed to float, with no clamping here.
      p.master_gain_db = static_cast<float>(c.amount);
      p.mark_edited();
      break;
    // ---- effects ----
    case C::OpenMasterBus:
      app.ui.fx_panel_open = true;
      app.ui.fx_panel_master_tab = true;
      break;
    case C::EffectFadeIn:
      apply_offline_effect(app, {OfflineEffect::FadeIn{}}, "Fade In");
      break;
    case C::EffectFadeOut:
      apply_offline_effect(app, {OfflineEffect::FadeOut{}}, "Fade Out");
      break;
    case C::EffectReverse:
      apply_offline_effect(app, {OfflineEffect::Reverse{}}, "Reverse");
      break;
    case C::EffectSilence:
      apply_offline_effect(app, {OfflineEffect::Silence{}}, "Silence");
      break;
    case C::SilenceSelection:
      silence_selection(app);
      break;
    case C::EffectInvert:
      apply_offline_effect(app, {OfflineEffect::Invert{}}, "Invert");
      break;
    case C::EffectRemoveDcOffset:
      apply_offline_effect(app, {OfflineEffect::RemoveDcOffset{}}, "Remove DC Offset");
      break;
    case C::CaptureNoiseProfile:
      capture_noise_profile(app);
      break;
    case C::ApplyNoiseReduction:
      apply_noise_reduction(app);
      break;
    case C::GenerateSilence:
      generate_silence(app);
      break;
    // ---- view ----
    case C::ZoomIn:
      // `amount` is the zoom factor. `ZoomOut` passes its reciprocal, so the same amount, such as
      // 2.0 in and 0.5 out, returns to the previous scale.
      zoom_about_centre(v, c.amount);
      break;
    case C::ZoomOut:
      zoom_about_centre(v, 1.0 / c.amount);
      break;
    case C::ZoomToSelectionOrFit:
      zoom_to_selection_or_fit(app);
      break;
    case C::ZoomFitAll:
      timeline::zoom_to_fit(v, p);
      break;
    case C::ToggleFxPanel:
      app.ui.fx_panel_open = !app.ui.fx_panel_open;
      break;
    case C::ShowFxPanelTab:
      app.ui.fx_panel_open = true;
      // A nonzero `arg` selects the master tab; zero selects the other tab.
      app.ui.fx_panel_master_tab = c.arg != 0;
      break;
    case C::ToggleAutoScroll:
      v.follow_playhead = !v.follow_playhead;
      if (announce) {
        toast_tr(app, v.follow_playhead ? kFollowOnText : kFollowOffText);
      }
      break;
    case C::ToggleSmartSnap:
      v.smart_snap = !v.smart_snap;
      if (announce) {
        toast_tr(app, v.smart_snap ? kSnapOnText : kSnapOffText);
      }
      break;
    case C::SelectEditTool:
      // The argument is clamped to at most 2, so 7 selects tool 2.
      v.edit_tool = static_cast<timeline::EditTool>(std::min<std::uint8_t>(c.arg, 2));
      break;
    case C::SelectAdjacentTrack:
      select_adjacent_track(app, c.arg != 0);
      break;
    // ---- transport ----
    case C::TogglePlayback:
      toggle_playback(app);
      break;
    case C::PlayFromSelectionStart:
      if (output_stream_open(e)) {
        play_from_selection_start(app);
      }
      break;
    case C::ShuttleRewind:
      // Rewinds two seconds: at 48000 Hz the offset is -96000 frames.
      seek_if_open(app,
                   offset_frame(playhead_position(e), -static_cast<std::int64_t>(2 * rate_of(p))));
      break;
    case C::ShuttleStop:
      // While recording, stop finishes the recording; otherwise it pauses an open stream.
      if (e.recording) {
        finish_recording(app);
      } else if (output_stream_open(e)) {
        e.pause();
      }
      break;
    case C::ShuttleForward:
      shuttle_forward(app);
      break;
    case C::StopTransport:
      stop_transport(app);
      break;
    case C::ToggleRecording:
      toggle_recording(app);
      break;
    case C::JumpToStart:
      seek_if_open(app, 0);
      break;
    case C::JumpToEnd:
      seek_if_open(app, model::project_end_frame(p.tracks));
      break;
    case C::ScrubPlayhead:
      scrub_playhead(app, c.amount);
      break;
    case C::JumpToClipEdge:
      jump_to_clip_edge(app, c.arg != 0);
      break;
    case C::JumpToMarker:
      jump_to_marker(app, c.arg != 0);
      break;
    case C::ToggleLoop:
      model::toggle_loop(p);
      break;
    case C::LoopSelection:
      if (model::loop_to_selection(p)) {
        toast_tr(app, kLoopSelectionText);
      }
      break;
    case C::ResetLoudnessMeters:
      e.reset_meters();  // nothing without a stream
      // The fixed English status appears whether or not a stream reset anything.
      set_status(app, "Reset Integrated LUFS & True Peak meters.", kStatusInfo);
      break;
    // ---- audio devices ----
    case C::PlayTestChime:
      play_test_chime(app);
      break;
    case C::RefreshAudioDevices:
      refresh_devices_command(app);
      break;
    case C::UseDefaultOutput:
      select_output(app, std::nullopt);
      break;
    case C::SelectOutputDevice:
      // An index outside the App's output list is ignored quietly.
      if (c.index < app.audio.output_devices.size()) {
        select_output(app, app.audio.output_devices[c.index].name);
      }
      break;
    case C::SelectInputDevice:
      select_input(app, c.index);
      break;
    case C::ToggleMonoMonitor:
      toggle_mono_monitor(app, announce);
      break;
  }
}

// ---- pure helpers ------------------------------------------------------------

bool primary_click_released() {
  // Without an ImGui context it reports no click, so it can be called before the UI exists.
  if (ImGui::GetCurrentContext() == nullptr) {
    return false;
  }
  const ImGuiIO& io = ImGui::GetIO();
  // A click is a release whose largest drag stayed within the threshold. Squares are compared to
  // avoid a square root: with a threshold of 6, the limit is 36.
  return io.MouseReleased[0] &&
         io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold;
}

std::string format_minutes_seconds(std::uint64_t frames, std::uint32_t rate) {
  // A rate of 0 is treated as 1 to avoid dividing by zero. At 48000 Hz, 96000 frames give 2.0 s.
  const double t = static_cast<double>(frames) / static_cast<double>(rate == 0 ? 1 : rate);
  return toolkit::format_min_sec(t, 3, 2);
}

void run_menu_command(App& app, const MenuCommand& command) {
  // Menu commands and key actions both go through the same switch as direct commands.
  apply_command(app, command_for_menu(command));
}

void run_key_action(App& app, const KeyAction& action) {
  apply_command(app, command_for_key_action(action));
}

}  // namespace vorlane::ui::shell
