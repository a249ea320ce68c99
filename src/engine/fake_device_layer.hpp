#pragma once
// A scripted device layer for tests: devices, defaults and failures are plain
// data the test sets; streams never run by themselves, the test pumps their
// callbacks by hand on its own thread.
//
// Design notes:
// - Every stream the layer builds registers itself with the layer and leaves
//   when dropped, so a test can see how many streams live and how they were
//   built. The layer must outlive its streams.
// - Nothing here is thread-safe; one test thread drives it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/device_layer.hpp"

namespace vorlane::engine {

class FakeDeviceLayer;

/// A scripted device: what the layer lists, and how it behaves.
struct FakeDevice {
  DeviceHandle handle;
  /// The default configuration, or the text its query fails with.
  DeviceResult<DeviceConfig> config = DeviceConfig{2, 48000};
  std::optional<std::string> build_error;  ///< building a stream on it fails
  std::optional<std::string> start_error;  ///< starting that stream fails
};

/// A stream built by the fake layer. Callbacks run only when the test pumps.
class FakeStream final : public DeviceStream {
 public:
  FakeStream(FakeDeviceLayer& layer, DeviceDirection direction, std::string device_name,
             StreamConfig config, std::optional<std::string> start_error);
  ~FakeStream() override;

  DeviceResult<void> start() override;

  DeviceDirection direction() const noexcept { return direction_; }
  /// The display name of the device the stream was built on.
  const std::string& device_name() const noexcept { return device_name_; }
  const StreamConfig& config() const noexcept { return config_; }
  bool started() const noexcept { return started_; }

  /// Runs the output data callback on `buffer` (as the render thread would).
  void pump_output(std::span<float> buffer);
  /// Runs the input data callback on `buffer` (as the capture thread would).
  void pump_input(std::span<const float> buffer);
  /// Reports a stream error through the error callback.
  void raise_error(std::string_view text);

 private:
  friend class FakeDeviceLayer;
  FakeDeviceLayer& layer_;
  DeviceDirection direction_;
  std::string device_name_;
  StreamConfig config_;
  std::optional<std::string> start_error_;
  bool started_ = false;
  OutputDataCallback output_;
  InputDataCallback input_;
  StreamErrorCallback error_;
};

class FakeDeviceLayer final : public DeviceLayer {
 public:
  FakeDeviceLayer() = default;
  ~FakeDeviceLayer() override = default;

  // ---- the script --------------------------------------------------------
  std::vector<FakeDevice> outputs;  ///< what enumerate(Output) lists, in order
  std::vector<FakeDevice> inputs;   ///< what enumerate(Input) lists, in order
  /// Index into `outputs` / `inputs` of the system default; none: no default.
  std::optional<std::size_t> default_output;
  std::optional<std::size_t> default_input;
  /// Text enumerate fails with; none: it succeeds.
  std::optional<std::string> enumerate_error;

  /// Adds an output device with a friendly name and a default configuration;
  /// gives its index.
  std::size_t add_output(std::string name, std::uint32_t rate = 48000, std::uint16_t channels = 2);
  std::size_t add_input(std::string name, std::uint32_t rate = 48000, std::uint16_t channels = 1);

  // ---- what happened -----------------------------------------------------
  /// Streams alive now, oldest first.
  const std::vector<FakeStream*>& streams() const noexcept { return streams_; }
  /// The newest live stream of a direction, or null.
  FakeStream* last_stream(DeviceDirection direction) const noexcept;
  /// Streams built so far (alive or dropped).
  std::size_t streams_built() const noexcept { return built_; }

  // ---- DeviceLayer -------------------------------------------------------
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
  friend class FakeStream;
  const FakeDevice* find(const DeviceHandle& device) const;
  // A stream of `device` in `direction`, without callbacks yet; the device's
  // build error when it has one.
  DeviceResult<std::unique_ptr<FakeStream>> new_stream(const DeviceHandle& device,
                                                       DeviceDirection direction,
                                                       const StreamConfig& config);
  std::vector<FakeStream*> streams_;
  std::size_t built_ = 0;
};

}  // namespace vorlane::engine
