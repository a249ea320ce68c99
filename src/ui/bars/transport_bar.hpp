#pragma once
// The top chrome's content below the menu bar: undo and redo, the project
// title, the status area (status_area.hpp), and below a separator the edit
// tools, the transport buttons, the time display, the master gain, MONO, the
// level meter and the loudness box.
//
// Design notes:
// - UI thread only; nothing is kept between frames. The bar is a function
//   over what it shows (`TransportBarInputs`) and changes nothing: a click
//   leaves its command in the one-frame `pending_command` slot, which the
//   bar hands back with the rectangles the quick tour points at. The shell
//   carries the command out after the bar is drawn, in the same frame.
// - The numbers (time text, meter segments, loudness thresholds, title
//   placement) are pure functions below; the drawing reads them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/timeline.hpp"
#include "ui/bars/status_area.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/command.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/inline_text.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::bars {

using toolkit::Command;
using toolkit::CommandCode;

// ---- time display ------------------------------------------------------------

/// "mm:ss.mmm" of a frame position at a rate (0 counts as 1).
std::string transport_time_text(std::uint64_t frames, std::uint32_t rate);
/// "{:.1} kHz · {} trk".
toolkit::InlineText<32> project_rate_text(std::uint32_t rate, std::size_t tracks);
/// "SEL {:.2}s" of a counting time selection, else "LEN {:.1}s".
std::string project_length_text(const model::Timeline& project);

// ---- title --------------------------------------------------------------------

/// "Vorlane — {}" with the name, and " •" while modified.
toolkit::InlineText<128> title_text(std::string_view name, bool modified);
/// Where the title's centre goes between the limits, or none when a title
/// `text_width` wide does not fit (14 points of room on each side, 8 more).
std::optional<float> title_centre_x(float left_limit, float right_limit, float row_centre_x,
                                    float text_width) noexcept;

// ---- row 2 layout ---------------------------------------------------------------

/// Cell width of an edit tool with its label, and without (icon only).
inline constexpr float kToolCellWidth = 64.0f;
inline constexpr float kToolCellCompactWidth = 26.0f;

/// Widths of the second row's parts that depend on their texts.
struct TransportRowWidths {
  float time_display = 0.0f;   ///< the framed time display
  float right_cluster = 0.0f;  ///< from the loudness box to the row's right edge
};

/// Where the second row's groups go between `left` and `right`. The groups
/// on the left never run into the right-hand cluster: when the row is too
/// narrow (the window near its minimum width) the gaps between them shrink,
/// then the edit tools drop their labels and show only their icons.
struct TransportRowLayout {
  float tool_cell_width = kToolCellWidth;
  float tools_x = 0.0f;
  float transport_x = 0.0f;
  float time_x = 0.0f;
  float cluster_x = 0.0f;  ///< the loudness box's left edge
};
TransportRowLayout transport_row_layout(float left, float right,
                                        const TransportRowWidths& widths) noexcept;
/// The edit-tool group's width for a cell width.
float edit_tools_width(float cell_width) noexcept;
/// The transport group's width (five buttons).
float transport_buttons_width() noexcept;
/// The right-hand cluster's width with a level-meter label that wide.
float right_cluster_width(float meter_label_width) noexcept;

// ---- level meter ------------------------------------------------------------------

inline constexpr std::size_t kMeterSegments = 24;
inline constexpr float kMeterWidth = 118.0f;
inline constexpr float kMeterHeight = 22.0f;

/// Linear amplitude to its place on the -60..0 dB scale (0..1); 0 at or
/// below 1e-6 and for NaN.
float level_fraction(float amplitude) noexcept;

/// Peak and RMS of both channels (linear) and whether they are the input's.
struct LevelReadings {
  float peak_left = 0.0f;
  float peak_right = 0.0f;
  float rms_left = 0.0f;
  float rms_right = 0.0f;
  bool recording = false;
};
LevelReadings level_readings(const toolkit::EngineView& engine) noexcept;

/// A bar's height and a segment's width for a meter of that height and
/// width (5 points of margin left and right, 4 above and below; bars 3
/// apart, segments 1.5 apart, filling the inner area).
float meter_bar_height(float meter_height) noexcept;
float meter_segment_width(float meter_width) noexcept;

/// The colour of segment `index` (0 at the left) for a channel's RMS and
/// peak fractions: lit, dimmed (peak only) or unlit.
toolkit::Color32 meter_segment_colour(const toolkit::ThemePalette& palette, std::size_t index,
                                      float rms_fraction, float peak_fraction) noexcept;

// ---- loudness box ---------------------------------------------------------------------

/// Short-term and integrated loudness (LUFS) and the true-peak hold (dBTP);
/// -70 each without a stream.
struct LoudnessReadings {
  float short_term = -70.0f;
  float integrated = -70.0f;
  float true_peak = -70.0f;
};
LoudnessReadings loudness_readings(const toolkit::EngineView& engine) noexcept;

/// "{:.1}" above -69.5, else "--.-".
std::string loudness_value_text(float value);
toolkit::Color32 loudness_outline_colour(const toolkit::ThemePalette& palette, float true_peak);
toolkit::Color32 short_term_colour(const toolkit::ThemePalette& palette, float short_term);
toolkit::Color32 true_peak_colour(const toolkit::ThemePalette& palette, float true_peak);

// ---- the bar ------------------------------------------------------------------------------------

/// A rectangle of the screen, in points.
struct BarRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  bool operator==(const BarRect&) const = default;
};

/// What the bar shows.
struct TransportBarInputs {
  const toolkit::ThemePalette& palette;
  toolkit::Language language;
  const toolkit::EngineView& engine;
  const model::Timeline& project;  ///< title, undo/redo, loop, gain, MONO, readout
  std::uint8_t edit_tool = 0;      ///< the view's `EditTool`
  StatusAreaInputs status;
};

/// What the bar asks for: the command of the frame's click, and where the
/// quick tour's steps 0 (tools), 1 (transport and time) and 5 (meters) point.
struct TransportBarRequest {
  std::optional<Command> pending_command;
  BarRect tools;
  BarRect transport;
  BarRect meters;
};

/// Draws the bar in the current window from the cursor position down.
TransportBarRequest show_transport_bar(const TransportBarInputs& in);

/// Every five-language text of the bar, for the font atlas's glyphs.
std::vector<toolkit::LocalText> transport_bar_texts();

}  // namespace vorlane::ui::bars
