#pragma once
// The right end of the transport bar's first row: the inspector and theme
// buttons, the audio device button with its quick menu of outputs and
// inputs, and the update badge.
//
// Design notes:
// - UI thread only; nothing is kept between frames. Every click leaves a
//   command in the bar's one-frame `pending_command` slot, which the bar
//   hands back with its request.
// - Device names come from the system: drawn as plain text, never as a
//   format or an id; entries are told apart by their list index.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio_devices.hpp"
#include "ui/shell/app.hpp"
#include "ui/shell/command.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::shell {

/// "{} ▾" with the chosen output's name ("Audio" when none); a name of more
/// than 16 code points keeps its first 15 and "…".
std::string device_button_text(const std::optional<std::string>& output_name);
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

/// Whether the audio devices window is the open modal.
bool audio_devices_window_open(const ModalState& modal) noexcept;
/// Whether the update badge shows.
bool update_badge_shown(const UpdateGroup& update) noexcept;

/// Draws the area with its right edge at `right_x`, its rows centred on
/// `centre_y`; a click stores its command in `pending_command`. Gives the area's
/// left edge.
float show_status_area(App& app, const toolkit::ThemePalette& palette, toolkit::Language language,
                       std::optional<Command>& pending_command, float right_x, float centre_y);

/// The device menu's content (inside an open popup).
void show_device_quick_menu(const App& app, const toolkit::ThemePalette& palette,
                            std::optional<Command>& pending_command);

}  // namespace vorlane::ui::shell
