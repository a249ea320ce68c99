#pragma once
// The output stream's data and error callbacks: empty the output ring into
// the device buffer, play the speaker test tone, count underruns and publish
// the playhead and the output level meters.
//
// Design notes:
// - Threads: both callbacks run on the device layer's render thread. The
//   state below is owned by the stream (moved in when it is built) and lives
//   exactly as long as it.
// - The data callback takes no lock, allocates nothing and does no I/O: it
//   uses the ring's atomic positions and single-word atomics of the shared
//   block; it runs under `core::RealtimeGuard`, so a test build fails on any
//   allocation, release or blocking lock of ours in it. The error callback
//   runs there too: it posts the error's text for the UI thread, which logs
//   it, and raises the block's `output_failed` flag.
// - Only frames of the current transport generation are played; frames of an
//   older one are consumed and dropped; device frames left without a current
//   frame are silence and never move the playhead. They count as underruns
//   only once a frame of the current generation has played: the wait for
//   the first frames after a start or seek, and the silence while stopped,
//   are not underruns.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "engine/engine_shared.hpp"
#include "engine/output_ring.hpp"

namespace spdlog {
class logger;
}

namespace vorlane::engine {

/// Log target of the output stream's errors.
inline constexpr std::string_view kPlaybackLogTarget = "vorlane_engine::playback";

/// The logger named after `kPlaybackLogTarget` (made from the default logger's
/// sinks on first use).
std::shared_ptr<spdlog::logger> playback_logger();

/// What the output data callback owns.
struct OutputCallbackState {
  std::shared_ptr<EngineShared> shared;
  OutputRingConsumer ring;
  /// Value of `test_tone_requests` already answered; set to the counter at
  /// build time so that a request made before the stream existed stays silent.
  std::uint64_t last_tone_request = 0;
  bool tone_active = false;
  std::uint64_t tone_position = 0;  ///< tone samples already produced
  /// Generation of the newest frame played; none before the first.
  std::optional<std::uint64_t> played_generation;
  std::uint16_t channels = 2;  ///< the stream's channel count, at least 1
  float rate = 48000.0f;       ///< the stream's rate in Hz
};

/// Length of one test-tone note in samples: floor(rate * 0.21) in 32-bit float
/// (10080 at 48000 Hz, 9261 at 44100 Hz). The tone is two such notes.
std::uint64_t test_tone_note_length(float rate) noexcept;

/// The test tone's contribution (left, right) at tone sample `position`
/// (0 <= position < 2 * note_length) before the output clamp.
struct StereoSample {
  float left = 0.0f;
  float right = 0.0f;
};
StereoSample test_tone_sample(std::uint64_t position, std::uint64_t note_length,
                              float rate) noexcept;

/// Fills one device buffer of interleaved samples (floor(n / channels) frames;
/// samples past the last whole frame are zeroed).
void output_data_callback(OutputCallbackState& state, std::span<float> buffer) noexcept;

/// Posts the stream error for the UI thread (`output_error`) and raises
/// `output_failed`; the stream stays until the next rebuild. Runs on the
/// device's audio thread: allocates nothing, logs nothing.
void output_error_callback(EngineShared& shared, std::string_view text) noexcept;

/// UI thread: logs the posted stream error, if any, at error level under
/// `kPlaybackLogTarget` ("CoreAudio output stream error: " + text).
void log_posted_output_error(EngineShared& shared);

}  // namespace vorlane::engine
