#pragma once
// The audio devices window: the status card of the output (active device,
// its rate, the last device error, the test chime and a rescan), the output
// device list with the system-default row, the input device list and the
// input channels a recording takes.
//
// Every click is a request in the report; the shell carries it out right
// after the window (the engine switches, the project may adopt the output's
// rate, the status line reports). Only Refresh acts here: it lists the
// devices again into the window's own copy, so the rows below the card show
// the new lists in the same frame.
//
// Device names are outside text: rows are numbered items without a label and
// the names are drawn as they are, never formatted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio_devices.hpp"
#include "engine/recording_channels.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/tools/tool_window_context.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

ToolWindowReport show_tool_window_content(AudioDevicesModal& window, const ToolWindowContext& ctx);

/// The whole content (the overload above calls it).
ToolWindowReport show_audio_devices_window(AudioDevicesModal& window, const ToolWindowContext& ctx);

// ---- the numbers and texts, pure --------------------------------------------------

/// One choice of the recording channel row.
struct RecordingChannelChoice {
  std::string label;
  engine::RecordingChannels value;
  bool operator==(const RecordingChannelChoice&) const = default;
};

/// "Auto" (in `language`), then "Mono In k" for k = 1..n and "Stereo k–k+1"
/// for k = 1, 3, 5, 7 while k + 1 <= n, where n = min(count, 8) and a count of
/// 0 counts as 1.
std::vector<RecordingChannelChoice> recording_channel_choices(std::uint16_t channel_count,
                                                              toolkit::Language language);

/// The channel count the row offers: 2, or the `channels` of the input named
/// `input_device_name` (0 counts as 1); 2 when none is chosen or the name is
/// not in the list.
std::uint16_t shown_input_channels(std::span<const engine::AudioDeviceInfo> inputs,
                                   const std::optional<std::string>& input_device_name);

/// "{}  ({:.1} kHz, {}ch){}": name, default rate in kHz, channels, `suffix`.
std::string device_row_text(const engine::AudioDeviceInfo& device, std::string_view suffix);

/// The system-default row: the first output marked default with its rate,
/// else "System Default" with `shown_rate_hz`.
std::string system_default_row_text(std::span<const engine::AudioDeviceInfo> outputs,
                                    std::uint32_t shown_rate_hz, toolkit::Language language);

/// "{}: {} · {:.1} kHz": the active word, the device name ("None" without
/// one) and the stream's rate (48.0 without a stream).
std::string device_state_text(toolkit::Language language,
                              const std::optional<std::string>& output_device_name,
                              std::optional<std::uint32_t> stream_rate_hz);

/// Every text table of the window, for the font atlas.
std::vector<toolkit::LocalText> audio_devices_window_texts();

}  // namespace vorlane::ui::tools
