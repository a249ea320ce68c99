#pragma once
// The real device layer on SDL2 audio. Devices are SDL's audio devices of the
// driver SDL picked (SDL_AUDIODRIVER chooses one, e.g. "disk" in tests).
//
// Design notes:
// - SDL's audio subsystem is initialised for the lifetime of the layer; the
//   layer must outlive every stream it built.
// - A device's display name is SDL's device name; SDL gives no endpoint id, so
//   the id is "sdl-output-N" / "sdl-input-N" after the device's index.
// - Drivers that report no format for a device (0 Hz or 0 channels) fall back to
//   48000 Hz and 2 channels.
// - SDL reports a lost device only through its event queue, which belongs to
//   the window's loop; the stream therefore looks at the device's status from
//   its own callback and reports a device that stopped once through the error
//   callback.

#include <string>

#include "engine/device_layer.hpp"

namespace vorlane::engine {

/// Rate and channels used when a driver reports none.
inline constexpr std::uint32_t kFallbackSampleRate = 48000;
inline constexpr std::uint16_t kFallbackChannels = 2;

/// Text the error callback gets when SDL stops a running device.
inline constexpr std::string_view kDeviceLostText = "Audio device was disconnected";

class SdlDeviceLayer final : public DeviceLayer {
 public:
  SdlDeviceLayer();
  ~SdlDeviceLayer() override;

  /// False when SDL's audio subsystem could not start; every call then fails
  /// with `init_error()`.
  bool ready() const noexcept { return ready_; }
  const std::string& init_error() const noexcept { return init_error_; }

  DeviceResult<std::vector<DeviceHandle>> enumerate(DeviceDirection direction) override;
  std::optional<DeviceHandle> default_device(DeviceDirection direction) override;
  DeviceResult<DeviceConfig> default_config(const DeviceHandle& device,
                                            DeviceDirection direction) override;
  DeviceResult<std::unique_ptr<DeviceStream>> build_output_stream(
      const DeviceHandle& device, const StreamConfig& config, OutputDataCallback data,
      StreamErrorCallback error) override;
  DeviceResult<std::unique_ptr<DeviceStream>> build_input_stream(
      const DeviceHandle& device, const StreamConfig& config, InputDataCallback data,
      StreamErrorCallback error) override;

 private:
  bool ready_ = false;
  std::string init_error_;
};

}  // namespace vorlane::engine
