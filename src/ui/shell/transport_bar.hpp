#pragma once
// The top chrome's content: the menu bar, undo and redo, the project title,
// the status area (status_area.hpp), and below a separator the edit tools,
// the transport buttons, the time display, the master gain, MONO, the level
// meter and the loudness box.
//
// Design notes:
// - UI thread only; nothing is kept between frames. Two one-frame slots live
//   on the stack: the window action of a clicked window entry and the
//   command of the undo/redo buttons and the status area. The command runs
//   after the title is drawn, in the same frame.
// - The transport buttons, the tools, the gain slider and MONO act at once
//   (the engine's shared block, the view, the project with revision up).
// - The numbers (time text, meter segments, loudness thresholds, title
//   placement) are pure functions below; the drawing reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/shell/app.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::platform {
class WindowControl;
}

namespace vorlane::ui::shell {

// ---- time display ------------------------------------------------------------

/// The position the time display shows: the record head while recording,
/// else the engine's playhead while a stream is open, else 0.
std::uint64_t transport_position(const engine::AudioEngine& engine) noexcept;
/// "mm:ss.mmm" of a frame position at a rate (0 counts as 1).
std::string transport_time_text(std::uint64_t frames, std::uint32_t rate);
/// "{:.1} kHz · {} trk".
std::string project_rate_text(std::uint32_t rate, std::size_t tracks);
/// "SEL {:.2}s" of a counting time selection, else "LEN {:.1}s".
std::string project_length_text(const model::Timeline& project);

// ---- title --------------------------------------------------------------------

/// "Vorlane — {}" with the name, and " •" while modified.
std::string title_text(std::string_view name, bool modified);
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
LevelReadings level_readings(const engine::AudioEngine& engine) noexcept;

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
LoudnessReadings loudness_readings(const engine::AudioEngine& engine) noexcept;

/// "{:.1}" above -69.5, else "--.-".
std::string loudness_value_text(float value);
toolkit::Color32 loudness_outline_colour(const toolkit::ThemePalette& palette, float true_peak);
toolkit::Color32 short_term_colour(const toolkit::ThemePalette& palette, float short_term);
toolkit::Color32 true_peak_colour(const toolkit::ThemePalette& palette, float true_peak);

// ---- window -------------------------------------------------------------------------------

/// Window actions of the menu's window entries (255: none).
inline constexpr std::uint8_t kWindowActionNone = 255;
inline constexpr std::uint8_t kWindowQuit = 0;
inline constexpr std::uint8_t kWindowMinimize = 1;
inline constexpr std::uint8_t kWindowZoom = 2;
inline constexpr std::uint8_t kWindowEnterFullScreen = 3;

/// Carries out a window action; unknown values do nothing.
void carry_out_window_action(platform::WindowControl& window, std::uint8_t action);
/// Whether the frame's keys hold a press of F11 (repeats aside).
bool full_screen_key_pressed(const toolkit::FrameInput& input) noexcept;

// ---- drawing helpers shared with the status area and the bottom toolbar ----------

/// An interactive cell laid out at `pos` in the current window, under a
/// stable id made of `kind` and `label` (recorded for tests as
/// "<kind>:<label>").
struct BarCell {
  ImGuiID id = 0;
  ImRect rect;
  toolkit::PointerResponse response;
};
BarCell bar_cell(ImVec2 pos, ImVec2 size, std::string_view kind, std::string_view label);
/// Shows `text` (as it is) after the hover delay while the cell is hovered.
void bar_hover_text(const toolkit::ThemePalette& pal, const BarCell& cell, std::string_view text);
/// Text with its top left at `pos`.
void bar_text(toolkit::FontFamily family, float size, ImVec2 pos, toolkit::Color32 colour,
              std::string_view text);
ImVec2 bar_text_size(toolkit::FontFamily family, float size, std::string_view text);

// ---- the bar ------------------------------------------------------------------------------------

/// Draws the whole bar in the current window and carries out its requests.
/// `window` may be null (no window to act on); `input` may be null.
void show_transport_bar(App& app, const PanelFrame& frame, platform::WindowControl* window);

/// Every five-language text of the bar, for the font atlas's glyphs.
std::vector<toolkit::LocalText> transport_bar_texts();

/// Installs the transport bar and the bottom toolbar into the hooks.
void install_transport_and_toolbar(ShellHooks& hooks, platform::WindowControl* window);

}  // namespace vorlane::ui::shell
