#pragma once
// The recording in progress, as the engine holds it (`AudioEngine::recording`).
//
// Design notes:
// - Owned by the engine on the UI thread. It owns the capture stream (whose
//   callback state holds the ring's producer) and the writer thread (which
//   holds the ring's consumer); the shared block carries the stop flag, the
//   sink slot and the values the views read.
// - Ending it, by `stop_recording` or by dropping it, always goes the same
//   way: the capture stream is dropped first (no callback runs after that),
//   then the stop flag is set and the writer joined, so every captured sample
//   that reached the ring is written before anything else happens. The first
//   two steps (`stop_capture`) are quick; the join waits for the disk, so the
//   shell hands the recording to a job for it (recorder.hpp). Whoever holds
//   the recording joins its writer: at `end_capture` or when dropping it. Dropping
//   it without `stop_recording` then drops the sink, which deletes the
//   unfinished cache file. A take given up (`abandon`, and every recording
//   dropped without being finished) does not wait for the disk to take what
//   the ring still holds: the writer ends after the write it is in.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/device_layer.hpp"
#include "engine/recording_channels.hpp"
#include "engine/recording_shared.hpp"

namespace vorlane::engine {

struct ActiveRecording {
  ActiveRecording() = default;
  ActiveRecording(ActiveRecording&&) noexcept = default;
  ActiveRecording& operator=(ActiveRecording&&) = delete;
  ActiveRecording(const ActiveRecording&) = delete;
  ActiveRecording& operator=(const ActiveRecording&) = delete;
  /// Gives the take up (`abandon`) and ends the writer; the sink left in the
  /// slot is dropped with its file. A take to keep is finished first
  /// (`finish_recording_take`), which leaves nothing here to give up.
  ~ActiveRecording();

  /// The capture stream; dropping it stops the capture callback.
  std::unique_ptr<DeviceStream> stream;
  /// Stop flag, sink slot, recorded frames and input peak.
  std::shared_ptr<RecordingShared> shared;
  /// The track that receives the clip.
  std::uint64_t track_id = 0;
  /// Timeline frame (project rate) where the recording begins.
  std::uint64_t start_frame = 0;
  /// The writer thread "vorlane-recorder".
  std::thread writer;
  /// The project's rate when the recording began, in Hz.
  std::uint32_t project_rate = 0;
  /// The sink's (and the asset's) rate: the project rate floored at 8000 Hz.
  std::uint32_t sink_rate = 0;
  /// The capture stream's rate, in Hz.
  std::uint32_t input_rate = 0;
  /// The channels recorded, resolved against the device.
  ChannelPick pick;
  /// Display name of the input device.
  std::string device_name;

  /// Frames written to the sink so far (at `sink_rate`).
  std::uint64_t recorded_frames() const noexcept;
  /// `start_frame` + `recorded_frames`: where the view draws the record head.
  std::uint64_t record_head() const noexcept;
  /// Peak of the latest capture callback, linear.
  float input_peak() const noexcept;
  /// Whether a write failed: no more audio is kept, and the shell ends the
  /// recording (keeping what reached the file) as soon as it sees this.
  bool write_failed() const noexcept;
  /// The sink's finished live peak bins, one list per recorded channel; empty
  /// once the sink is taken. UI thread (it reads the sink slot without its
  /// lock, see recording_shared.hpp).
  std::vector<std::vector<model::PeakBin>> live_bins() const;

  /// Drops the capture stream and sets the stop flag: the writer drains
  /// what the ring holds and ends. Does not wait for it. Safe to call twice.
  void stop_capture() noexcept;
  /// `stop_capture`, then waits for the writer to end. Safe to call twice.
  void end_capture() noexcept;
  /// Gives the take up: the writer writes nothing more, then `stop_capture`.
  /// Dropping the recording then deletes its file without waiting for the
  /// disk to take the rest.
  void abandon() noexcept;
};

}  // namespace vorlane::engine
