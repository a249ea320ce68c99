#pragma once
// What exists while the engine has an output: the device stream, the shared
// block, the snapshot lock, the plug-in registry, the revision of the last
// published snapshot and the mixer thread.
//
// Design notes:
// - Owned by `AudioEngine::output` on the UI thread. `start_engine` creates
//   it (with the shared block, a snapshot lock holding the first snapshot and
//   the engine's registry); `build_output_stream` fills `stream`,
//   `device_name`, `device_rate`, `channels` and `mixer_thread`;
//   `stop_output_stream` empties `stream` and `mixer_thread` again and keeps
//   the rest, so a rebuild on another device keeps the transport and meter
//   state that lives in the shared block.
// - The mixer thread holds its own references to `shared`, `snapshot_lock`
//   and `registry`; the output callback state (owned by `stream`) holds one
//   to `shared`. Either may outlive the block.
// - At most one stream and one mixer exist at a time: the old mixer is joined
//   and the old stream dropped before a new device is opened.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/device_layer.hpp"
#include "engine/engine_shared.hpp"
#include "engine/snapshot_lock.hpp"
#include "engine/track_processor.hpp"
#include "plugins/au_instance_registry.hpp"

namespace vorlane::engine {

struct OutputBlock {
  OutputBlock() = default;
  OutputBlock(OutputBlock&&) noexcept = default;
  /// Stops this block's own stream and mixer first (as the destructor does),
  /// then takes over the other block's.
  OutputBlock& operator=(OutputBlock&& other) noexcept;
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;
  /// A block dropped with a stream or mixer still running stops them the way
  /// `stop_output_stream` does (stream dropped, `stop` set, mixer woken and
  /// joined), so no thread outlives its handle.
  ~OutputBlock();

  /// The device output stream; none before the first build, after a failed
  /// build and after `stop_output_stream`. Dropping it stops the callbacks.
  std::unique_ptr<DeviceStream> stream;
  /// Display name of the device of the last successful stream build.
  std::string device_name;
  /// The block shared with the mixer thread and the output callback.
  std::shared_ptr<EngineShared> shared;
  /// The lock holding the current playback snapshot; the mixer holds it too.
  std::shared_ptr<SnapshotLock> snapshot_lock;
  /// The engine's plug-in registry (the same one for every block).
  std::shared_ptr<plugins::AuInstanceRegistry> registry;
  /// The track processors handed to this block's snapshots (UI thread).
  TrackProcessorCache processor_cache;
  /// `revision` of the project the current snapshot was built from.
  std::uint64_t published_revision = 0;
  /// The running mixer thread; not joinable while none runs.
  std::thread mixer_thread;
  /// Rate (Hz) and channel count of the current stream.
  std::uint32_t device_rate = 0;
  std::uint16_t channels = 0;

 private:
  void stop_running() noexcept;
};

}  // namespace vorlane::engine
