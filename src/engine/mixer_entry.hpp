#pragma once
// What a stream build hands to the mixer thread "vorlane-mixer", and the
// type of the function that thread runs.
//
// Design notes:
// - The stream build creates a new output ring for every stream; the
//   consumer side goes into the stream's callback, the producer side comes
//   here. The thread keeps its own references to the shared block, the
//   snapshot lock and the plug-in registry, so it may outlive the block.
// - The thread body ends when the shared block's `stop` flag is set;
//   `stop_output_stream` sets it, wakes the mixer and joins the thread.
// - The engine holds the body as a plain function value so that tests can
//   run a stand-in (a feeder of known frames) through the real stream path.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/engine_shared.hpp"
#include "engine/output_ring.hpp"
#include "engine/snapshot_lock.hpp"
#include "plugins/au_instance_registry.hpp"

namespace vorlane::engine {

struct MixerThreadArgs {
  std::shared_ptr<EngineShared> shared;
  std::shared_ptr<SnapshotLock> snapshot_lock;
  std::shared_ptr<plugins::AuInstanceRegistry> registry;
  OutputRingProducer producer;    ///< the new ring's producing side
  std::uint32_t device_rate = 0;  ///< the stream's rate in Hz
  std::uint64_t target = 0;       ///< most frames to keep queued in the ring
};

/// The body of the mixer thread.
using MixerThreadMain = std::function<void(MixerThreadArgs)>;

/// Thread name of the mixer.
inline constexpr const char* kMixerThreadName = "vorlane-mixer";

}  // namespace vorlane::engine
