/*
 * Carries out the shell's shared operations on the App: status toasts, switching modals, engine
 * snapshots, update gating and device lists. engine_view_of reads the engine's shared block once
 * per frame. Its second form also brings a caller-kept LiveBinsCopy up to date, so the view can
 * show the recording's growing waveform. Destroying the App first gives up the takes that are
 * still being finished.
 */
#include "ui/shell/app/app.hpp"

#include <span>

#include "engine/recorder.hpp"

namespace vorlane::ui::shell {

// The channel ends move into the jobs group; the other fields start empty, with status kind
// information and import batch ids from 1.
App::App(std::pair<JobSender, JobReceiver> channel)
    : jobs{std::move(channel.first), std::move(channel.second), 0, {}, kStatusInfo, {}, 1, {}} {}

App::~App() {
  // The pool that runs the finish jobs goes last and waits for them; a take
  // nobody will place need not reach the disk first.
  give_up_finishing_takes(*this);
}

void give_up_finishing_takes(App& app) {
  for (const std::weak_ptr<engine::RecordingShared>& take : app.audio.finishing_takes) {
    // Expired takes are skipped and live ones are only flagged abandoned; the list is cleared
    // afterwards, so a later call finds nothing to flag.
    if (const std::shared_ptr<engine::RecordingShared> shared = take.lock()) {
      shared->abandoned.store(true, std::memory_order_release);
    }
  }
  app.audio.finishing_takes.clear();
}

void set_status(App& app, std::string_view text, std::uint8_t kind) {
  app.jobs.status_text.assign(text);
  app.jobs.status_kind = kind;
}

void sync_selection_range(App& app) {
  model::keep_selection_loop_range(app.doc.project);
}

tools::MeasureKey measure_key(const App& app) noexcept {
  return {app.doc.project_serial, app.doc.project.revision};
}

void close_modal(App& app) {
  app.overlay.measures.cancel_running();
  app.overlay.modal = std::monostate{};
}

void open_modal(App& app, ModalState window) {
  // Closing first cancels the old window's measurements before the new window takes its place.
  close_modal(app);
  app.overlay.modal = std::move(window);
}

void sync_engine_snapshot(App& app) {
  app.audio.engine.update_project(app.doc.project);
}

std::uint64_t playhead_position(const engine::AudioEngine& engine) noexcept {
  // This is checked before the stream, so a running recording's head is shown even when no output
  // stream is open.
  if (engine.recording) {
    return engine.recording->record_head();
  }
  if (output_stream_open(engine)) {
    if (const engine::EngineShared* sh = engine.shared()) {
      return sh->playhead.load(std::memory_order_acquire);
    }
  }
  return 0;
}

toolkit::EngineView engine_view_of(const engine::AudioEngine& engine) noexcept {
  constexpr auto kRelaxed = std::memory_order_relaxed;
  toolkit::EngineView v;
  v.stream_open = output_stream_open(engine);
  // The shared block is read only while a stream is open; otherwise rate, playing and meters keep
  // their defaults, while playhead and recording are still filled in below.
  const engine::EngineShared* s = v.stream_open ? engine.shared() : nullptr;
  if (s != nullptr) {
    v.stream_rate = engine.output->device_rate;
    v.playing = s->playing.load(std::memory_order_acquire);
    v.meters.peak_left = s->out_peak_left.load(kRelaxed);
    v.meters.peak_right = s->out_peak_right.load(kRelaxed);
    v.meters.rms_left = s->out_rms_left.load(kRelaxed);
    v.meters.rms_right = s->out_rms_right.load(kRelaxed);
    v.meters.short_term = s->short_term_lufs.load(kRelaxed);
    v.meters.integrated = s->integrated_lufs.load(kRelaxed);
    v.meters.true_peak_hold = s->true_peak_max_db.load(kRelaxed);
    v.meters.latency_ms = s->latency_ms.load(kRelaxed);
    v.meters.underruns = s->underrun_frames.load(kRelaxed);
  }
  v.playhead = playhead_position(engine);
  if (engine.recording) {
    const engine::ActiveRecording& r = *engine.recording;
    toolkit::RecordingView rec;
    rec.track_id = r.track_id;
    rec.start_frame = r.start_frame;
    rec.frames_recorded = r.recorded_frames();
    rec.input_peak = r.input_peak();
    v.recording = rec;
  }
  return v;
}

void copy_live_bins(const engine::ActiveRecording* recording, LiveBinsCopy& copy) {
  const void* source = recording != nullptr ? recording->shared.get() : nullptr;
  // The copy starts again whenever the recording's identity changes: another shared block, track
  // or start frame. For example, a take on track 3 after one on track 2 clears the bins; with no
  // recording the source becomes null and both ids 0.
  if (source == nullptr || source != copy.source || recording->track_id != copy.track_id ||
      recording->start_frame != copy.start_frame) {
    copy.bins.clear();
    copy.source = source;
    copy.track_id = recording != nullptr ? recording->track_id : 0;
    copy.start_frame = recording != nullptr ? recording->start_frame : 0;
  }
  // live is cleared on every call and set again only by a visit that sees a channel, so a
  // recording without a sink shows no live bins.
  copy.live = false;
  if (source == nullptr) {
    return;
  }
  // No `sink_lock`: the writer holds it across each disk write, and the
  // sink is taken out only once the recording has left the engine
  // (recording_shared.hpp). The bins are read under the sink's own peaks
  // lock.
  const model::RecordingSink* sink = recording->shared->sink.get();
  if (sink == nullptr) {
    return;
  }
  copy.frames_per_bin = sink->frames_per_bin();
  sink->visit_live_bins([&](std::span<const std::vector<model::PeakBin>> channels) {
    if (channels.empty()) {
      return;
    }
    const std::vector<model::PeakBin>& first = channels[0];
    // A first channel shorter than the copy makes the copy start over. For example, with 10 bins
    // copied, a channel of 12 appends bins 10 and 11, while a channel of 8 clears the copy and
    // copies all 8.
    if (first.size() < copy.bins.size()) {
      copy.bins.clear();
    }
    copy.bins.insert(copy.bins.end(), first.begin() + static_cast<std::ptrdiff_t>(copy.bins.size()),
                     first.end());
    copy.live = true;
  });
}

toolkit::EngineView engine_view_of(const engine::AudioEngine& engine, LiveBinsCopy& bins) {
  toolkit::EngineView v = engine_view_of(engine);
  // With no recording a null pointer is passed, which clears the copy and leaves it not live.
  copy_live_bins(engine.recording ? &*engine.recording : nullptr, bins);
  if (v.recording && bins.live) {
    v.recording->live = true;
    v.recording->live_bins = bins.bins;
    v.recording->frames_per_bin = bins.frames_per_bin;
  }
  return v;
}

bool update_holds_program(const App& app) noexcept {
  const UpdateGroup& u = app.update;
  return u.update_check && u.update_required && !u.update_package_saved;
}

bool update_allows_saving(const App& app) noexcept {
  return update_holds_program(app) && !app.update.update_install_in_flight;
}

void refresh_audio_devices(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  if (e.devices) {
    app.audio.output_devices = engine::list_output_devices(*e.devices);
    app.audio.input_devices = engine::list_input_devices(*e.devices);
  } else {
    app.audio.output_devices.clear();
    app.audio.input_devices.clear();
  }
  // Only the audio devices window gets the new lists; any other modal is left untouched.
  if (auto* window = std::get_if<AudioDevicesModal>(&app.overlay.modal)) {
    window->outputs = app.audio.output_devices;
    window->inputs = app.audio.input_devices;
  }
}

void touch_plugin_instances(const engine::AudioEngine& engine, const model::Timeline& project) {
  if (!engine.registry) {
    return;
  }
  for (const model::Track& t : project.tracks) {
    for (const dsp::AuPluginSlot& slot : t.fx.au_plugins) {
      (void)engine.registry->get_instance(slot.id);
    }
  }
  for (const dsp::AuPluginSlot& slot : project.master_fx.au_plugins) {
    (void)engine.registry->get_instance(slot.id);
  }
}

}  // namespace vorlane::ui::shell
