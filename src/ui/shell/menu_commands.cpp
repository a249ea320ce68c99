/*
 * Carries out the application's menu commands on the `App`. `run_menu_command` switches on the
 * command's `MenuCode` and handles each code in one of four ways. Some open a modal tool window,
 * which replaces whatever modal was open. Some run the same key action a shortcut runs, through a
 * short-lived `CommandHost` that forwards the key actions' `ShellHost` requests to App-level
 * functions. The rest change the project, view, settings or audio engine directly and usually
 * report in the shared status line. `install_menus` puts the handler and the menu builder into
 * `ShellHooks`.
 */
#include "ui/shell/menu_commands.hpp"

// Index: the bridge to the key actions; device, view and edit commands; the
// App-level operations; the handler; install_menus.

#include <fmt/format.h>

#include <algorithm>

#include "engine/output_stream.hpp"
#include "engine/output_switch.hpp"
#include "engine/recorder.hpp"
#include "media/generators.hpp"
#include "media/noise_profile_learner.hpp"
#include "media/silence_truncation.hpp"
#include "media/time_pitch_render.hpp"
#include "model/clip_edit.hpp"
#include "model/tracks.hpp"
#include "ui/shell/app_keyboard.hpp"
#include "ui/shell/job_messages.hpp"
#include "ui/shell/jobs.hpp"
#include "ui/shell/key_actions.hpp"
#include "ui/shell/menu_model.hpp"
#include "ui/shell/menu_texts.hpp"
#include "ui/shell/modal_actions.hpp"
#include "ui/shell/modal_layer.hpp"
#include "ui/shell/quick_tour.hpp"
#include "ui/shell/settings_files.hpp"
#include "ui/shell/ui_language.hpp"
#include "ui/timeline/timeline_panel.hpp"
#include "ui/timeline/view_navigation.hpp"

namespace vorlane::ui::shell {
namespace {

using C = MenuCode;
using toolkit::Language;

/// The lowest project rate; the stream's rate is floored here.
constexpr std::uint32_t kMinProjectRate = 8000;
// Project rate used when no output stream is open, and when an open stream reports no rate.
constexpr std::uint32_t kRateWithoutStream = 48000;

// Opens the tool window of a command over whatever was open.
void open_tool_window(App& app, const MenuCommand& c) {
  // A reference into the overlay, so each assignment below replaces the modal that was open, if
  // any.
  ModalState& modal = app.overlay.modal;
  const model::Timeline& p = app.doc.project;
  // Codes without a case here leave the modal as it was.
  switch (static_cast<C>(c.code)) {
    case C::OpenAudioDevices:
      modal = AudioDevicesModal{app.audio.output_devices, app.audio.input_devices};
      break;
    case C::ToggleShortcutCheatSheet:
      // A second request while the cheat sheet is showing closes it, so one command both opens and
      // closes it.
      if (std::holds_alternative<ShortcutsCheatSheetModal>(modal)) {
        modal = std::monostate{};
      } else {
        modal = ShortcutsCheatSheetModal{};
      }
      break;
    case C::CheckForUpdates:
      modal = SoftwareUpdateModal{};
      break;
    case C::ExportMarkerSegments:
      modal = ExportByMarkersModal{};
      break;
    case C::NormalizeLoudness:
      // The window opens with the selection's loudness already measured and with the two target
      // values given here.
      modal = LoudnessNormalizeModal{media::measure_selection_loudness(p), -14.0f, -1.0f};
      break;
    case C::TruncateSilence: {
      TruncateSilenceModal w;
      // The preview is computed with the window's own default threshold, minimum silence and kept
      // gap, so the window opens with an analysis already shown.
      w.preview = media::analyze_silence(p, {w.threshold_db, w.min_silence_s, w.keep_gap_s});
      modal = w;
      break;
    }
    case C::ChangeTempo:
    case C::ChangePitch:
    case C::ChangeSpeed: {
      TimePitchModal w;
      // The mode is the code's distance from `ChangeTempo`. If the three codes follow each other
      // in that order, tempo gives 0, pitch gives 1 and speed gives 2.
      w.mode = static_cast<std::uint8_t>(c.code - static_cast<std::uint8_t>(C::ChangeTempo));
      modal = w;
      break;
    }
    case C::Amplify:
      modal = AmplifySelectionModal{};
      break;
    case C::NormalizePeak:
      modal = PeakNormalizeModal{};
      break;
    case C::GenerateTone:
      modal = GenerateToneModal{};
      break;
    case C::GenerateChirp:
      modal = GenerateChirpModal{};
      break;
    case C::GenerateNoise:
      modal = GenerateWhiteNoiseModal{};
      break;
    default:
      break;
  }
}

// ---- the bridge to the key actions ---------------------------------------------

// The rest of the shell as the shared key-action operations see it when a
// menu command runs them.
class CommandHost final : public ShellHost {
 public:
  // Keeps only a reference to the App. It is built as a local in `run_shared_action` and lives
  // only for one action.
  explicit CommandHost(App& app) : app_(app) {}

