/*
 * Builds the App around a job channel and holds small helpers the shell shares: status toasts,
 * keeping the selection range and engine snapshot in step with the project, reading the output
 * stream's state, listing the audio devices again and looking every plug-in slot up in the
 * registry.
 */
#include "ui/shell/app.hpp"

namespace vorlane::ui::shell {

// Both channel ends move into the jobs group; the other fields start as no jobs in flight, empty
// status text of kind information, no import batches and batch ids from 1.
App::App(std::pair<JobSender, JobReceiver> channel)
    : jobs{std::move(channel.first), std::move(channel.second), 0, {}, kStatusInfo, {}, 1} {}

App::~App() = default;

void set_status(App& app, std::string_view text, std::uint8_t kind) {
  app.jobs.status_text.assign(text);
  app.jobs.status_kind = kind;
}

bool time_selection_counts(const model::Timeline& project) noexcept {
  return model::selection_counts(project.selection);
}

void sync_selection_range(App& app) {
  model::keep_selection_loop_range(app.doc.project);
}

void sync_engine_snapshot(App& app) {
  app.audio.engine.update_project(app.doc.project);
}

bool output_stream_open(const engine::AudioEngine& engine) noexcept {
  return engine.output.has_value() && engine.output->stream != nullptr;
}

std::optional<std::uint32_t> output_stream_rate(const engine::AudioEngine& engine) noexcept {
  if (!output_stream_open(engine)) {
    return std::nullopt;
  }
  return engine.output->device_rate;
}

void refresh_audio_devices(App& app) {
  engine::AudioEngine& e = app.audio.engine;
  // Without a device backend both lists are emptied, so none from before remain.
  if (!e.devices) {
    app.audio.output_devices.clear();
    app.audio.input_devices.clear();
    return;
  }
  app.audio.output_devices = engine::list_output_devices(*e.devices);
  app.audio.input_devices = engine::list_input_devices(*e.devices);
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
