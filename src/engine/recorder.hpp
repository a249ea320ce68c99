#pragma once
// Recording from an input device into a new asset: the shell's record
// command (`start_recording`), the engine's stop (`stop_recording`) and the
// edit that places the finished take on its track (`place_recording`).
//
// Design notes:
// - UI thread only, but for `finish_recording_take`. The capture callback
//   (capture_callback.hpp) and the writer thread "vorlane-recorder"
//   (recorder_writer.hpp) do the rest.
// - The road: start picks the track and the start position, opens the input
//   device, a temporary `.sf32` sink, the capture ring, the capture stream and
//   the writer, and plays the project from the start position; the stop ends
//   capture and writer (ActiveRecording::end_capture), finishes the sink and
//   makes an asset of it.
// - The stop comes in two halves: `end_recording_capture` (UI thread, never
//   waits for the disk) ends the capture and tells the writer to finish;
//   `finish_recording_take` (any thread) waits for the writer to drain what
//   the ring holds through a disk that may be slow, and makes the asset. The
//   shell runs the second half as a job; `stop_recording` runs both.
// - The input device's own rate is kept all the way: a device reporting 0 Hz
//   is refused before anything is sized from its rate, and one below 8000 Hz
//   (which the converter cannot take at its true rate) is refused with a
//   clear error rather than recorded at a wrong speed.
// - Every failed start leaves nothing behind: the sink, its file, the ring
//   and the stream are dropped; only a track added for the take stays.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "dsp/numeric.hpp"
#include "engine/audio_engine.hpp"
#include "engine/device_layer.hpp"
#include "engine/engine_error.hpp"
#include "engine/recorder_writer.hpp"
#include "model/asset.hpp"
#include "model/sample_cache.hpp"

namespace vorlane::model {
struct Timeline;
}

namespace vorlane::engine {

/// Name of every recorded asset and of its clip, in every language.
inline constexpr std::string_view kRecordingName = "Mic Recording";
/// Bytes the recording sink holds before it writes them to the file.
inline constexpr std::size_t kRecordingWriteBufferBytes = 65536;
/// Peak bins of the live overview, in frames.
inline constexpr std::uint64_t kRecordingBinFrames = 64;
/// Lowest input rate a recording takes, in Hz.
inline constexpr std::uint32_t kMinRecordingInputRate = dsp::kMinSampleRate;

/// What a finished recording gives.
struct RecordingResult {
  std::uint64_t track_id = 0;
  std::uint64_t start_frame = 0;  ///< timeline frame of the take's start
  model::AssetHandle asset;       ///< "Mic Recording" at the sink's rate
  /// Why the take ends early: the first write of it that failed (during the
  /// take or at the final flush). The asset then holds the whole frames that
  /// reached the file before it.
  std::optional<core::CoreError> write_error;
  /// Device frames the capture dropped because the disk did not keep up
  /// (its ring was full) and the take holds silence in place of; after a
  /// failed write, those dropped past what the take kept are not counted.
  std::uint64_t dropped_frames = 0;
  /// The input device's rate in Hz, the rate `dropped_frames` counts at.
  std::uint32_t input_rate = 0;
};

/// The audio a take lost to a disk that did not keep up, in seconds.
double lost_seconds(const RecordingResult& result) noexcept;

/// Seams for tests; empty members take the real thing.
struct RecorderHooks {
  /// Opens the sink's writing handle on the cache file.
  model::SinkOpener open_sink;
  /// Starts the writer thread; an error text when it cannot.
  std::function<std::expected<std::thread, std::string>(RecorderWriter)> start_writer;
};

/// The engine's share of the start, for a chosen track and start position: chooses
/// the input device, builds the sink, ring, stream and writer, stores the
/// `ActiveRecording`, plays from `start_frame` when an output block exists
/// and clears `last_error`. Nothing is made and nothing changes on failure.
/// Errors: `NoInputDevice`; `Stream` "Device does not support input",
/// "sample rate must be at least 1 Hz", "Input sample rate {} Hz is below the
/// lowest supported rate of 8000 Hz", or the device layer's or the system's
/// text; `Core` when the cache file or its second handle cannot be made.
/// A recording already running is left alone (success, nothing changes).
EngineResult<void> open_recording(AudioEngine& engine, DeviceLayer& layer,
                                  std::uint32_t project_rate, std::uint64_t track_id,
                                  std::uint64_t start_frame, const RecorderHooks& hooks = {});

/// What the record command reports to the shell.
struct RecordStartReport {
  std::string status;     ///< the status line text
  bool is_error = false;  ///< the status line's kind
  /// The track the command added (armed); the shell makes it the selected
  /// track of the timeline view.
  std::optional<std::uint64_t> added_track;
  bool operator==(const RecordStartReport&) const = default;
};

/// The record command: the target is the first armed track, else a new track
/// "Mic " + (track count + 1), added as an undoable edit and armed; the start
/// position is the playhead (0 without an output block); the project is
/// published; then `open_recording` unless a recording runs. The status is
/// the recording text of `language` (0 vi, 1 en, 2 ja, 3 zh, 4 ko; others
/// read as en) or "Recording error: " + the error's display text.
RecordStartReport start_recording(AudioEngine& engine, DeviceLayer& layer, model::Timeline& project,
                                  std::uint8_t language, const RecorderHooks& hooks = {});

/// The record command on the engine's own device layer (`devices`); without
/// one there is no input device to record from.
RecordStartReport start_recording(AudioEngine& engine, model::Timeline& project,
                                  std::uint8_t language);

/// "Recording from Microphone to disk (.sf32)..." in one of the five
/// languages (others read as English).
std::string_view recording_status_text(std::uint8_t language) noexcept;

/// The first half of the stop, without waiting for the disk: pauses
/// playback, takes the recording out of the engine, drops the capture stream
/// and tells the writer to finish. Nothing when no recording runs. Give the
/// result to `finish_recording_take`, or drop it to give the take up (its
/// file goes with it); either waits for the writer.
std::optional<ActiveRecording> end_recording_capture(AudioEngine& engine);

/// The second half, on any thread: lets the writer drain the ring and end,
/// finishes the sink and makes the asset. A write that failed (during the
/// take or at the final flush) costs only what did not reach the file: the
/// asset holds the whole frames written before it, and the result carries
/// the failure. On an error the recording is over and its audio (with its
/// file) is gone. Errors: `Stream` "Recording sink already finalized";
/// `Stream` "Recording was given up" for a take given up meanwhile
/// (`ActiveRecording::abandon`), whose sink is not flushed; `Core` when the
/// asset cannot be made of the file.
EngineResult<RecordingResult> finish_recording_take(ActiveRecording recording);

/// Ends the recording at once: both halves above. Nothing when no recording
/// runs.
std::optional<EngineResult<RecordingResult>> stop_recording(AudioEngine& engine);

/// The shell's placing of a finished take: when the track still exists, one
/// undoable edit adds a clip of the whole asset named after it (new clip id,
/// at `start_frame`, offset 0, no fades, 0 dB, not muted), keeps the clips
/// sorted and gives true. When the track is gone the project is not touched,
/// the asset is released with `result` and the result is false.
bool place_recording(model::Timeline& project, RecordingResult result);

/// Length of a take in seconds (its frames over its rate).
double recorded_seconds(const model::Asset& asset) noexcept;

}  // namespace vorlane::engine
