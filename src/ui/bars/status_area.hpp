#pragma once
// The right end of the transport bar's first row: the inspector and theme
// buttons, the audio device button with its quick menu of outputs and
// inputs, and the update badge.
//
// Design notes:
// - UI thread only; nothing is kept between frames. The area draws what it
//   is given (`StatusAreaInputs`) and changes nothing: every click leaves a
//   command in the bar's one-frame `pending_command` slot, which the bar
//   hands back.
// - Device names come from the system: drawn as plain text, never as a
//   format or an id; entries are told apart by their list index.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/audio_devices.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/command.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::bars {

using toolkit::Command;

/// What the status area shows.
struct StatusAreaInputs {
  bool fx_panel_open = false;
  bool dark_theme = false;
  bool stream_open = false;
  bool engine_error = false;  ///< the engine has a last error
  bool follow_default_output = false;
  std::optional<std::string_view> output_device_name;  ///< the chosen output
  std::optional<std::string_view> input_device_name;   ///< the chosen input
  std::span<const engine::AudioDeviceInfo> output_devices;
  std::span<const engine::AudioDeviceInfo> input_devices;
  bool devices_window_open = false;                ///< the audio devices window is open
  std::optional<std::string_view> update_version;  ///< the badge shows while present
  toolkit::Language language = toolkit::Language::En;
};

/// The update badge's text, "↑ v{}" with `version`, cut with "…" to what
/// `measure` says fits `width` (a version from a server can be of any length).
std::string update_badge_text(std::string_view version, float width,
                              const std::function<float(std::string_view)>& measure);

/// The status area's own texts in every language.
std::vector<toolkit::LocalText> status_area_texts();

/// "{} ▾" with the chosen output's name ("Audio" when none); a name of more
/// than 16 code points keeps its first 15 and "…".
std::string device_button_text(std::optional<std::string_view> output_name);
/// "{} ({:.1} kHz){}" with " · Default" for the system's default.
std::string output_entry_text(const engine::AudioDeviceInfo& device);
/// "{} ({:.1} kHz, {}ch)".
std::string input_entry_text(const engine::AudioDeviceInfo& device);

/// Fill and outline of the device frame.
struct DeviceFrameLook {
  toolkit::Color32 fill;
  toolkit::Color32 outline;
};
DeviceFrameLook device_frame_look(const toolkit::ThemePalette& palette, bool devices_window_open,
                                  bool engine_error);
toolkit::Color32 device_dot_colour(const toolkit::ThemePalette& palette, bool engine_error,
                                   bool stream_open);

/// Draws the area with its right edge at `right_x`, its rows centred on
/// `centre_y`; a click stores its command in `pending_command`. Gives the
/// area's left edge.
float show_status_area(const StatusAreaInputs& in, const toolkit::ThemePalette& palette,
                       std::optional<Command>& pending_command, float right_x, float centre_y);

/// The device frame's content: the menu button with the chosen output's name
/// (its menu is the device menu) and the dot; `frame` is the whole frame.
void show_device_button(const StatusAreaInputs& in, const toolkit::ThemePalette& palette,
                        const ImRect& frame, float centre_y,
                        std::optional<Command>& pending_command);

/// The device menu's content (inside an open popup).
void show_device_quick_menu(const StatusAreaInputs& in, const toolkit::ThemePalette& palette,
                            std::optional<Command>& pending_command);
/// The menu's first row: the gear and the settings entry.
void show_device_settings_entry(const toolkit::ThemePalette& palette,
                                std::optional<Command>& pending_command);
/// The menu's second row: the test sound and refresh entries (the menu stays
/// open).
void show_device_menu_tools(const toolkit::ThemePalette& palette,
                            std::optional<Command>& pending_command);

}  // namespace vorlane::ui::bars
