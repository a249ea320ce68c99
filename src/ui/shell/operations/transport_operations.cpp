/*
 * Implements the transport commands on the App. Each one reads the project and view, moves the
 * engine's playhead with seek, and starts, pauses or stops playback. Commands that start playback
 * first sync the selection range, then the engine snapshot, and call play last. The jumps and
 * shuttle_forward return at once when no output stream is open. Recording start and finish go
 * through the engine's report or finish_recording, and a take that adds a track selects it.
 */
#include "ui/shell/operations/transport_operations.hpp"

#include <atomic>

#include "engine/recorder.hpp"
#include "model/navigation.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/jobs/recording_finish.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/shell/operations/operation_helpers.hpp"

namespace vorlane::ui::shell {

using namespace operation_detail;

// ---- seeks, jumps and shuttles ---------------------------------------------

void play_from_selection_start(App& app) {
  model::Timeline& p = app.doc.project;
  std::uint64_t start = 0;
  // A counted time selection wins over the selected clip; with neither, playback starts at frame
  // 0.
  if (model::selection_counts(p.selection)) {
    start = p.selection.start;
  } else if (const model::Clip* c = selected_clip(p, app.ui.view)) {
    start = c->timeline_start;
  }
  // The order is selection range, seek, snapshot, then play, so play comes last and starts from
  // the new position.
  sync_selection_range(app);
  app.audio.engine.seek(start);
  sync_engine_snapshot(app);
  app.audio.engine.play();
}

void scrub_playhead(App& app, double seconds) {
  engine::AudioEngine& e = app.audio.engine;
  const double rate = static_cast<double>(rate_of(app.doc.project));
  // The seconds are turned into a frame offset at the project rate and applied to the current
  // playhead; seek_if_open does nothing without a stream.
  seek_if_open(app, offset_frame(playhead_position(e), frames_of(rate, seconds)));
}

void jump_to_clip_edge(App& app, bool next) {
  if (!output_stream_open(app.audio.engine)) {
    return;
  }
  const model::Timeline& p = app.doc.project;
  const model::Track* t = target_track(p, app.ui.view);
  // Without a target track the has-track flag passed below is false, and the id 0 only fills the
  // argument.
  const std::uint64_t id = t != nullptr ? t->id : 0;
  const std::uint64_t x = playhead_position(app.audio.engine);
  const auto to = next ? model::next_clip_edge(p.tracks, x, t != nullptr, id)
                       : model::prev_clip_edge(p.tracks, x, t != nullptr, id);
  // An empty result means there is no edge in that direction, and the playhead stays put.
  if (to) {
    app.audio.engine.seek(*to);
  }
}

void jump_to_marker(App& app, bool next) {
  if (!output_stream_open(app.audio.engine)) {
    return;
  }
  const model::Timeline& p = app.doc.project;
  const std::uint64_t x = playhead_position(app.audio.engine);
  const auto to =
      next ? model::next_marker_frame(p.markers, x) : model::prev_marker_frame(p.markers, x);
  // With no marker past the playhead in that direction, nothing moves.
  if (to) {
    app.audio.engine.seek(*to);
  }
}

void shuttle_forward(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  if (!output_stream_open(e)) {
    return;
  }
  if (e.shared()->playing.load(std::memory_order_acquire)) {
    // 2 × rate frames is two seconds, for example 96000 frames at 48000 Hz; saturating_add keeps
    // the sum from wrapping past the uint64 maximum.
    e.seek(saturating_add(playhead_position(e), 2 * rate_of(app.doc.project)));
  } else {
    // When stopped, play starts from the current playhead without a seek.
    sync_selection_range(app);
    sync_engine_snapshot(app);
    e.play();
  }
}

void stop_transport(App& app) {
  finish_recording(app);  // nothing when no recording runs
  // Stops, rewinds to 0, raises the generation and the meter-reset counter,
  // sets the loudness readings to -70 and wakes the mixer; nothing without
  // a stream.
  app.audio.engine.stop_transport();
}

// ---- play/pause and recording ----------------------------------------------

void toggle_playback(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  // While recording, play/pause ends the take instead of pausing.
  if (e.recording) {
    finish_recording(app);
    return;
  }
  const bool open = output_stream_open(e);
  // Pausing needs an open stream; without one the code below still syncs state but never calls
  // play.
  if (open && e.shared()->playing.load(std::memory_order_acquire)) {
    e.pause();
    return;
  }
  model::Timeline& p = app.doc.project;
  sync_selection_range(app);
  const std::uint64_t pos = playhead_position(e);
  if (p.selection_loop_range) {
    const auto [s, end] = *p.selection_loop_range;
    // With a selection loop, a playhead outside [s, end) jumps to s; for example, with s=1000,
    // end=5000 and pos=5000 it seeks to 1000.
    if (pos < s || pos >= end) {
      seek_if_open(app, s);
    }
  } else {
    const std::uint64_t end = model::project_end_frame(p.tracks);
    // At or past the project end with looping off, playback restarts from 0; an empty project (end
    // 0) skips this.
    if (end != 0 && pos >= end && !p.loop_enabled) {
      seek_if_open(app, 0);
    }
  }
  sync_engine_snapshot(app);
  if (open) {
    e.play();
  }
}

void start_recording(App& app) {
  const auto report = engine::start_recording(app.audio.engine, app.doc.project,
                                              static_cast<std::uint8_t>(app.settings.language));
  set_status(app, report.status, report.is_error ? kStatusError : kStatusInfo);
  // Only a take that created a track changes the selected track.
  if (report.added_track) {
    app.ui.view.selected_track = report.added_track;
  }
}

void toggle_recording(App& app) {
  if (app.audio.engine.recording) {
    finish_recording(app);
  } else {
    start_recording(app);
  }
}

}  // namespace vorlane::ui::shell
