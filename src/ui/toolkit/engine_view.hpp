#pragma once
// What the panels read of the audio engine, copied once at the start of a
// frame by the shell: the transport, the recording and the meter readings.
// Panels take this view, never the engine, so a frame draws one consistent
// state and no panel can change the engine while it draws.
//
// Plain values only, except the running recording's live peak bins: a view
// of the shell's own copy of them, valid during this frame.

#include <cstdint>
#include <optional>
#include <span>

#include "model/peak_bin.hpp"

namespace vorlane::ui::toolkit {

/// A running recording as the panels see it.
struct RecordingView {
  std::uint64_t track_id = 0;
  std::uint64_t start_frame = 0;      ///< S, timeline frames
  std::uint64_t frames_recorded = 0;  ///< N, written so far
  float input_peak = 0.0f;            ///< linear
  /// Whether the recorder keeps a peak record with a channel yet: the
  /// growing waveform is drawn (flat before the first bin).
  bool live = false;
  /// The first channel's finished peak bins so far, each `frames_per_bin`
  /// frames; valid this frame only.
  std::span<const model::PeakBin> live_bins;
  std::uint64_t frames_per_bin = 0;
};

/// The master meter readings of the engine's shared block.
struct MeterView {
  float peak_left = 0.0f;  ///< linear
  float peak_right = 0.0f;
  float rms_left = 0.0f;
  float rms_right = 0.0f;
  float short_term = -70.0f;      ///< LUFS
  float integrated = -70.0f;      ///< LUFS
  float true_peak_hold = -70.0f;  ///< dBTP
  float latency_ms = 0.0f;        ///< delay compensation in total
  std::uint64_t underruns = 0;
};

struct EngineView {
  bool stream_open = false;
  std::uint32_t stream_rate = 0;  ///< Hz; 0 without a stream
  bool playing = false;           ///< only with a stream
  /// The playhead shown and used by commands: the record head while
  /// recording, else the engine's playhead while a stream is open, else 0.
  std::uint64_t playhead = 0;
  std::optional<RecordingView> recording;
  MeterView meters;  ///< -70 / 0 readings without a stream
};

}  // namespace vorlane::ui::toolkit
