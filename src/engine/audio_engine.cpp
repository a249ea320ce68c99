/*
 * Turns the UI thread's calls into writes on the shared block that the output stream and the mixer
 * read. Each transport call first gets that block through shared() and returns quietly when there
 * is none. update_project logs what the device callbacks posted, reclaims released snapshots, and
 * builds and publishes a snapshot only for a new revision. It then prunes the plug-in registry,
 * unless an unchanged revision returned early.
 */
#include "engine/audio_engine.hpp"

#include "engine/capture_callback.hpp"
#include "engine/mixer_thread.hpp"
#include "engine/output_callback.hpp"
#include "engine/playback_snapshot.hpp"
#include "model/timeline.hpp"

namespace vorlane::engine {

// Delegates to the registry constructor with a freshly made registry.
AudioEngine::AudioEngine() : AudioEngine(std::make_shared<plugins::AuInstanceRegistry>()) {}

// A null registry is replaced by a new one, so `registry` is non-null after either constructor.
AudioEngine::AudioEngine(std::shared_ptr<plugins::AuInstanceRegistry> reg)
    : mixer_main(mixer_thread_main),
      registry(reg ? std::move(reg) : std::make_shared<plugins::AuInstanceRegistry>()) {}

EngineShared* AudioEngine::shared() const noexcept {
  // Null both without an output block and with a block that holds no shared block.
  return output && output->shared ? output->shared.get() : nullptr;
}

bool output_stream_open(const AudioEngine& engine) noexcept {
  return engine.output.has_value() && engine.output->stream != nullptr;
}

std::optional<std::uint32_t> output_stream_rate(const AudioEngine& engine) noexcept {
  if (!output_stream_open(engine)) {
    return std::nullopt;
  }
  return engine.output->device_rate;
}

void AudioEngine::update_project(const model::Timeline& project) {
  // The device callbacks may not log: their errors wait here.
  if (output && output->shared) {
    log_posted_output_error(*output->shared);
  }
  if (recording && recording->shared) {
    log_posted_capture_error(*recording->shared);
  }
  if (output && output->snapshot_lock) {
    // Snapshots the mixer has let go of are released here, never there.
    output->snapshot_lock->reclaim();
    // An unchanged revision also skips the registry pruning below: with revision 7 published and a
    // project at revision 7, nothing else happens.
    if (project.revision == output->published_revision) {
      return;
    }
    auto snapshot = std::make_shared<const PlaybackSnapshot>(
        build_prepared_snapshot(project, output->processor_cache));
    // Instances are prepared before publish, so the snapshot reaches the mixer only after its
    // plug-ins were prepared.
    prepare_plugin_instances(*registry, *snapshot);
    output->snapshot_lock->publish(std::move(snapshot));
    // The revision is recorded only after a successful publish, so a throw while building leaves
    // the next call to retry.
    output->published_revision = project.revision;
    if (output->shared) {
      output->shared->wake_read_ahead();
    }
  }
  registry->retain_instances(project_plugin_slot_ids(project));
  registry->reclaim_views();
}

void AudioEngine::play() {
  EngineShared* s = shared();
  if (s == nullptr) {
    return;
  }
  // The restart point is the stored playhead, and the playing flag is raised only after it.
  s->restart_at(s->playhead.load(std::memory_order_relaxed));
  s->playing.store(true, std::memory_order_release);
  s->wake_read_ahead();
  s->wake_mixer();
}

void AudioEngine::seek(std::uint64_t frame) {
  EngineShared* s = shared();
  if (s == nullptr) {
    return;
  }
  // The playing flag is left alone, so a seek while playing keeps playing from `frame`.
  s->playhead.store(frame, std::memory_order_relaxed);
  s->restart_at(frame);
  s->wake_read_ahead();
  s->wake_mixer();
}

void AudioEngine::pause() {
  if (EngineShared* s = shared()) {
    s->playing.store(false, std::memory_order_release);
  }
}

void AudioEngine::stop_transport() {
  EngineShared* s = shared();
  if (s == nullptr) {
    return;
  }
  s->playing.store(false, std::memory_order_release);
  s->playhead.store(0, std::memory_order_relaxed);
  s->restart_at(0);
  s->reset_meter_readings();
  s->wake_read_ahead();
  s->wake_mixer();
}

void AudioEngine::reset_meters() {
  EngineShared* s = shared();
  if (s == nullptr) {
    return;
  }
  s->reset_meter_readings();
  s->wake_mixer();
}

void AudioEngine::forget_latency() {
  if (EngineShared* s = shared()) {
    s->latency_ms.store(0.0f, std::memory_order_relaxed);
  }
}

void AudioEngine::set_analysis_target(std::optional<std::uint64_t> track_id, bool on_master) {
  EngineShared* s = shared();
  if (s == nullptr) {
    return;
  }
  // An absent track is stored as 0.
  s->analysed_track_id.store(track_id.value_or(0), std::memory_order_relaxed);
  s->analyser_on_master.store(on_master, std::memory_order_relaxed);
}

}  // namespace vorlane::engine
