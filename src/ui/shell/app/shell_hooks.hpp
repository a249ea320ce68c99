#pragma once
// The fixed points where the per-frame update and the start-up hand work to
// the panels, windows, menus, jobs and commands of the rest of the program.
// Each is a plain function value; an empty one is a stand-in that draws
// nothing and asks for nothing. `install_program_parts` fills in the parts
// that exist.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dsp/fx_config.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/shell/app/modal_state.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::bars {
struct TransportBarRequest;
struct ToolbarRequests;
}  // namespace vorlane::ui::bars

namespace vorlane::ui::shell {

struct App;
struct JobServices;
struct MenuInputs;

/// An offline render of the selection that the effects panel asks for.
struct NoiseReductionRender {
  dsp::NoiseProfile profile;
  dsp::NoiseReductionConfig config;
};
using OfflineRender = std::variant<NoiseReductionRender, dsp::ParametricEqConfig,
                                   dsp::CompressorConfig, dsp::DelayConfig, dsp::ReverbConfig>;

/// What a frame's panels are handed besides the App.
struct PanelFrame {
  const toolkit::ThemePalette& palette;  ///< the frame's palette copy
  toolkit::Language language;            ///< the frame's language copy
  toolkit::FrameInput* input = nullptr;  ///< the frame's keys (none: no input)
  toolkit::EngineView engine{};          ///< the engine as the panels see it this frame
};

struct ShellHooks {
  // ---- start-up -------------------------------------------------------
  /// Installs the fonts for a language byte (255: every script).
  std::function<void(std::uint8_t language)> setup_fonts;

  // ---- frame steps before the panels --------------------------------------
  std::function<void(App&)> poll_app_messages;
  std::function<void(App&, std::vector<std::filesystem::path>)> spawn_import;
  std::function<void(App&, toolkit::FrameInput&)> handle_shortcuts;
  std::function<void(App&, bool user_initiated)> spawn_update_check;

  // ---- panels: each fills in its request, applied once the frame has drawn ----
  std::function<void(bars::TransportBarRequest&, App&, const PanelFrame&)> show_transport_bar;
  std::function<void(bars::ToolbarRequests&, App&, const PanelFrame&)> show_bottom_toolbar;
  std::function<void(fx::FxPanelAction&, App&, const PanelFrame&, const fx::AnalyserSnapshot&)>
      show_track_fx_panel;
  std::function<void(timeline::TimelineAction&, App&, const PanelFrame&)> show_timeline_panel;

  // ---- after the panels ----------------------------------------------------
  std::function<void(App&, toolkit::FrameInput&)> show_modals;
  std::function<void(App&, toolkit::FrameInput&)> show_tour_overlay;
  std::function<void(App&, const MenuInputs&)> build_app_menu;

  // ---- operations the panel requests call -------------------------------------
  std::function<void(App&, const OfflineRender&, std::string_view name)> apply_offline_render;
  std::function<void(App&, bool on_track, std::uint64_t track_id)> open_au_browser;
  std::function<void(App&)> clear_spectrogram_cache;
  std::function<void(App&)> show_import_dialog;
  std::function<void(App&)> load_demo_clips;

  // ---- window contents the modal layer frames, and the jobs it starts ----------
  /// A tool window's content on a copy of the modal (edited in place).
  std::function<ToolWindowReport(ModalState&, App&, const PanelFrame&)> show_dialogs;
  /// The onboarding wizard's content on a copy of its state, `width` wide.
  std::function<OnboardingReport(OnboardingState&, App&, const PanelFrame&, float width)>
      show_onboarding;
  std::function<UpdateWindowReport(App&, const PanelFrame&, bool required)> show_update_dialog;
  /// Starts the download-and-install thread (its result comes as a message).
  std::function<void(App&, std::string url, std::string sha256, std::string version)>
      start_update_download;
  // ---- what the jobs run on: file dialogs, worker pool, repaint (none: no
  // dialog can be shown and no job starts) ---------------------------------
  std::shared_ptr<JobServices> job_services;
};

}  // namespace vorlane::ui::shell
