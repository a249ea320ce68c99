#pragma once
// Device lists for the menus and the audio devices window, the questions the
// shell's periodic output watch asks, and the saved output choice
// (`audio_output.txt`). All of it runs on the UI thread.
//
// Every device is named by its `device_display_name`; choices are stored and
// compared as those names, byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.hpp"
#include "engine/device_layer.hpp"

namespace vorlane::engine {

/// One entry of a device list.
struct AudioDeviceInfo {
  std::string name;               ///< the device's display name
  std::uint32_t sample_rate = 0;  ///< default rate for that direction, in Hz, as reported
  std::uint16_t channels = 0;     ///< default channel count, as reported
  bool is_default = false;        ///< `name` equals the system default's display name

  bool operator==(const AudioDeviceInfo&) const = default;
};

/// The output devices in the layer's order; a device whose default
/// configuration cannot be read is left out; a failed enumeration gives an
/// empty list.
std::vector<AudioDeviceInfo> list_output_devices(DeviceLayer& layer);
/// The same for input devices.
std::vector<AudioDeviceInfo> list_input_devices(DeviceLayer& layer);

/// The system default output device: its display name and default rate (Hz,
/// as reported).
struct DefaultOutputInfo {
  std::string name;
  std::uint32_t sample_rate = 0;
  bool operator==(const DefaultOutputInfo&) const = default;
};
/// None when there is no default output device, when it is not an output
/// device or when its default configuration cannot be read.
std::optional<DefaultOutputInfo> default_output_info(DeviceLayer& layer);

/// Whether a named output device is present, with its default rate (Hz, as
/// reported; meaningful only when found).
struct FoundOutputDevice {
  bool found = false;
  std::uint32_t sample_rate = 0;
  bool operator==(const FoundOutputDevice&) const = default;
};
/// The first output device of that display name decides.
FoundOutputDevice find_output_device(DeviceLayer& layer, std::string_view name);

// ---- rates -----------------------------------------------------------------

/// The rate a stream on a device of `reported_rate` runs at: the reported
/// rate floored at 8000 Hz.
std::uint32_t stream_rate_for(std::uint32_t reported_rate) noexcept;

/// Whether a device reporting `reported_rate` would now open at another rate
/// than the running stream's `stream_rate`. Both sides are compared after the
/// same 8000 Hz floor: a device reporting less than 8000 Hz runs at 8000 Hz
/// and must not count as changed on every look.
bool stream_rate_differs(std::uint32_t reported_rate, std::uint32_t stream_rate) noexcept;

// ---- the saved output choice ----------------------------------------------

/// The settings file that remembers the chosen output device.
using core::kAudioOutputFile;
/// Its word for the system default device.
inline constexpr std::string_view kDefaultOutputWord = "@default";

/// What `audio_output.txt` holds after a successful switch: "@default" when
/// following the default or when no name is known, else the opened device's
/// display name.
std::string output_choice_text(bool follow_default_output,
                               const std::optional<std::string>& output_device_name);

/// Writes `audio_output.txt` whole, with no line end. Errors are ignored.
void save_output_choice(bool follow_default_output,
                        const std::optional<std::string>& output_device_name);

/// The output device to start on, from `audio_output.txt`: the trimmed text
/// when it names a present device; none (the system default) when the file
/// is missing or unreadable, empty, "@default", or names a device that is not
/// present. The engine follows the default exactly when this gives none.
std::optional<std::string> saved_output_device(DeviceLayer& layer);

// ---- the shell's output switch ------------------------------------------------

/// The status line after an output switch: a text and whether it reports an
/// error.
struct OutputSwitchStatus {
  std::string text;
  bool is_error = false;
  bool operator==(const OutputSwitchStatus&) const = default;
};

/// "Output → System Default (" + opened name or "Default" + ")" and
/// "Output → " + the requested name on success; "WASAPI: " + error and
/// "WASAPI (" + requested name + "): " + error on failure. The same words in
/// every language.
OutputSwitchStatus output_switch_status(const std::optional<std::string>& requested,
                                        const std::optional<std::string>& last_error,
                                        const std::optional<std::string>& output_device_name);

// ---- the shell's periodic output watch ----------------------------------------

/// What the watch knows about the engine's output and the devices.
struct OutputWatchFacts {
  bool has_output_block = false;
  bool output_failed = false;
  bool follow_default_output = false;
  std::string device_name;        ///< the block's device (last successful build)
  std::uint32_t device_rate = 0;  ///< the block's stream rate, in Hz (floored)
  /// The system default output device, as `default_output_info` gives it.
  std::optional<DefaultOutputInfo> default_info;
  /// The chosen named device (`output_device_name`) as `find_output_device`
  /// gives it; only looked at while not following the default.
  FoundOutputDevice chosen;
};

enum class OutputWatchAction : std::uint8_t {
  None,
  /// No output is open and a default exists: open the default.
  OpenDefault,
  /// Reopen the current choice (the default when following it, else the
  /// named device); when reopening a named device fails, follow the default.
  Reopen,
  /// The chosen named device is gone: follow the default and open it.
  FollowDefault,
};

/// The watch's decision, a pure function so tables can test it.
OutputWatchAction decide_output_watch(const OutputWatchFacts& facts) noexcept;

}  // namespace vorlane::engine
