/*
 * Builds the device lists, finds the default and named output devices, reads and writes the saved
 * output choice, and decides what the periodic output watch does. Every lookup goes through the
 * layer's `enumerate`, `default_device` and `default_config`, and names devices by
 * `device_display_name`, so defaults, saved choices and the watch all match on display names.
 * `decide_output_watch` only reads facts, so the caller gathers them first with
 * `default_output_info` and `find_output_device`.
 */
#include "engine/audio_devices.hpp"

#include "core/settings.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::engine {

namespace {

// The default's name is read once before enumerating; every listed device whose display name
// equals it is marked default, so two devices sharing that name would both be marked.
std::vector<AudioDeviceInfo> list_devices(DeviceLayer& layer, DeviceDirection direction) {
  std::optional<std::string> default_name;
  if (auto d = layer.default_device(direction)) {
    default_name = device_display_name(*d);
  }
  std::vector<AudioDeviceInfo> out;
  auto devices = layer.enumerate(direction);
  if (!devices) {
    return out;
  }
  for (const DeviceHandle& device : *devices) {
    if (device.direction != direction) {
      continue;
    }
    auto config = layer.default_config(device, direction);
    if (!config) {
      continue;
    }
    AudioDeviceInfo info;
    info.name = device_display_name(device);
    info.sample_rate = config->sample_rate;
    info.channels = config->channels;
    info.is_default = default_name.has_value() && info.name == *default_name;
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace

std::vector<AudioDeviceInfo> list_output_devices(DeviceLayer& layer) {
  return list_devices(layer, DeviceDirection::Output);
}

std::vector<AudioDeviceInfo> list_input_devices(DeviceLayer& layer) {
  return list_devices(layer, DeviceDirection::Input);
}

std::optional<DefaultOutputInfo> default_output_info(DeviceLayer& layer) {
  auto device = layer.default_device(DeviceDirection::Output);
  // A default that reports another direction counts as no default at all.
  if (!device || device->direction != DeviceDirection::Output) {
    return std::nullopt;
  }
  auto config = layer.default_config(*device, DeviceDirection::Output);
  if (!config) {
    return std::nullopt;
  }
  return DefaultOutputInfo{device_display_name(*device), config->sample_rate};
}

FoundOutputDevice find_output_device(DeviceLayer& layer, std::string_view name) {
  auto devices = layer.enumerate(DeviceDirection::Output);
  if (!devices) {
    return {};
  }
  // Only the first device with the name decides: if its configuration cannot be read, the result
  // is not found, even when a later device has the same name.
  for (const DeviceHandle& device : *devices) {
    if (device.direction != DeviceDirection::Output || device_display_name(device) != name) {
      continue;
    }
    auto config = layer.default_config(device, DeviceDirection::Output);
    if (!config) {
      return {};
    }
    return FoundOutputDevice{true, config->sample_rate};
  }
  return {};
}

std::uint32_t stream_rate_for(std::uint32_t reported_rate) noexcept {
  return dsp::floor_rate(reported_rate);
}

// Example: reported 6000 Hz against a running 8000 Hz stream floors to 8000 on both sides, so no
// change is seen and the watch does not reopen on every look.
bool stream_rate_differs(std::uint32_t reported_rate, std::uint32_t stream_rate) noexcept {
  return stream_rate_for(reported_rate) != dsp::floor_rate(stream_rate);
}

std::string output_choice_text(bool follow_default_output,
                               const std::optional<std::string>& output_device_name) {
  if (follow_default_output || !output_device_name) {
    return std::string(kDefaultOutputWord);
  }
  return *output_device_name;
}

void save_output_choice(bool follow_default_output,
                        const std::optional<std::string>& output_device_name) {
  (void)core::write_setting(kAudioOutputFile,
                            output_choice_text(follow_default_output, output_device_name));
}

std::optional<std::string> saved_output_device(DeviceLayer& layer) {
  auto text = core::read_setting(kAudioOutputFile);
  // A saved name that is no longer present also falls back to the default, so a removed device
  // never blocks startup.
  if (!text || text->empty() || *text == kDefaultOutputWord) {
    return std::nullopt;
  }
  if (!find_output_device(layer, *text).found) {
    return std::nullopt;
  }
  return text;
}

OutputSwitchStatus output_switch_status(const std::optional<std::string>& requested,
                                        const std::optional<std::string>& last_error,
                                        const std::optional<std::string>& output_device_name) {
  // Success is judged only by the absence of an error; `requested` absent means the default was
  // asked for.
  if (!last_error) {
    if (!requested) {
      return {"Output → System Default (" + output_device_name.value_or("Default") + ")", false};
    }
    return {"Output → " + *requested, false};
  }
  // The word names the system's audio layer; it stays as users know it.
  if (!requested) {
    return {"WASAPI: " + *last_error, true};
  }
  return {"WASAPI (" + *requested + "): " + *last_error, true};
}

OutputWatchAction decide_output_watch(const OutputWatchFacts& f) noexcept {
  // The order matters: no block opens the default only if one exists, and a failed output reopens
  // before any name or rate check.
  if (!f.has_output_block) {
    return f.default_info ? OutputWatchAction::OpenDefault : OutputWatchAction::None;
  }
  if (f.output_failed) {
    return OutputWatchAction::Reopen;
  }
  if (f.follow_default_output) {
    if (f.default_info && (f.default_info->name != f.device_name ||
                           stream_rate_differs(f.default_info->sample_rate, f.device_rate))) {
      return OutputWatchAction::Reopen;
    }
    return OutputWatchAction::None;
  }
  // Checked before the rate because `chosen.sample_rate` means nothing when the device was not
  // found.
  if (!f.chosen.found) {
    return OutputWatchAction::FollowDefault;
  }
  if (stream_rate_differs(f.chosen.sample_rate, f.device_rate)) {
    return OutputWatchAction::Reopen;
  }
  return OutputWatchAction::None;
}

}  // namespace vorlane::engine
