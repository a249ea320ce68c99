#include "engine/device_layer.hpp"

namespace vorlane::engine {

namespace {

// An empty name cannot be shown or chosen in a menu, so it counts as missing.
bool has_text(const std::optional<std::string>& s) {
  return s.has_value() && !s->empty();
}

}  // namespace

std::string device_display_name(const DeviceHandle& device) {
  if (has_text(device.friendly_name)) {
    return *device.friendly_name;
  }
  if (has_text(device.description)) {
    return *device.description;
  }
  if (device.endpoint_id.has_value()) {
    return "Audio Device (" + *device.endpoint_id + ")";
  }
  return "Unknown Audio Device";
}

}  // namespace vorlane::engine
