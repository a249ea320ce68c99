/*
 * Opens, tears down and rebuilds the engine's single output stream. open_output_device picks a
 * device, derives the stream's rate and channel count, and makes a new output ring. The ring's
 * consumer moves into the stream's data callback and its producer is handed back.
 * build_output_stream stops whatever the block still runs, opens the new device and starts a mixer
 * thread on that producer. start_engine and open_output wrap this for the first start and for
 * rebuilds, and the callback and mixer share state with the UI thread only through the
 * EngineShared block.
 */
#include "engine/output_stream.hpp"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "engine/audio_devices.hpp"
#include "engine/output_callback.hpp"
#include "engine/playback_snapshot.hpp"

namespace vorlane::engine {

namespace {

// The first enumerated output device whose display name matches wins. An enumeration failure or no
// match falls through to the default, so a remembered name of a device that is gone still opens
// something.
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
  // The default device comes back unchecked from choose_output_device, so its direction is tested
  // here as well.
  if (device->direction != DeviceDirection::Output) {
    return std::unexpected(EngineError::stream("Device does not support output"));
  }
  const DeviceResult<DeviceConfig> config = layer.default_config(*device, DeviceDirection::Output);
  if (!config) {
    return std::unexpected(EngineError::stream(config.error()));
  }
  // A reported channel count of 0 is raised to 1 so the callback always has a channel to write.
  out.channels = std::max<std::uint16_t>(config->channels, 1);
  out.device_rate = stream_rate_for(config->sample_rate);

  // Example: a 44100 Hz device gives target floor(44100 * 85 / 1000) = 3748, capacity max(16384,
  // bit_ceil(14992)) = 16384 and staging 512. At 192000 Hz the target is 16320 and the capacity is
  // bit_ceil(65280) = 65536.
  const OutputRingSizing sizing = output_ring_sizing(out.device_rate);
  out.target = sizing.target;
  OutputCallbackState state;
  try {
    // A failed ring allocation becomes a Stream error instead of an exception leaving this
    // function.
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

  // The data callback owns the callback state by move, so the ring's consumer and this reference
  // to shared live exactly as long as the stream. The error callback holds its own copy of shared.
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
    // The stream is dropped before returning, so a stream that never started leaves no callback
    // state behind.
    out.stream.reset();
    return std::unexpected(EngineError::stream(started.error()));
  }
  return out;
}

// The order matters. The flags are set and the mixer woken first, so a sleeping mixer sees the
// stop request; otherwise the join below could wait on it. Dropping the stream next ends callbacks
// on the ring before the mixer thread is joined.
void stop_output_stream(OutputBlock& block) {
  if (block.shared) {
    block.shared->playing.store(false, std::memory_order_release);
    block.shared->stop.store(true, std::memory_order_release);
    block.shared->wake_mixer();
  }
  // From here on the device layer no longer calls the output callback; its
  // state (a reference to the shared block, the ring's consumer) goes too.
  block.stream.reset();
  if (block.mixer_thread.joinable()) {
    block.mixer_thread.join();
  }
}

void stop_output(OutputBlock&& block) {
  OutputBlock gone = std::move(block);
  stop_output_stream(gone);
}

EngineResult<void> build_output_stream(OutputBlock& block, DeviceLayer& layer,
                                       const MixerThreadMain& mixer,
                                       const std::optional<std::string>& name) {
  // The block must already have a shared block; start_engine creates it before the first call.
  EngineShared& shared = *block.shared;
  // Read before stop_output_stream clears playing, so a rebuild during playback knows to resume.
  const bool was_playing = shared.playing.load(std::memory_order_acquire);
  const std::uint64_t playhead = shared.playhead.load(std::memory_order_relaxed);

  stop_output_stream(block);
  // Cleared only after the old mixer is joined, so the new mixer does not start with the old one's
  // stop request and the new stream does not inherit the old one's failure.
  shared.stop.store(false, std::memory_order_release);
  shared.output_failed.store(false, std::memory_order_release);

  EngineResult<OpenedOutput> opened = open_output_device(layer, block.shared, name);
  // On failure the block keeps its shared block, snapshot lock and registry, but has no stream or
  // mixer.
  if (!opened) {
    return std::unexpected(opened.error());
  }

  // An empty MixerThreadMain starts no thread, and the producer is dropped with opened.
  if (mixer) {
    MixerThreadArgs args{block.shared,        block.snapshot_lock,
                         block.registry,      std::move(opened->producer),
                         opened->device_rate, opened->target};
    try {
      block.mixer_thread = std::thread([mixer, args = std::move(args)]() mutable {
        pthread_setname_np(pthread_self(), kMixerThreadName);
        mixer(std::move(args));
      });
    } catch (const std::system_error& e) {
      // Without a mixer to fill it the new stream is dropped rather than kept.
      opened->stream.reset();
      return std::unexpected(EngineError::stream(e.code().message()));
    }
  }

  // These fields change only once everything has succeeded; after a failure the block keeps its
  // old name, rate and channels.
  block.stream = std::move(opened->stream);
  block.device_name = std::move(opened->device_name);
  block.device_rate = opened->device_rate;
  block.channels = opened->channels;

  if (was_playing) {
    // Continue from the same timeline position on the new device.
    shared.restart_at(playhead);
    shared.playing.store(true, std::memory_order_release);
    shared.wake_mixer();
  }
  return {};
}

EngineResult<OutputBlock> start_engine(const model::Timeline& project,
                                       const std::optional<std::string>& name,
                                       std::shared_ptr<plugins::AuInstanceRegistry> registry,
                                       DeviceLayer& layer, const MixerThreadMain& mixer) {
  OutputBlock block;
  block.shared = std::make_shared<EngineShared>();
  block.snapshot_lock = std::make_shared<SnapshotLock>(
      std::make_shared<const PlaybackSnapshot>(build_playback_snapshot(project)));
  block.registry = std::move(registry);
  block.published_revision = project.revision;
  // published_revision is set before the build, so it matches the snapshot the first mixer starts
  // with.
  if (auto built = build_output_stream(block, layer, mixer, name); !built) {
    // stop_output joins anything the failed build started and drops the block's references.
    stop_output(std::move(block));
    return std::unexpected(built.error());
  }
  return block;
}

void open_output(AudioEngine& engine, const std::optional<std::string>& name,
                 const model::Timeline& project) {
  // A default-constructed result means success; only the failing branches set an error.
  EngineResult<void> result;
  if (!engine.devices) {
    result = std::unexpected(EngineError::no_output_device());
  } else if (!engine.output) {
    auto block = start_engine(project, name, engine.registry, *engine.devices, engine.mixer_main);
    if (block) {
      engine.output = std::move(*block);
    } else {
      result = std::unexpected(block.error());
    }
  } else {
    // An existing block is rebuilt in place; if that fails, engine.output stays set, without
    // stream or mixer.
    result = build_output_stream(*engine.output, *engine.devices, engine.mixer_main, name);
  }
  if (result) {
    engine.output_device_name = engine.output->device_name;
    engine.last_error.reset();
  } else {
    engine.last_error = engine_error_text(result.error());
  }
}

void request_test_tone(AudioEngine& engine) {
  if (EngineShared* s = engine.shared()) {
    // Only the count matters: each increment asks the callback for one more play from the tone's
    // start.
    s->test_tone_requests.fetch_add(1, std::memory_order_release);
  }
}

bool output_failed(const AudioEngine& engine) {
  const EngineShared* s = engine.shared();
  return s != nullptr && s->output_failed.load(std::memory_order_acquire);
}

}  // namespace vorlane::engine
