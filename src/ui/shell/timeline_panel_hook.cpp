/*
 * Installs a hook that draws the timeline panel each frame and writes the panel's action back
 * through its out parameter. The shared_ptr cache captured by the lambda lives as long as any copy
 * of the hook, so spectrogram tiles persist across frames. The App's spectrogram settings are
 * converted field by field on every call.
 */
#include "ui/shell/timeline_panel_hook.hpp"

#include <memory>

#include "ui/shell/app.hpp"
#include "ui/shell/shell_hooks.hpp"
#include "ui/timeline/timeline_panel.hpp"

namespace vorlane::ui::shell {

namespace {

timeline::SpectrogramSettings to_timeline(const SpectrogramSettings& s) {
  timeline::SpectrogramSettings out;
  out.fft_size = s.fft_size;
  out.floor_db = s.floor_db;
  out.ceiling_db = s.ceiling_db;
  out.color_map = static_cast<timeline::ColorMap>(s.color_map);
  out.log_frequency = s.log_frequency;
  return out;
}

}  // namespace

void install_timeline_panel(ShellHooks& hooks) {
  hooks.show_timeline_panel = [cache = std::make_shared<timeline::SpectrogramCache>()](
                                  timeline::TimelineAction& action, App& app,
                                  const PanelFrame& frame) {
    action = timeline::show_timeline_panel(frame.palette, frame.language, app.doc.project,
                                           app.audio.engine, app.ui.view, *cache,
                                           to_timeline(app.ui.spectrogram_settings));
  };
}

}  // namespace vorlane::ui::shell
