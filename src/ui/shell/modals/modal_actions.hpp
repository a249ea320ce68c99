#pragma once
// What runs after a tool window reports apply: generating audio, the offline
// effects, silence truncation, marker renaming, export by markers, time and
// pitch; and the plug-in browser's plug-in addition. Each ends in a toast.
// UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "model/asset.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/app/modal_state.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

/// The apply action of a tool window, with the window's parameters.
/// Windows without an action (devices, plug-in browser, cheat sheet) do
/// nothing.
void run_tool_window_action(App& app, const ModalState& window);

/// The requests a tool window raised this frame (device choices, the test
/// chime, a playhead jump, a marker deletion, a keymap switch), carried out
/// in the order of the report's fields, each with its toast. The transport
/// and the test chime are written only while an output stream is open.
void run_tool_window_requests(App& app, const ToolWindowReport& report);

/// Lists the devices afresh into `window` when it is the audio devices
/// window (its Refresh button); the App's own lists stay as the device
/// watch left them.
void list_devices_into(const engine::AudioEngine& e, ModalState& window);

/// The toast of a recording channel choice: "Input: Mono · Input 2",
/// "Input: Stereo · Input 1–2"; empty for Auto.
std::string recording_channels_text(engine::RecordingChannels channels);

/// Puts a new plug-in slot on the pick's track (dropped silently when the
/// track is gone) or on the master bus, as one undoable edit, and opens its
/// window or instantiates it in the background.
void add_plugin(App& app, const PluginPick& pick);

/// Generator and processing names ("Tone 440Hz", "Chirp 150-6000Hz",
/// "Change Pitch (+2.0 st)", "Loudness Normalize (-14.0 LUFS)").
std::string tone_name(float frequency_hz);
std::string chirp_name(float start_hz, float end_hz);
std::string time_pitch_name(const TimePitchModal& window);
std::string loudness_normalize_name(float target_lufs);

/// Text tables of this file, for the font atlas.
std::vector<toolkit::LocalText> modal_action_texts();

}  // namespace vorlane::ui::shell