  // Recording requests made by shared actions have no effect when a menu command runs them.
  void start_recording() override {}
  void finish_recording() override {}
  void new_project() override { shell::new_project(app_); }
  void show_open_project_dialog() override { shell::show_open_project_dialog(app_); }
  void show_import_dialog() override { shell::show_import_dialog(app_); }
  void spawn_project_save(bool save_as) override { shell::spawn_project_save(app_, save_as); }
  // Maps the keyboard's two formats onto media formats: `Wav24` becomes a default `ExportWav` and
  // any other value becomes a default `ExportM4a`. `false` exports the whole project rather than
  // the selection.
  void spawn_export_mixdown(KeyExport format) override {
    const media::ExportFormat f = format == KeyExport::Wav24
                                      ? media::ExportFormat{media::ExportWav{}}
                                      : media::ExportFormat{media::ExportM4a{}};
    shell::spawn_export_mixdown(app_, f, false);
  }
  // Device lists are refreshed before the window is built, because the window copies the lists
  // held in `app.audio` when it opens.
  void open_audio_devices() override {
    refresh_audio_devices(app_);
    open_tool_window(app_, menu_command(MenuCode::OpenAudioDevices));
  }
  void clear_spectrogram_cache() override {
    // The spectrogram cache is cleared through an optional hook, which is skipped when it is not
    // installed.
    if (app_.hooks.clear_spectrogram_cache) {
      app_.hooks.clear_spectrogram_cache(app_);
    }
  }
  void toggle_shortcut_cheat_sheet() override {
    // Goes through `open_tool_window`, which closes the cheat sheet when it is already the open
    // modal.
    open_tool_window(app_, menu_command(MenuCode::ToggleShortcutCheatSheet));
  }
  void close_modal() override { close_modal_on_request(app_); }

