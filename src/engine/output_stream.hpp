#pragma once
// Opening the engine's one output stream on a device: choosing the device,
// deriving the stream's rate and channel count, sizing the output ring and
// building and starting the stream whose callbacks empty that ring.
//
// Design notes:
// - UI thread only. The stream's callbacks run on the device layer's render
//   thread with an `OutputCallbackState` that the stream owns.
// - The ring is new for every stream: the consumer side goes into the
//   stream, the producer side is handed back for the mixer thread.
// - The stream runs at the device's default rate floored at 8000 Hz and its
//   default channel count (at least 1).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/device_layer.hpp"
#include "engine/engine_error.hpp"
#include "engine/engine_shared.hpp"
#include "engine/output_ring.hpp"

namespace vorlane::engine {

/// A started output stream and what the mixer needs to feed it.
struct OpenedOutput {
  std::unique_ptr<DeviceStream> stream;
  OutputRingProducer producer;    ///< the ring's producing side, for the mixer
  std::string device_name;        ///< display name of the device opened
  std::uint32_t device_rate = 0;  ///< the stream's rate in Hz (floored)
  std::uint16_t channels = 0;     ///< the stream's channel count (at least 1)
  std::uint64_t target = 0;       ///< most frames the mixer keeps queued
};

/// Chooses the device (the first output device of that display name; the
/// system default when no name is given, the name is not present or the
/// enumeration fails), builds a 32-bit float stream at its default
/// configuration whose callbacks feed `shared`, and starts it.
/// Errors: `NoOutputDevice` without a default output device; `Stream` with
/// "Device does not support output" or the device layer's text.
EngineResult<OpenedOutput> open_output_device(DeviceLayer& layer,
                                              const std::shared_ptr<EngineShared>& shared,
                                              const std::optional<std::string>& name);

}  // namespace vorlane::engine
