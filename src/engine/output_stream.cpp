#include "engine/output_stream.hpp"

#include <algorithm>
#include <new>

#include "engine/audio_devices.hpp"
#include "engine/output_callback.hpp"

namespace vorlane::engine {

namespace {

std::optional<DeviceHandle> choose_output_device(DeviceLayer& layer,
                                                 const std::optional<std::string>& name) {
  if (name) {
    if (auto devices = layer.enumerate(DeviceDirection::Output)) {
      for (const DeviceHandle& d : *devices) {
        if (d.direction == DeviceDirection::Output && device_display_name(d) == *name) {
          return d;
        }
      }
    }
  }
  return layer.default_device(DeviceDirection::Output);
}

}  // namespace

EngineResult<OpenedOutput> open_output_device(DeviceLayer& layer,
                                              const std::shared_ptr<EngineShared>& shared,
                                              const std::optional<std::string>& name) {
  const std::optional<DeviceHandle> device = choose_output_device(layer, name);
  if (!device) {
    return std::unexpected(EngineError::no_output_device());
  }
  OpenedOutput out;
  out.device_name = device_display_name(*device);
  if (device->direction != DeviceDirection::Output) {
    return std::unexpected(EngineError::stream("Device does not support output"));
  }
  const DeviceResult<DeviceConfig> config = layer.default_config(*device, DeviceDirection::Output);
  if (!config) {
    return std::unexpected(EngineError::stream(config.error()));
  }
  out.channels = std::max<std::uint16_t>(config->channels, 1);
  out.device_rate = stream_rate_for(config->sample_rate);

  const OutputRingSizing sizing = output_ring_sizing(out.device_rate);
  out.target = sizing.target;
  OutputCallbackState state;
  try {
    auto [producer, consumer] = ring_new<RingFrame>(sizing.capacity);
    out.producer = std::move(producer);
    state.ring = std::move(consumer);
  } catch (const std::bad_alloc&) {
    return std::unexpected(EngineError::stream("Out of memory for the output ring"));
  }
  state.shared = shared;
  // A request made before this stream existed does not sound.
  state.last_tone_request = shared->test_tone_requests.load(std::memory_order_acquire);
  state.channels = out.channels;
  state.rate = static_cast<float>(out.device_rate);

  auto built = layer.build_output_stream(
      *device, StreamConfig{out.channels, out.device_rate},
      [st = std::move(state)](std::span<float> buffer) mutable noexcept {
        output_data_callback(st, buffer);
      },
      [shared](std::string_view text) { output_error_callback(*shared, text); });
  if (!built) {
    return std::unexpected(EngineError::stream(built.error()));
  }
  out.stream = std::move(*built);
  if (auto started = out.stream->start(); !started) {
    out.stream.reset();
    return std::unexpected(EngineError::stream(started.error()));
  }
  return out;
}

}  // namespace vorlane::engine