 private:
  App& app_;
};

// Runs one of the key actions whose menu form is the same operation.
void run_shared_action(App& app, KeyActionCode code, std::uint8_t arg = 0) {
  // The state holds references into the App, so the key action edits the App's own project, view,
  // clipboard, panel switches and status line. Menu and keyboard therefore share one
  // implementation.
  CommandHost host(app);
  KeyActionState st{app.doc.project,       app.ui.view,
                    app.audio.engine,      app.doc.clipboard,
                    app.ui.fx_panel_open,  app.ui.fx_panel_master_tab,
                    app.jobs.status_text,  app.jobs.status_kind,
                    app.settings.language, host};
  // Most callers pass no `arg`, which leaves it at 0.
  KeyAction action;
  action.code = code;
  action.arg = arg;
  run_key_action(action, st);
}

// Menu and status text in the current UI language.
std::string_view text(const App& app, MenuText t) {
  return menu_text(t, app.settings.language);
}

// ---- commands ---------------------------------------------------------------------

// The export formats of the menu.
const media::ExportFormat kWav16{media::ExportWav{media::WavSampleType::Int16Dithered}};
const media::ExportFormat kWav24{media::ExportWav{media::WavSampleType::Int24}};
const media::ExportFormat kWav32{media::ExportWav{media::WavSampleType::Float32}};
const media::ExportFormat kFlac24{media::ExportFlac{}};
const media::ExportFormat kM4a256{media::ExportM4a{256}};

// Values above 3 are ignored, matching the four `KeymapPreset` values 0 to 3. A valid choice is
// kept in the settings, saved to disk, and announced with the preset's name.
void set_keymap_preset(App& app, std::uint8_t arg) {
  if (arg > 3) {
    return;
  }
  const auto preset = static_cast<KeymapPreset>(arg);
  app.settings.keymap_preset = arg;
  save_keymap_preset(preset);
  set_status(app,
             format_keymap_switched(app.settings.language, toolkit::keymap_preset_name(preset)),
             kStatusInfo);
}

// A time selection takes priority: its range is deleted, with or without ripple. Without one, only
// the non-ripple form removes the selected clip, so ripple delete does nothing then. The clip
// selection is cleared only when the removal succeeded.
void delete_selection(App& app, bool ripple) {
  model::Timeline& p = app.doc.project;
  if (time_selection_counts(p)) {
    model::delete_range(p, p.selection, ripple);
    return;
  }
  timeline::TimelineViewState& v = app.ui.view;
  if (!ripple && v.selected_clip &&
      model::remove_clip(p, v.selected_clip->track_id, v.selected_clip->clip_id)) {
    v.selected_clip.reset();
  }
}

void zoom_about_centre(timeline::TimelineViewState& v, double factor) {
  // Anchors the zoom at half the lane width. For example, a 1000-pixel lane zooms about pixel 500,
  // keeping the view's centre in place.
  timeline::zoom_about(v, factor, static_cast<double>(v.lane_width) / 2.0);
}

void zoom_to_selection_or_fit(App& app) {
  const model::Timeline& p = app.doc.project;
  // Zooms to the time selection when it counts as one, else fits the whole project.
  if (time_selection_counts(p)) {
    timeline::zoom_to_selection(app.ui.view, p.selection.start, p.selection.end, p.sample_rate);
  } else {
    timeline::zoom_to_fit(app.ui.view, p);
  }
}

// A pointer to member lets one helper flip any boolean switch of the project. `mark_edited`
// records the change as unsaved.
void flip_project_switch(App& app, bool model::Timeline::*field) {
  model::Timeline& p = app.doc.project;
  p.*field = !(p.*field);
  p.mark_edited();
}

void play_test_chime(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  // The test tone is only requested with an open stream, but the status message is shown either
  // way.
  if (output_stream_open(e)) {
    engine::request_test_tone(e);
  }
  // Names "Default" when the engine follows the default output or has no stored device name.
  const std::string device =
      e.follow_default_output ? std::string("Default") : e.output_device_name.value_or("Default");
  set_status(app, fmt::format(fmt::runtime(text(app, MenuText::TestChime)), device), kStatusInfo);
}

void refresh_devices_command(App& app) {
  refresh_audio_devices(app);
  // The message is filled with the audio API name, then the number of output devices, then the
  // number of input devices, counted after the refresh.
  set_status(app,
             fmt::format(fmt::runtime(text(app, MenuText::RefreshedDevices)), "WASAPI",
                         app.audio.output_devices.size(), app.audio.input_devices.size()),
             kStatusInfo);
}

void select_output(App& app, std::optional<std::string> name) {
  // `std::nullopt` asks for the default output. The switch's own text is shown, marked as an error
  // when it reports one.
  const engine::OutputSwitchStatus s =
      engine::select_output_device(app.audio.engine, app.doc.project, name);
  set_status(app, s.text, s.is_error ? kStatusError : kStatusInfo);
}

void select_input(App& app, std::uint64_t index) {
  // An index past the input list is ignored.
  if (index >= app.audio.input_devices.size()) {
    return;
  }
  const std::string name = app.audio.input_devices[index].name;
  engine::set_input_device(app.audio.engine, name);
  set_status(app, fmt::format(fmt::runtime(text(app, MenuText::InputChosen)), name), kStatusInfo);
}

void capture_noise_profile(App& app) {
  // On success a fixed toast is shown; on failure the learner's error text is shown as an error.
  auto learned = media::learn_noise_profile(app.doc.project);
  if (learned) {
    set_status(app, text(app, MenuText::CapturedNoiseProfile), kStatusInfo);
  } else {
    set_status(app, learned.error(), kStatusError);
  }
}

void apply_noise_reduction(App& app) {
  const model::Timeline& p = app.doc.project;
  // Without a captured profile the command does nothing.
  if (!p.noise_profile) {
    return;
  }
  dsp::NoiseReductionConfig config;  // 12 dB, sensitivity 2, 2 bins
  // The track's own noise-reduction settings replace the defaults only when the selected track
  // still exists.
  if (app.ui.view.selected_track) {
    if (const model::Track* t = p.find_track(*app.ui.view.selected_track)) {
      config = t->fx.noise_reduction;
    }
  }
  // The effect gets its own const copy of the profile, made from the project's profile at this
  // moment.
  OfflineEffect fx{OfflineEffect::NoiseReduction{
      std::make_shared<const dsp::NoiseProfile>(*p.noise_profile), config}};
  apply_offline_effect(app, fx, "Noise Reduction");
}

void generate_silence(App& app) {
  // The generated silence is made at the project's sample rate.
  insert_generated_asset(app, media::generate_silence_asset(app.doc.project.sample_rate));
}

}  // namespace

// ---- App-level operations ------------------------------------------------------------

void new_project(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  // The recorded audio is discarded with the project.
  if (e.recording) {
    (void)engine::stop_recording(e);
  }
  // Transport is only stopped when a stream is open. The same flag chooses the new project's rate
  // below.
  const bool stream = output_stream_open(e);
  if (stream) {
    e.stop_transport();
  }
  // Adopted as a project of its own, so that a save of the old one still
  // running cannot name this one or clear its unsaved mark, and the engine
  // builds this project's snapshot.
  model::Timeline fresh;
  // Worked cases: a stream at 44100 Hz gives 44100, a stream at 4000 Hz is floored to 8000, a
  // stream without a rate gives 48000, and no stream gives 48000.
  fresh.sample_rate =
      stream ? std::max(output_stream_rate(e).value_or(kRateWithoutStream), kMinProjectRate)
             : kRateWithoutStream;
  adopt_project(app, std::move(fresh));
  model::Timeline& p = app.doc.project;
  // The view is reset so that selections, zoom and scroll do not refer to the old project.
  app.ui.view = timeline::TimelineViewState{};
  if (app.hooks.clear_spectrogram_cache) {
    app.hooks.clear_spectrogram_cache(app);
  }
  // The engine is handed the adopted project only after the view and the spectrogram cache are
  // reset.
  e.update_project(p);
  set_status(app, text(app, MenuText::CreatedNewProject), kStatusInfo);
}

void set_language(App& app, Language language) {
  // Values above 4 are ignored, leaving the five UI languages 0 to 4.
  if (static_cast<std::uint8_t>(language) > 4) {
    return;
  }
  // Whether onboarding is open is passed on, so the switch can report that the onboarding window
  // should close.
  const bool onboarding = std::holds_alternative<LanguageOnboardingModal>(app.overlay.modal);
  const LanguageSwitch s = switch_language(app.settings.language, onboarding, language);
  // An unchanged language does nothing: no modal change and no status.
  if (!s.changed) {
    return;
  }
  if (s.close_onboarding) {
    app.overlay.modal = std::monostate{};
  }
  if (!s.status.empty()) {
    set_status(app, s.status, kStatusInfo);
  }
}

void open_language_onboarding(App& app) {
  // The quick tour is turned off before the onboarding window replaces the modal. The fonts hook,
  // when installed, is called with the unset language.
  app.overlay.tour_state = kTourOff;
  if (app.hooks.setup_fonts) {
    app.hooks.setup_fonts(static_cast<std::uint8_t>(Language::Unset));
  }
  // Records the theme, keymap and language as they are on opening, plus the detected system
  // language, and starts at step 0.
  OnboardingState s;
  s.theme_at_open = app.settings.dark_theme ? 1 : 0;
  s.dismiss_result = 0;
  s.follow_with_tour = 0;
  s.keymap_at_open = app.settings.keymap_preset;
  s.language = static_cast<std::uint8_t>(app.settings.language);
  s.language_at_open = s.language;
  s.system_language = static_cast<std::uint8_t>(detect_system_language());
  s.step = 0;
  app.overlay.modal = LanguageOnboardingModal{s};
}

// ---- the handler ------------------------------------------------------------------------

void run_menu_command(App& app, const MenuCommand& c) {
  // Commands with a key-action equivalent go through `run_shared_action`, so they behave exactly
  // as their shortcuts do. Unlisted codes fall through the switch and do nothing.
  model::Timeline& p = app.doc.project;
  timeline::TimelineViewState& v = app.ui.view;
  using K = KeyActionCode;
  switch (static_cast<C>(c.code)) {
    case C::OpenAudioDevices:
      // Refreshed first, so the window receives current device lists.
      refresh_audio_devices(app);
      open_tool_window(app, c);
      break;
    case C::ToggleShortcutCheatSheet:
      open_tool_window(app, c);
      break;
    case C::OpenLanguageOnboarding:
      open_language_onboarding(app);
      break;
    case C::StartQuickTour:
      start_quick_tour(app);
      break;
    case C::CheckForUpdates:
      open_tool_window(app, c);
      // The update window is opened before the check is spawned. The check is skipped when its
      // hook is missing.
      if (app.hooks.spawn_update_check) {
        app.hooks.spawn_update_check(app, true);
      }
      break;
    case C::SetLanguage:
      set_language(app, static_cast<Language>(c.arg));
      break;
    case C::SetKeymapPreset:
      set_keymap_preset(app, c.arg);
      break;
    case C::NewProject:
      new_project(app);
      break;
    case C::NewAudioTrack:
      // The new track is named from the track count and becomes the selected track. For example,
      // with two tracks it is "Audio 3".
      v.selected_track = model::add_default_track(p, fmt::format("Audio {}", p.tracks.size() + 1));
      break;
    case C::ImportAudio:
      show_import_dialog(app);
      break;
    case C::LoadDemoSession:
      if (app.hooks.load_demo_clips) {
        app.hooks.load_demo_clips(app);
      }
      break;
    case C::OpenProject:
      show_open_project_dialog(app);
      break;
    case C::SaveProject:
      spawn_project_save(app, false);
      break;
    case C::SaveProjectAs:
      spawn_project_save(app, true);
      break;
    case C::ExportMixdownWav24:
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
      // The `true` flag exports only the selection; the mixdown commands above pass `false`.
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
    case C::ExportMarkerSegments:
      open_tool_window(app, c);
      break;
    case C::Undo:
      run_shared_action(app, K::Undo);
      break;
    case C::Redo:
      run_shared_action(app, K::Redo);
      break;
    case C::CutSelection:
      run_shared_action(app, K::Cut);
      break;
    case C::CopySelection:
      run_shared_action(app, K::Copy);
      break;
    case C::PasteAtPlayhead:
      run_shared_action(app, K::Paste);
      break;
    case C::DuplicateClip:
      run_shared_action(app, K::DuplicateClip);
      break;
    case C::DeleteSelection:
      // Both delete commands run here rather than as key actions; `true` selects the ripple form.
      delete_selection(app, false);
      break;
    case C::RippleDeleteSelection:
      delete_selection(app, true);
      break;
    case C::SelectAll:
      run_shared_action(app, K::SelectAll);
      break;
    case C::SplitAtPlayhead:
      run_shared_action(app, K::SplitAtPlayhead);
      break;
    case C::TrimClipStartToPlayhead:
      run_shared_action(app, K::TrimClipStart, 0);
      break;
    case C::TrimClipEndToPlayhead:
      run_shared_action(app, K::TrimClipEnd, 0);
      break;
    case C::FadeInToPlayhead:
      run_shared_action(app, K::FadeInToPlayhead);
      break;
    case C::FadeOutFromPlayhead:
      run_shared_action(app, K::FadeOutToPlayhead);
      break;
    case C::AddMarkerAtPlayhead:
      run_shared_action(app, K::AddMarker);
      break;
    case C::ToggleVolumeAutomation:
      run_shared_action(app, K::ToggleVolumeAutomation);
      break;
    case C::ToggleAutoCrossfade:
      flip_project_switch(app, &model::Timeline::auto_crossfade);
      break;
    case C::ToggleSnapZeroCrossing:
      flip_project_switch(app, &model::Timeline::snap_zero_crossing);
      break;
    case C::OpenAudioUnitBrowser:
      break;
    case C::OpenMasterBus:
      // Opens the effects panel with its master tab shown.
      app.ui.fx_panel_open = true;
      app.ui.fx_panel_master_tab = true;
      break;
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
      open_tool_window(app, c);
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
    case C::ZoomIn:
      zoom_about_centre(v, kMenuZoomFactor);
      break;
    case C::ZoomOut:
      // Uses the reciprocal of the zoom-in factor.
      zoom_about_centre(v, 1.0 / kMenuZoomFactor);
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
    case C::ToggleAutoScroll:
      v.follow_playhead = !v.follow_playhead;
      break;
    case C::ToggleSmartSnap:
      v.smart_snap = !v.smart_snap;
      break;
    case C::ToggleDarkMode:
      app.settings.palette = toggle_theme(app.settings.dark_theme);
      break;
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
      // An index past the output list is ignored.
      if (c.index < app.audio.output_devices.size()) {
        select_output(app, app.audio.output_devices[c.index].name);
      }
      break;
    case C::SelectInputDevice:
      select_input(app, c.index);
      break;
    case C::ToggleMonoMonitor:
      // The mono monitor switch is stored in the project's master effects, so flipping it marks
      // the project edited.
      p.master_fx.mono_monitor = !p.master_fx.mono_monitor;
      p.mark_edited();
      break;
  }
}

void install_menus(ShellHooks& hooks) {
  // Both hooks are plain lambdas over the free functions. The menu builder ignores the App and
  // uses only `inputs`.
  hooks.run_menu_command = [](App& app, const MenuCommand& c) { run_menu_command(app, c); };
  hooks.build_app_menu = [](App&, const MenuInputs& inputs) { build_app_menu(inputs); };
}

}  // namespace vorlane::ui::shell
