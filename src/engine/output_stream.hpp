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
// - A rebuild stops the old mixer and drops the old stream before the new
//   device is opened, so at most one mixer and one output stream exist. A
//   rebuild during playback resumes at the same playhead on the new device.
// - Failures leave the block without stream and mixer; `open_output` keeps
//   the display text in the engine's `last_error`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio_engine.hpp"
#include "engine/device_layer.hpp"
#include "engine/engine_error.hpp"
#include "engine/engine_shared.hpp"
#include "engine/mixer_entry.hpp"
#include "engine/output_block.hpp"
#include "engine/output_ring.hpp"
#include "model/timeline.hpp"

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

/// Stops playback and the mixer and drops the stream; the block and its
/// shared block stay. Safe on a block without stream.
void stop_output_stream(OutputBlock& block);

/// `stop_output_stream`, then releases the block's references.
void stop_output(OutputBlock&& block);

/// (Re)builds the block's stream on the named device (the system default
/// when none or not present) and starts the mixer thread with `mixer` (none:
/// no mixer thread). Remembers and resumes playback at the same playhead.
EngineResult<void> build_output_stream(OutputBlock& block, DeviceLayer& layer,
                                       const MixerThreadMain& mixer,
                                       const std::optional<std::string>& name);

/// Creates the shared block and a snapshot lock holding a snapshot of
/// `project`, then builds the stream. On failure nothing is kept.
EngineResult<OutputBlock> start_engine(const model::Timeline& project,
                                       const std::optional<std::string>& name,
                                       std::shared_ptr<plugins::AuInstanceRegistry> registry,
                                       DeviceLayer& layer, const MixerThreadMain& mixer);

/// (Re)opens the engine's output on the named device or the system default.
/// Success clears `last_error` and sets `output_device_name`; failure stores
/// the error's display text in `last_error` (an existing block stays, without
/// stream and mixer). UI thread only.
void open_output(AudioEngine& engine, const std::optional<std::string>& name,
                 const model::Timeline& project);

/// Asks the output callback to play the speaker test tone once from its
/// start; nothing without an output block.
void request_test_tone(AudioEngine& engine);

/// The shared block's `output_failed` flag; false without an output block.
bool output_failed(const AudioEngine& engine);

}  // namespace vorlane::engine
