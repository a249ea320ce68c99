#pragma once
// The engine handle: owned by the application object and called on the UI
// thread alone. It holds the optional output block (stream, mixer thread and
// everything the two share), the device choice, the text of the last failed
// open and the plug-in registry, and performs the transport operations.
//
// Design notes:
// - Transport operations write the shared block only. Without an output block
//   each of them does nothing (no error): there is nothing to play then.
// - play/seek/stop go through the generation protocol (`restart_at`): the
//   position first, then the generation raised with release order.
// - `update_project` publishes a new snapshot only when the project's revision
//   changed; it then prunes the plug-in registry to the project's slots.
// - A published snapshot, play, seek and stop wake the clip read-ahead, so
//   the pages of what plays next are asked for at once.
// - Opening and closing the output (`start_engine`, `open_output`,
//   `build_output_stream`, `stop_output_stream`, `stop_output`,
//   `request_test_tone`, `output_failed`) live with the output stream.
// - Recording (`recording_channels`, `recording`) lives with the recorder
//   (`start_recording`, `stop_recording`).
// - Dropping the engine ends a recording in progress (its unfinished file is
//   deleted) and stops the output: the block's destructor drops the
//   stream, stops and joins the mixer; the shared block and the snapshot go
//   when their last holders do.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/active_recording.hpp"
#include "engine/device_layer.hpp"
#include "engine/engine_shared.hpp"
#include "engine/mixer_entry.hpp"
#include "engine/output_block.hpp"
#include "engine/recording_channels.hpp"
#include "plugins/au_instance_registry.hpp"

namespace vorlane::model {
struct Timeline;
}

namespace vorlane::engine {

struct AudioEngine {
  /// An engine without output, with a new registry on this platform's host.
  AudioEngine();
  /// An engine without output, using `registry` (tests inject a fake host).
  explicit AudioEngine(std::shared_ptr<plugins::AuInstanceRegistry> registry);
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  /// The audio device layer the output is opened through (SDL in the
  /// program, a scripted fake in tests); none: no device is available.
  /// Declared before `output` so that the stream goes before its layer.
  std::shared_ptr<DeviceLayer> devices;
  /// The body of the mixer thread started with every stream; none: no mixer
  /// thread is started and nothing is rendered into the ring.
  MixerThreadMain mixer_main;
  /// Absent until the first successful `start_engine`.
  std::optional<OutputBlock> output;
  /// Display name of the opened output device.
  std::optional<std::string> output_device_name;
  /// Display name of the input device chosen for recording; none: default.
  std::optional<std::string> input_device_name;
  /// Display text of the last failed open; none after a success.
  std::optional<std::string> last_error;
  /// The output follows the system default device.
  bool follow_default_output = true;
  /// The plug-in registry, handed to every output block.
  std::shared_ptr<plugins::AuInstanceRegistry> registry;
  /// Which input channels the next recording takes.
  RecordingChannels recording_channels;
  /// The recording in progress. Declared last so that it ends (capture
  /// stream dropped, writer joined) before anything else of the engine goes.
  std::optional<ActiveRecording> recording;

  /// The shared block, or null without an output block.
  EngineShared* shared() const noexcept;

  /// Hands the project to the engine (UI thread, once per frame and right
  /// before playback or recording starts). With an output block and a new
  /// revision: builds a snapshot, publishes it, records the revision and
  /// prunes the registry to the project's plug-in slots, and wakes the clip
  /// read-ahead; with an unchanged revision: nothing. Without an output block: only the pruning.
  /// First it logs the errors the device streams posted since the last call.
  void update_project(const model::Timeline& project);

  // ---- transport (UI thread; no-ops without an output block) --------------

  /// Plays from the playhead: seek position = playhead, new generation,
  /// playing, read-ahead and mixer woken.
  void play();
  /// Moves playhead and seek position to `frame` and raises the generation;
  /// the playing flag stays as it is. Wakes the read-ahead and the mixer.
  void seek(std::uint64_t frame);
  /// Clears the playing flag; no generation change, no wake.
  void pause();
  /// Stops and rewinds to 0 with a new generation, resets the loudness and
  /// true-peak meters (-70) and wakes the read-ahead and the mixer.
  void stop_transport();
  /// Resets the loudness and true-peak meters (-70) and wakes the mixer.
  void reset_meters();
  /// Clears the delay-compensation figure (0 ms). The mixer publishes it
  /// only while it renders, so the project that replaces another would show
  /// the old one's until it plays.
  void forget_latency();
  /// The track the analyser follows (none: 0) and whether it follows the
  /// master output instead.
  void set_analysis_target(std::optional<std::uint64_t> track_id, bool on_master);
};

/// Whether the engine has an output stream open now: an output block whose
/// stream was built and not dropped since. The transport and the test tone
/// are written only then.
bool output_stream_open(const AudioEngine& engine) noexcept;

/// The open stream's rate in Hz; none without an open stream.
std::optional<std::uint32_t> output_stream_rate(const AudioEngine& engine) noexcept;

}  // namespace vorlane::engine
