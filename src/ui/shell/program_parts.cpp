/*
 * Connects the shell's dispatch points to concrete operations: program_hooks fills a ShellHooks
 * with the shortcut handler, offline effects, demo loading and recording finish. Key actions reach
 * the rest of the shell through AppShellHost, which turns each request into a call on the matching
 * App hook, or into nothing when that hook is empty. handle_app_shortcuts builds a ShortcutContext
 * from ImGui's text-input state, the tour and the open modal. It then passes handle_shortcuts a
 * KeyActionState of references into the App.
 */
#include "ui/shell/program_parts.hpp"

#include <imgui.h>

#include <algorithm>

#include "core/navigation.hpp"
#include "engine/recorder.hpp"
#include "ui/shell/demo_clips.hpp"
#include "ui/shell/key_actions.hpp"
#include "ui/shell/keymap_preset.hpp"

namespace vorlane::ui::shell {

namespace {

/// What the key actions ask of the parts of the shell beyond them.
class AppShellHost final : public ShellHost {
 public:
  // Holds a reference to the App; handle_app_shortcuts keeps the host on its stack for a single
  // call.
  explicit AppShellHost(App& app) : app_(app) {}
  void start_recording() override { start_app_recording(app_); }
  void finish_recording() override { call(app_.hooks.finish_recording); }
  void new_project() override { call(app_.hooks.new_project); }
  void show_open_project_dialog() override { call(app_.hooks.show_open_project_dialog); }
  void show_import_dialog() override { call(app_.hooks.show_import_dialog); }
  // The save and export hooks take an extra argument, so they are checked here rather than through
  // call.
  void spawn_project_save(bool save_as) override {
    if (app_.hooks.spawn_project_save) {
      app_.hooks.spawn_project_save(app_, save_as);
    }
  }
  void spawn_export_mixdown(KeyExport format) override {
    if (app_.hooks.spawn_export_mixdown) {
      app_.hooks.spawn_export_mixdown(app_, format);
    }
  }
  void open_audio_devices() override { call(app_.hooks.open_audio_devices); }
  void clear_spectrogram_cache() override { call(app_.hooks.clear_spectrogram_cache); }
  void toggle_shortcut_cheat_sheet() override {
    // A second press closes the cheat sheet; any other open modal is replaced by it.
    if (std::holds_alternative<ShortcutsCheatSheetModal>(app_.overlay.modal)) {
      app_.overlay.modal = std::monostate{};
    } else {
      app_.overlay.modal = ShortcutsCheatSheetModal{};
    }
  }
  void close_modal() override { app_.overlay.modal = std::monostate{}; }

 private:
  // Skips empty std::function hooks, since calling an empty one would throw
  // std::bad_function_call.
  void call(const std::function<void(App&)>& hook) {
    if (hook) {
      hook(app_);
    }
  }
  App& app_;
};

// Reduces the modal variant to three cases for the shortcut gate: none, language onboarding, or
// any other modal.
ModalGate modal_gate(const ModalState& modal) {
  if (std::holds_alternative<std::monostate>(modal)) {
    return ModalGate::None;
  }
  if (std::holds_alternative<LanguageOnboardingModal>(modal)) {
    return ModalGate::LanguageOnboarding;
  }
  return ModalGate::Other;
}

}  // namespace

void zoom_to_fit(App& app) {
  timeline::TimelineViewState& v = app.ui.view;
  // Durations under 2 s count as 2 s and lane widths under 300 px count as 300 px. For example, 10
  // s on an 800 px lane gives 0.85·800/10 = 68 px/s, inside the 0.15 to 4000 clamp.
  const double duration = std::max(core::project_duration_secs(app.doc.project), 2.0);
  v.scroll_s = 0.0;
  v.px_per_s = std::clamp(0.85 * std::max(static_cast<double>(v.lane_width), 300.0) / duration,
                          0.15, 4000.0);
}

void load_demo_clips(App& app) {
  const std::optional<std::uint64_t> chirp = add_demo_tracks(app.doc.project);
  // No chirp id means the demo could not be built, so selection, zoom and toast are all skipped.
  if (!chirp) {
    return;
  }
  app.ui.view.selected_track = *chirp;
  zoom_to_fit(app);
  set_status(app, toolkit::tr(app.settings.language, kDemoLoadedText), kStatusInfo);
}

void apply_offline_effect_to_app(App& app, const OfflineEffect& effect, std::string_view name) {
  const EffectOutcome outcome =
      apply_offline_effect(app.doc.project, effect, name, app.settings.language);
  // Cached spectrogram tiles are dropped only when the effect actually changed audio and the hook
  // is set.
  if (outcome.applied && app.hooks.clear_spectrogram_cache) {
    app.hooks.clear_spectrogram_cache(app);
  }
  set_status(app, outcome.toast.text, outcome.toast.kind);
}

void start_app_recording(App& app) {
  const engine::RecordStartReport report = engine::start_recording(
      app.audio.engine, app.doc.project, static_cast<std::uint8_t>(app.settings.language));
  if (report.added_track) {
    app.ui.view.selected_track = *report.added_track;
  }
  set_status(app, report.status, report.is_error ? kStatusError : kStatusInfo);
}

void finish_app_recording(App& app) {
  // The take's toast belongs to the recording window's texts; placing it is
  // what keeps the audio.
  auto result = engine::stop_recording(app.audio.engine);
  // Both the result and what it holds must test true; only then is the take moved into the project
  // and the engine snapshot refreshed.
  if (result && *result) {
    engine::place_recording(app.doc.project, std::move(**result));
    sync_engine_snapshot(app);
  }
}

void handle_app_shortcuts(App& app, toolkit::FrameInput& input) {
  ShortcutContext context;
  // ImGui::GetIO needs a current context; without one, text focus counts as false.
  context.text_focus = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput;
  context.tour_running = app.overlay.tour_state != kTourOff;
  context.modal = modal_gate(app.overlay.modal);
  AppShellHost host(app);
  // Every field is a reference into the App or the local host, so the state is valid only during
  // this call.
  KeyActionState state{app.doc.project,       app.ui.view,
                       app.audio.engine,      app.doc.clipboard,
                       app.ui.fx_panel_open,  app.ui.fx_panel_master_tab,
                       app.jobs.status_text,  app.jobs.status_kind,
                       app.settings.language, host};
  handle_shortcuts(input, context, static_cast<KeymapPreset>(app.settings.keymap_preset), state);
}

// Hooks not set here stay empty, and callers check them before calling.
ShellHooks program_hooks() {
  ShellHooks h;
  h.handle_shortcuts = handle_app_shortcuts;
  h.apply_offline_effect = apply_offline_effect_to_app;
  h.load_demo_clips = load_demo_clips;
  h.finish_recording = finish_app_recording;
  return h;
}

}  // namespace vorlane::ui::shell
