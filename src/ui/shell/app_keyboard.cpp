/*
 * Connects the shell's keyboard and offline-effect paths to the App. handle_shortcuts builds a
 * ShortcutContext from ImGui's text focus, the tour and the open modal. It then runs the key
 * actions through with_key_action_state, which bundles references into the App with an AppHost so
 * the actions can reach recording, menu commands and hooks. install_keyboard_and_effects stores
 * these as lambdas in ShellHooks, including a converter from the effects panel's OfflineRender to
 * an OfflineEffect.
 */
#include "ui/shell/app_keyboard.hpp"

#include <imgui.h>

#include <fmt/format.h>

#include "engine/recorder.hpp"
#include "model/navigation.hpp"
#include "ui/shell/demo_clips.hpp"
#include "ui/shell/menu_ids.hpp"
#include "ui/shell/modal_layer.hpp"
#include "ui/shell/recording_finish.hpp"

namespace vorlane::ui::shell {
namespace {

// Menu command codes of the operations the keyboard shares with the menu.
constexpr std::uint8_t kCmdOpenAudioDevices = 0;
constexpr std::uint8_t kCmdToggleCheatSheet = 1;
constexpr std::uint8_t kCmdNewProject = 9;
constexpr std::uint8_t kCmdOpenProject = 11;
constexpr std::uint8_t kCmdSaveProject = 14;
constexpr std::uint8_t kCmdSaveProjectAs = 15;
constexpr std::uint8_t kCmdExportWav24 = 16;
constexpr std::uint8_t kCmdExportM4a = 17;

// The rest of the shell as the key actions see it.
class AppHost final : public ShellHost {
 public:
  explicit AppHost(App& app) : app_(app) {}

  // The language is passed to the engine as a byte. The report's status is shown as an error or as
  // information, and the track the engine added, when there is one, becomes the selection.
  void start_recording() override {
    const auto report = engine::start_recording(app_.audio.engine, app_.doc.project,
                                                static_cast<std::uint8_t>(app_.settings.language));
    set_status(app_, report.status, report.is_error ? kStatusError : kStatusInfo);
    if (report.added_track) {
      app_.ui.view.selected_track = report.added_track;
    }
  }
  void finish_recording() override { shell::finish_recording(app_); }
  void new_project() override { command(kCmdNewProject); }
  void show_open_project_dialog() override { command(kCmdOpenProject); }
  // Unlike the menu-backed actions, import and cache clearing call their own hooks directly; each
  // does nothing when its hook is empty.
  void show_import_dialog() override {
    if (app_.hooks.show_import_dialog) {
      app_.hooks.show_import_dialog(app_);
    }
  }
  void spawn_project_save(bool save_as) override {
    command(save_as ? kCmdSaveProjectAs : kCmdSaveProject);
  }
  void spawn_export_mixdown(KeyExport format) override {
    command(format == KeyExport::Wav24 ? kCmdExportWav24 : kCmdExportM4a);
  }
  void open_audio_devices() override { command(kCmdOpenAudioDevices); }
  void clear_spectrogram_cache() override {
    if (app_.hooks.clear_spectrogram_cache) {
      app_.hooks.clear_spectrogram_cache(app_);
    }
  }
  void toggle_shortcut_cheat_sheet() override { command(kCmdToggleCheatSheet); }
  void close_modal() override { close_modal_on_request(app_); }

