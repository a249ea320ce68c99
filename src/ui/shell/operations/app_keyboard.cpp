/*
 * Carries the frame's unconsumed key presses through the shortcut matcher into commands and key
 * actions, turns panel render requests into offline effects applied to the project, and loads the
 * demo tracks. Keys go from FrameInput into a press list with an index map, are matched against
 * the App's keymap preset with gating for text focus, tour and modal, and the matched keys are
 * marked consumed before any command runs. The hooks installed at the end are thin lambdas over
 * these functions.
 */
#include "ui/shell/operations/app_keyboard.hpp"

#include <imgui.h>

#include <fmt/format.h>

#include "engine/recorder.hpp"
#include "model/navigation.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/shell/operations/demo_clips.hpp"

namespace vorlane::ui::shell {
namespace {

ModalGate modal_gate(const App& app) noexcept {
  const ModalState& modal = app.overlay.modal;
  if (std::holds_alternative<std::monostate>(modal)) {
    return ModalGate::None;
  }
  if (std::holds_alternative<LanguageOnboardingModal>(modal)) {
    return ModalGate::LanguageOnboarding;
  }
  // An update modal gates to save-only only while the update still allows saving; otherwise it
  // counts as any other modal.
  if (std::holds_alternative<SoftwareUpdateModal>(modal) && update_allows_saving(app)) {
    return ModalGate::SaveOnly;
  }
  return ModalGate::Other;
}

}  // namespace

void apply_offline_effect(App& app, const OfflineEffect& effect, std::string_view display_name) {
  const EffectOutcome out =
      apply_offline_effect(app.doc.project, effect, display_name, app.settings.language);
  // The cache is cleared only when the project really changed and the hook is present.
  if (out.applied && app.hooks.clear_spectrogram_cache) {
    app.hooks.clear_spectrogram_cache(app);
  }
  set_status(app, out.toast.text, out.toast.kind);
}

void load_demo_clips(App& app) {
  const auto chirp = add_demo_tracks(app.doc.project);
  if (!chirp) {
    return;
  }
  timeline::TimelineViewState& v = app.ui.view;
  v.selected_track = *chirp;
  v.scroll_s = 0.0;
  // Fits the whole project into 85% of the lane: a 1200-point lane and a 10 s project give 0.85 *
  // 1200 / 10 = 102 px/s. Lanes under 300 points count as 300 and projects under 2 s as 2 s, and
  // the result stays in 0.15 to 4000.
  v.px_per_s = std::clamp(0.85 * std::max<double>(v.lane_width, 300.0) /
                              std::max(model::project_duration_secs(app.doc.project), 2.0),
                          0.15, 4000.0);
  set_status(app, toolkit::tr(app.settings.language, kDemoLoadedText), kStatusInfo);
}

void handle_shortcuts(App& app, toolkit::FrameInput& input) {
  ShortcutContext ctx;
  // Without an ImGui context, text focus is treated as absent.
  ctx.text_focus = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput;
  ctx.tour_running = app.overlay.tour_state != kTourOff;
  ctx.modal = modal_gate(app);
  const KeymapPreset preset = toolkit::keymap_preset_of(app.settings.keymap_preset);

  std::vector<ShortcutPress> presses;
  // Consumed keys are skipped, so a press's position differs from its key's position; the
  // matcher's consumed list is by press and is mapped back through this.
  std::vector<std::size_t> index;  // press -> key of the frame input
  presses.reserve(input.keys.size());
  index.reserve(input.keys.size());
  for (std::size_t i = 0; i < input.keys.size(); ++i) {
    const auto& k = input.keys[i];
    if (k.consumed) {
      continue;
    }
    presses.push_back({main_row_key(k.keycode), (k.mods & toolkit::kModCtrl) != 0,
                       (k.mods & toolkit::kModShift) != 0, (k.mods & toolkit::kModAlt) != 0});
    index.push_back(i);
  }
  const ShortcutMatch m = match_shortcut(preset, presses, ctx);
  for (std::size_t i : m.consumed) {
    input.consume_key(index[i]);
  }
  // Cheat sheet and modal close end the frame's handling, so no selection change or action runs
  // alongside them.
  if (m.toggle_cheat_sheet) {
    apply_command(app, Command{CommandCode::ToggleShortcutCheatSheet});
    return;
  }
  if (m.close_modal) {
    apply_command(app, Command{CommandCode::CloseModal});
    return;
  }
  // Clearing the selection can come with an action, and it runs first.
  if (m.clear_selection) {
    apply_command(app, Command{CommandCode::SelectNone});
  }
  if (m.action) {
    run_key_action(app, *m.action);
  }
}

void install_keyboard_and_effects(ShellHooks& hooks) {
  hooks.handle_shortcuts = [](App& app, toolkit::FrameInput& input) {
    handle_shortcuts(app, input);
  };
  hooks.load_demo_clips = [](App& app) { load_demo_clips(app); };
  hooks.apply_offline_render = [](App& app, const OfflineRender& what, std::string_view name) {
    // OfflineEffect needs some kind to be constructed; every branch of the visit below overwrites
    // it.
    OfflineEffect fx{OfflineEffect::Reverse{}};  // replaced below
    std::visit(
        [&](const auto& r) {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, NoiseReductionRender>) {
            // The noise profile is copied into shared ownership as const.
            fx.kind = OfflineEffect::NoiseReduction{
                std::make_shared<const dsp::NoiseProfile>(r.profile), r.config};
          } else if constexpr (std::is_same_v<T, dsp::ParametricEqConfig>) {
            fx.kind = OfflineEffect::Eq{r};
          } else if constexpr (std::is_same_v<T, dsp::CompressorConfig>) {
            fx.kind = OfflineEffect::Compress{r};
          } else if constexpr (std::is_same_v<T, dsp::DelayConfig>) {
            fx.kind = OfflineEffect::Delay{r};
          } else {
            // Any remaining render alternative is taken as a reverb configuration.
            fx.kind = OfflineEffect::Reverb{r};
          }
        },
        what);
    apply_offline_effect(app, fx, name);
  };
}

}  // namespace vorlane::ui::shell
