#pragma once
// The plug-in browser window: the scanned catalogue, narrowed by source, by
// purpose and by a search text, one row per component; a pick (a click on a
// row, or Enter on the highlighted one) asks the shell to insert the
// component as a new plug-in slot of the target (the master bus or a track)
// and closes the window. Rescan asks for a new scan. The arrow keys move the
// highlight, Escape closes.
//
// Plug-in, maker and track names are outside text: drawn as written, never
// a format or an id (rows are numbered items).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/plugin_catalogue.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(AudioUnitBrowserModal& window,
                                          const ToolWindowContext& ctx);

// ---- the list, pure -------------------------------------------------------------------

/// The catalogue's counts for the source chips; the search and the purpose
/// filter do not change them.
struct PluginCounts {
  std::size_t total = 0;
  std::size_t third_party = 0;  ///< maker code other than the platform maker's
  std::size_t platform = 0;     ///< total minus third_party
};
PluginCounts plugin_counts(std::span<const plugins::AuComponent> catalogue);

/// The rows the browser lists: the catalogue entries that pass the window's
/// source and purpose filters and its search (trimmed, lower-cased), sorted
/// stably by tier, then by lower-cased name byte by byte (a prefix first).
std::vector<plugins::PluginListEntry> plugin_list_entries(
    std::span<const plugins::AuComponent> catalogue, const AudioUnitBrowserModal& window,
    toolkit::Language language);

/// The footer's target line for a track: "Target: Track \"{}\"" in five
/// languages, the name a value.
std::string format_target_track(toolkit::Language language, std::string_view track_name);

/// Every text table of the window, for the font atlas.
std::vector<toolkit::LocalText> plugin_browser_texts();

}  // namespace vorlane::ui::tools
