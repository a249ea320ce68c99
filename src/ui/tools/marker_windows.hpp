#pragma once
// The marker editor (rename a marker, move the playhead to it, delete it) and
// the export by markers window (the format, the segments the project will be
// cut into with the exact names of the files the export writes, and the
// button that starts it). Renaming and the export run in the shell after
// the window (apply); the jump and the deletion are requests of the report.
// Marker and segment names are outside text: drawn as written.

#include <cstdint>
#include <string>
#include <vector>

#include "media/export_writer.hpp"
#include "model/segments.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(EditMarkerModal& window, const ToolWindowContext& ctx);
ToolWindowReport show_tool_window_content(ExportByMarkersModal& window,
                                          const ToolWindowContext& ctx);

/// The two contents (the overloads above call them).
ToolWindowReport show_edit_marker_window(EditMarkerModal& window, const ToolWindowContext& ctx);
ToolWindowReport show_export_by_markers_window(ExportByMarkersModal& window,
                                               const ToolWindowContext& ctx);

// ---- texts, pure ---------------------------------------------------------------------

/// "mm:ss.mmm" of a frame at `sample_rate` (0 read as 1), rounded to the
/// millisecond before it is split.
std::string marker_time_text(std::uint64_t frame, std::uint32_t sample_rate);

/// The preview line of segment `number` (from 1): "{:02}_{}.{}  ({} → {}, {:.2}s)"
/// with the file name the export job writes, the start and end times and the
/// length in seconds.
std::string segment_line_text(std::size_t number, const model::ExportSegment& segment,
                              const media::ExportFormat& format, std::uint32_t sample_rate);

/// The preview lines of the export window for `project` as it stands: one
/// per segment the export cuts, in order.
std::vector<std::string> export_preview_lines(const model::Timeline& project,
                                              const ExportByMarkersModal& window);

/// "WILL EXPORT {} SEPARATE FILES:" in `language`.
std::string export_count_text(toolkit::Language language, std::size_t count);

/// Every text table of the two windows, for the font atlas.
std::vector<toolkit::LocalText> marker_window_texts();

}  // namespace vorlane::ui::tools
