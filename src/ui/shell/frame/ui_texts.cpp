/*
 * Concatenates every layer's local text table into one vector, in a fixed order, for the font
 * atlas's glyph ranges and the glyph-coverage test.
 */
#include "ui/shell/frame/ui_texts.hpp"

#include "ui/bars/bottom_toolbar.hpp"
#include "ui/bars/transport_bar.hpp"
#include "ui/fx/fx_panel.hpp"
#include "ui/shell/app/ui_language.hpp"
#include "ui/shell/commands/command_texts.hpp"
#include "ui/shell/commands/menu_texts.hpp"
#include "ui/shell/frame/panel_requests.hpp"
#include "ui/shell/jobs/export_jobs.hpp"
#include "ui/shell/jobs/import_jobs.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/jobs/jobs.hpp"
#include "ui/shell/jobs/plugin_scan.hpp"
#include "ui/shell/jobs/recording_finish.hpp"
#include "ui/shell/modals/modal_actions.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/quick_tour.hpp"
#include "ui/shell/operations/demo_clips.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/shell/operations/offline_effects.hpp"
#include "ui/timeline/timeline_text.hpp"
#include "ui/tools/audio_devices_window.hpp"
#include "ui/tools/generator_windows.hpp"
#include "ui/tools/keymap_texts.hpp"
#include "ui/tools/level_tool_windows.hpp"
#include "ui/tools/marker_windows.hpp"
#include "ui/tools/onboarding.hpp"
#include "ui/tools/plugin_browser_window.hpp"
#include "ui/tools/shortcuts_window.hpp"
#include "ui/tools/time_pitch_window.hpp"
#include "ui/tools/update_window.hpp"

namespace vorlane::ui::shell {

std::vector<toolkit::LocalText> all_ui_texts() {
  // Entries that appear in more than one table are kept; nothing here sorts or removes duplicates.
  std::vector<toolkit::LocalText> all;
  // Appends copies of a table's entries at the end, so the vector grows table by table in the
  // order of the calls below.
  auto add = [&all](const std::vector<toolkit::LocalText>& t) {
    all.insert(all.end(), t.begin(), t.end());
  };
  // One line per text table. A table missing here draws "?" for the glyphs
  // no other table uses; the glyph-source test names its file.
  add(ui_language_texts());
  // The shell's own tables come first, then bars, jobs, menus, the FX panel, the timeline and the
  // tool windows; a new layer's table takes one more line in this list.
  add(key_action_texts());
  add(offline_effect_texts());
  add(demo_clip_texts());
  add(panel_request_texts());
  add(modal_layer_texts());
  add(modal_action_texts());
  add(bars::transport_bar_texts());
  add(bars::bottom_toolbar_texts());
  add(job_texts());
  add(job_message_texts());
  add(import_job_texts());
  add(export_job_texts());
  add(recording_finish_texts());
  add(plugin_scan_texts());
  add(quick_tour_texts());
  add(menu_texts());
  add(fx::fx_panel_texts());
  add(timeline::timeline_texts());
  add(tools::audio_devices_window_texts());
  add(tools::marker_window_texts());
  add(tools::shortcuts_window_texts());
  add(tools::plugin_browser_texts());
  add(tools::keymap_texts());
  add(tools::generator_window_texts());
  add(tools::level_tool_window_texts());
  add(tools::time_pitch_window_texts());
  add(tools::update_window_texts());
  add(tools::onboarding_texts());
  // Returned by value; each call rebuilds the whole list by calling every table function again.
  return all;
}

}  // namespace vorlane::ui::shell
