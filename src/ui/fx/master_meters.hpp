#pragma once
// The meters at the top of the master chain: the card's header row (title,
// "Reset Meters", the button that ends the mono check), the stereo-field
// scope of the last block of master output, and beside it two framed boxes
// with the true peak and its hold, the integrated and short-term loudness
// and the plug-in delay compensation. Everything is read from the frame's
// analyser snapshot; nothing is kept between frames.
//
// The sizes, the scope's geometry, the texts and the colours are pure
// functions (tested by table); the `show_*` functions lay them out in the
// current ImGui window.

#include <array>
#include <span>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/fx/fx_panel_action.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::toolkit {
class Painter;
}

namespace vorlane::ui::fx {

inline constexpr std::string_view kStereoFieldTitle = "Stereo Field & Loudness";
extern const toolkit::LocalText kResetMetersLabel;
extern const toolkit::LocalText kMonoOnLabel;
extern const toolkit::LocalText kMonoOnHover;
extern const toolkit::LocalText kLatencyHover;

// ---- sizes and the scope's geometry --------------------------------------------

/// The scope's side and the meter column's width for an available width:
/// the scope takes 44 % within 96..122 points, the column the rest less 8
/// points, never under 100.
struct StereoFieldSizes {
  float scope = 0.0f;
  float column = 0.0f;
};
StereoFieldSizes stereo_field_sizes(float available_width) noexcept;

/// The scope circle's radius inside a square of `side` points.
float scope_radius(float side) noexcept;

/// Where a (left, right) pair lands around `centre` on a circle of `radius`:
/// mono on the vertical axis, left only on the upper-left diagonal; a point
/// beyond the circle is drawn on it.
ImVec2 scope_point(float left, float right, ImVec2 centre, float radius) noexcept;

/// Whether any pair leaves the ±0.002 band around silence (else no trace).
bool scope_has_trace(std::span<const std::array<float, 2>> points) noexcept;

/// The scope into `square`: background, grid, axis labels, the trace, frame.
void paint_stereo_scope(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                        const ImRect& square, std::span<const std::array<float, 2>> points);

// ---- readouts ---------------------------------------------------------------------

/// A level at or below this reads as no signal ("--.-").
inline constexpr float kNoSignalDb = -69.5f;

/// "--.-" for no signal, else the level signed with one decimal.
std::string true_peak_text(float db);
/// "MAX " and the true-peak form of the hold.
std::string true_peak_hold_text(float db);
/// "--.-" for no signal, else one decimal.
std::string integrated_text(float lufs);
/// "ST " and the integrated form.
std::string short_term_text(float lufs);
/// "PDC 10.7ms", or "PDC 0ms" below 0.05 ms.
std::string latency_text(float ms);

toolkit::Color32 true_peak_colour(const toolkit::ThemePalette& palette, float db) noexcept;
toolkit::Color32 true_peak_hold_colour(const toolkit::ThemePalette& palette, float db) noexcept;
/// The true-peak box turns red while the hold is within 0.1 dB of full scale.
bool true_peak_hold_over(float db) noexcept;

/// What the two boxes show for one frame's readings.
struct MasterMeterLook {
  std::string peak;
  toolkit::Color32 peak_colour;
  std::string hold;
  toolkit::Color32 hold_colour;
  toolkit::Color32 peak_box_outline;
  std::string integrated;
  toolkit::Color32 integrated_colour;
  std::string short_term;
  std::string latency;
  toolkit::Color32 latency_colour;
};
MasterMeterLook master_meter_look(const toolkit::ThemePalette& palette,
                                  const AnalyserSnapshot& readings);

// ---- in the current window ----------------------------------------------------------

/// The header row: the title; at the right "Reset Meters" (writes
/// `ResetMeters` into `pending`) and, while `mono_monitor` is on, the button
/// that switches it off and sets `changed`.
void show_stereo_field_header(const toolkit::ThemePalette& palette, toolkit::Language language,
                              FxPanelAction& pending, bool& mono_monitor, bool& changed);

/// The scope (`sizes.scope` square) and the meter column beside it; the row
/// is as high as its content.
void show_stereo_field_row(const toolkit::ThemePalette& palette, toolkit::Language language,
                           const StereoFieldSizes& sizes, const AnalyserSnapshot& readings);

/// The true-peak box over the loudness box, `column_width` wide.
void show_master_meter_cards(const toolkit::ThemePalette& palette, toolkit::Language language,
                             float column_width, const MasterMeterLook& look);

void show_true_peak_readout(const toolkit::ThemePalette& palette, const MasterMeterLook& look);
void show_true_peak_hold_readout(const toolkit::ThemePalette& palette, const MasterMeterLook& look);
void show_integrated_readout(const toolkit::ThemePalette& palette, const MasterMeterLook& look);
void show_short_term_readout(const toolkit::ThemePalette& palette, toolkit::Language language,
                             const MasterMeterLook& look);

}  // namespace vorlane::ui::fx
