#pragma once
// The audio device layer: the engine's one window onto the system's audio
// devices. It enumerates devices per direction, names the system defaults,
// reads a device's default configuration and builds interleaved 32-bit float
// streams.
//
// Design notes:
// - Threads: every call here runs on the UI thread. A stream's data and error
//   callbacks run on the layer's own threads (one render or capture thread per
//   stream), never on the caller's.
// - Ownership: a stream owns its callbacks (and whatever state they carry).
//   Dropping the stream stops it; once the destructor returns no callback runs
//   and the callbacks have been destroyed.
// - Allocation: building a stream may allocate; the data callback must not.
//   Error callbacks are rare and may allocate (they log).
// - Implementations: `SdlDeviceLayer` (device_layer_sdl.hpp) for real audio,
//   `FakeDeviceLayer` (fake_device_layer.hpp) with scripted devices and
//   callbacks pumped by hand for tests.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::engine {

/// Which way a device's samples flow.
enum class DeviceDirection : std::uint8_t { Output, Input };

/// A device's default (shared-mode mix) configuration, as it reports it.
struct DeviceConfig {
  std::uint16_t channels = 0;     ///< samples per frame, may be 0 when unknown
  std::uint32_t sample_rate = 0;  ///< in Hz, as reported (not floored)
};

/// One device as the layer enumerated it. The names are those the system
/// gives; `device_display_name` turns them into the one name used everywhere.
struct DeviceHandle {
  DeviceDirection direction = DeviceDirection::Output;  ///< its data direction
  std::optional<std::string> friendly_name;             ///< the endpoint's friendly name
  std::optional<std::string> description;               ///< the device's description
  std::optional<std::string> endpoint_id;               ///< the system's id of the endpoint
  /// What the layer needs to open this very device; none opens the system
  /// default of the direction. Private to the implementation.
  std::optional<std::string> open_key;
};

/// Text of a device-layer failure (shown to the user inside "Audio stream
/// error: ...").
using DeviceError = std::string;

template <typename T>
using DeviceResult = std::expected<T, DeviceError>;

/// Data callback of an output stream: fill the interleaved buffer (n samples,
/// n / channels frames). Runs on the render thread; must not allocate or lock.
using OutputDataCallback = std::move_only_function<void(std::span<float>)>;
/// Data callback of an input stream: read the interleaved buffer.
using InputDataCallback = std::move_only_function<void(std::span<const float>)>;
/// Error callback: one call per error the running stream reports.
using StreamErrorCallback = std::move_only_function<void(std::string_view)>;

/// A built stream. It is silent until `start`; dropping it stops it.
class DeviceStream {
 public:
  virtual ~DeviceStream() = default;
  DeviceStream() = default;
  DeviceStream(const DeviceStream&) = delete;
  DeviceStream& operator=(const DeviceStream&) = delete;

  /// Starts the callbacks.
  virtual DeviceResult<void> start() = 0;
};

/// What a stream is built with.
struct StreamConfig {
  std::uint16_t channels = 2;         ///< at least 1
  std::uint32_t sample_rate = 48000;  ///< in Hz
};

class DeviceLayer {
 public:
  virtual ~DeviceLayer() = default;
  DeviceLayer() = default;
  DeviceLayer(const DeviceLayer&) = delete;
  DeviceLayer& operator=(const DeviceLayer&) = delete;

  /// The devices of one direction, in the system's order. A device listed
  /// here may still report another data direction.
  virtual DeviceResult<std::vector<DeviceHandle>> enumerate(DeviceDirection direction) = 0;
  /// The system default device of a direction; none when there is none.
  virtual std::optional<DeviceHandle> default_device(DeviceDirection direction) = 0;
  /// The device's default configuration for that direction.
  virtual DeviceResult<DeviceConfig> default_config(const DeviceHandle& device,
                                                    DeviceDirection direction) = 0;
  /// Builds a stopped output stream of interleaved f32 samples with the
  /// system's default buffer size.
  virtual DeviceResult<std::unique_ptr<DeviceStream>> build_output_stream(
      const DeviceHandle& device, const StreamConfig& config, OutputDataCallback data,
      StreamErrorCallback error) = 0;
  /// Builds a stopped input stream of interleaved f32 samples.
  virtual DeviceResult<std::unique_ptr<DeviceStream>> build_input_stream(
      const DeviceHandle& device, const StreamConfig& config, InputDataCallback data,
      StreamErrorCallback error) = 0;
};

/// The name under which a device is listed, chosen, stored and compared: the
/// friendly name, else the description, else "Audio Device (" + endpoint id +
/// ")", else "Unknown Audio Device". Compared byte for byte.
std::string device_display_name(const DeviceHandle& device);

}  // namespace vorlane::engine
