/*
 * Implements the scripted test layer. Devices live in the public outputs and inputs lists.
 * enumerate and default_device return copies of their handles carrying a key built from direction
 * and index, and find maps a handle back to its device by that key. Stream builds go through
 * new_stream, which applies the device's scripted build error and passes its start error on, and
 * then the caller's callbacks are attached. Each FakeStream joins the layer's live list when
 * constructed and leaves it when destroyed, while built_ counts every build.
 */
#include "engine/fake_device_layer.hpp"

#include <algorithm>

namespace vorlane::engine {

namespace {

// Each scripted device gets a distinct key, so the fake can find it again
// even when two devices share a display name.
std::string key_of(DeviceDirection d, std::size_t index) {
  // For example, the third input gets fake-in-2, and the prefix keeps an input and an output at
  // the same index apart.
  return std::string(d == DeviceDirection::Input ? "fake-in-" : "fake-out-") +
         std::to_string(index);
}

}  // namespace

FakeStream::FakeStream(FakeDeviceLayer& layer, DeviceDirection direction, std::string device_name,
                       StreamConfig config, std::optional<std::string> start_error)
    : layer_(layer),
      direction_(direction),
      device_name_(std::move(device_name)),
      config_(config),
      start_error_(std::move(start_error)) {
  // Registration happens in the constructor, so every stream the layer makes is counted, however
  // it was built.
  layer_.streams_.push_back(this);
  ++layer_.built_;
}

FakeStream::~FakeStream() {
  auto& v = layer_.streams_;
  // Removing by pointer keeps the remaining streams in build order.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

DeviceResult<void> FakeStream::start() {
  // A scripted start error fails every start call, and started_ then stays false.
  if (start_error_) {
    return std::unexpected(*start_error_);
  }
  started_ = true;
  return {};
}

void FakeStream::pump_output(std::span<float> buffer) {
  if (output_) {
    output_(buffer);
  }
}

void FakeStream::pump_input(std::span<const float> buffer) {
  if (input_) {
    input_(buffer);
  }
}

void FakeStream::raise_error(std::string_view text) {
  if (error_) {
    error_(text);
  }
}

std::size_t FakeDeviceLayer::add_output(std::string name, std::uint32_t rate,
                                        std::uint16_t channels) {
  FakeDevice d;
  d.handle.direction = DeviceDirection::Output;
  d.handle.friendly_name = std::move(name);
  // The endpoint id reuses the key format. The open key is set only when enumerate or
  // default_device hands a handle out, so a handle taken straight from outputs has none and find
  // cannot locate it.
  d.handle.endpoint_id = key_of(DeviceDirection::Output, outputs.size());
  d.config = DeviceConfig{channels, rate};
  outputs.push_back(std::move(d));
  return outputs.size() - 1;
}

std::size_t FakeDeviceLayer::add_input(std::string name, std::uint32_t rate,
                                       std::uint16_t channels) {
  FakeDevice d;
  d.handle.direction = DeviceDirection::Input;
  d.handle.friendly_name = std::move(name);
  d.handle.endpoint_id = key_of(DeviceDirection::Input, inputs.size());
  d.config = DeviceConfig{channels, rate};
  inputs.push_back(std::move(d));
  return inputs.size() - 1;
}

FakeStream* FakeDeviceLayer::last_stream(DeviceDirection direction) const noexcept {
  // Walks from the newest end, so with two live output streams the later-built one is returned.
  for (auto it = streams_.rbegin(); it != streams_.rend(); ++it) {
    if ((*it)->direction() == direction) {
      return *it;
    }
  }
  return nullptr;
}

const FakeDevice* FakeDeviceLayer::find(const DeviceHandle& device) const {
  for (const auto* list : {&outputs, &inputs}) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const DeviceDirection d = list == &outputs ? DeviceDirection::Output : DeviceDirection::Input;
      // Only the open key is compared, not the name or endpoint id, so two devices with the same
      // name are still told apart.
      if (device.open_key && *device.open_key == key_of(d, i)) {
        return &(*list)[i];
      }
    }
  }
  return nullptr;
}

DeviceResult<std::vector<DeviceHandle>> FakeDeviceLayer::enumerate(DeviceDirection direction) {
  // The scripted error fails enumeration in both directions alike.
  if (enumerate_error) {
    return std::unexpected(*enumerate_error);
  }
  const auto& list = direction == DeviceDirection::Output ? outputs : inputs;
  std::vector<DeviceHandle> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    DeviceHandle h = list[i].handle;
    h.open_key = key_of(direction, i);
    out.push_back(std::move(h));
  }
  return out;
}

std::optional<DeviceHandle> FakeDeviceLayer::default_device(DeviceDirection direction) {
  const auto& list = direction == DeviceDirection::Output ? outputs : inputs;
  const auto& index = direction == DeviceDirection::Output ? default_output : default_input;
  // An index past the end of the list is treated as no default, rather than read out of range.
  if (!index || *index >= list.size()) {
    return std::nullopt;
  }
  DeviceHandle h = list[*index].handle;
  h.open_key = key_of(direction, *index);
  return h;
}

DeviceResult<DeviceConfig> FakeDeviceLayer::default_config(const DeviceHandle& device,
                                                           DeviceDirection direction) {
  const FakeDevice* d = find(device);
  if (d == nullptr) {
    return std::unexpected("Audio device not found");
  }
  // A handle found in the other direction's list is rejected with the same text the SDL layer
  // gives.
  if (d->handle.direction != direction) {
    return std::unexpected(direction == DeviceDirection::Output ? "Device does not support output"
                                                                : "Device does not support input");
  }
  // The result may itself be a scripted error, since config is a DeviceResult.
  return d->config;
}

DeviceResult<std::unique_ptr<FakeStream>> FakeDeviceLayer::new_stream(const DeviceHandle& device,
                                                                      DeviceDirection direction,
                                                                      const StreamConfig& config) {
  const FakeDevice* d = find(device);
  if (d == nullptr) {
    return std::unexpected("Audio device not found");
  }
  // The device is chosen by key in find, not by the direction argument, and its build error
  // applies to either direction.
  if (d->build_error) {
    return std::unexpected(*d->build_error);
  }
  // The new stream takes the device's display name and a copy of its scripted start error.
  return std::make_unique<FakeStream>(*this, direction, device_display_name(d->handle), config,
                                      d->start_error);
}

DeviceResult<std::unique_ptr<DeviceStream>> FakeDeviceLayer::build_output_stream(
    const DeviceHandle& device, const StreamConfig& config, OutputDataCallback data,
    StreamErrorCallback error) {
  auto s = new_stream(device, DeviceDirection::Output, config);
  if (!s) {
    // On failure no stream was constructed, so streams_built is unchanged.
    return std::unexpected(std::move(s.error()));
  }
  (*s)->output_ = std::move(data);
  (*s)->error_ = std::move(error);
  return std::move(*s);
}

DeviceResult<std::unique_ptr<DeviceStream>> FakeDeviceLayer::build_input_stream(
    const DeviceHandle& device, const StreamConfig& config, InputDataCallback data,
    StreamErrorCallback error) {
  auto s = new_stream(device, DeviceDirection::Input, config);
  if (!s) {
    return std::unexpected(std::move(s.error()));
  }
  (*s)->input_ = std::move(data);
  (*s)->error_ = std::move(error);
  return std::move(*s);
}

}  // namespace vorlane::engine