 private:
  // Each menu-backed action funnels here as MenuCommand{code, 0, 0}; with no menu hook installed,
  // the key press has no effect.
  void command(std::uint8_t code) {
    if (app_.hooks.run_menu_command) {
      app_.hooks.run_menu_command(app_, MenuCommand{code, 0, 0});
    }
  }
  App& app_;
};

// Reduces the modal variant to the three cases the shortcut handler tells apart: none, the
// language onboarding, and any other window.
ModalGate modal_gate(const ModalState& modal) noexcept {
  if (std::holds_alternative<std::monostate>(modal)) {
    return ModalGate::None;
  }
  if (std::holds_alternative<LanguageOnboardingModal>(modal)) {
    return ModalGate::LanguageOnboarding;
  }
  return ModalGate::Other;
}

}  // namespace

// The spectrogram cache is cleared only when the effect was applied, but the toast is set either
// way, so an effect that was not applied still reports its message.
void apply_offline_effect(App& app, const OfflineEffect& effect, std::string_view display_name) {
  const EffectOutcome out =
      apply_offline_effect(app.doc.project, effect, display_name, app.settings.language);
  if (out.applied && app.hooks.clear_spectrogram_cache) {
    app.hooks.clear_spectrogram_cache(app);
  }
  set_status(app, out.toast.text, out.toast.kind);
}

void load_demo_clips(App& app) {
  const auto chirp = add_demo_tracks(app.doc.project);
  // Without a chirp track from add_demo_tracks, neither the view nor the status changes.
  if (!chirp) {
    return;
  }
  timeline::TimelineViewState& v = app.ui.view;
  v.selected_track = *chirp;
  v.scroll_s = 0.0;
  // The zoom makes the project fill about 85% of the lane. The lane width is floored at 300 and
  // the duration at 2 s, then the result is clamped to 0.15..4000 per second. Example: a 1000-wide
  // lane and a 10 s project give 0.85 * 1000 / 10 = 85.
  v.px_per_s = std::clamp(0.85 * std::max<double>(v.lane_width, 300.0) /
                              std::max(model::project_duration_secs(app.doc.project), 2.0),
                          0.15, 4000.0);
  set_status(app, toolkit::tr(app.settings.language, kDemoLoadedText), kStatusInfo);
}

void handle_shortcuts(App& app, toolkit::FrameInput& input) {
  ShortcutContext ctx;
  // Text focus is read only when an ImGui context exists; without one, keys count as unfocused.
  ctx.text_focus = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput;
  ctx.tour_running = app.overlay.tour_state != kTourOff;
  ctx.modal = modal_gate(app.overlay.modal);
  const KeymapPreset preset = toolkit::keymap_preset_of(app.settings.keymap_preset);
  with_key_action_state(app, [&](KeyActionState& st) { handle_shortcuts(input, ctx, preset, st); });
}

// The AppHost and the KeyActionState live on this stack frame, so `body` must not keep references
// to them after it returns.
void with_key_action_state(App& app, const std::function<void(KeyActionState&)>& body) {
  AppHost host(app);
  KeyActionState st{app.doc.project,       app.ui.view,
                    app.audio.engine,      app.doc.clipboard,
                    app.ui.fx_panel_open,  app.ui.fx_panel_master_tab,
                    app.jobs.status_text,  app.jobs.status_kind,
                    app.settings.language, host};
  body(st);
}

void install_keyboard_and_effects(ShellHooks& hooks) {
  hooks.handle_shortcuts = [](App& app, toolkit::FrameInput& input) {
    handle_shortcuts(app, input);
  };
  hooks.load_demo_clips = [](App& app) { load_demo_clips(app); };
  hooks.apply_offline_render = [](App& app, const OfflineRender& what, std::string_view name) {
    OfflineEffect fx{OfflineEffect::Reverse{}};  // replaced below
    // Each OfflineRender alternative maps to its OfflineEffect kind. The noise profile is copied
    // into a shared const pointer, and the final else covers ReverbConfig, the only type left.
    std::visit(
        [&](const auto& r) {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, NoiseReductionRender>) {
            fx.kind = OfflineEffect::NoiseReduction{
                std::make_shared<const dsp::NoiseProfile>(r.profile), r.config};
          } else if constexpr (std::is_same_v<T, dsp::ParametricEqConfig>) {
            fx.kind = OfflineEffect::Eq{r};
          } else if constexpr (std::is_same_v<T, dsp::CompressorConfig>) {
            fx.kind = OfflineEffect::Compress{r};
          } else if constexpr (std::is_same_v<T, dsp::DelayConfig>) {
            fx.kind = OfflineEffect::Delay{r};
          } else {
            fx.kind = OfflineEffect::Reverb{r};
          }
        },
        what);
    apply_offline_effect(app, fx, name);
  };
}

}  // namespace vorlane::ui::shell
