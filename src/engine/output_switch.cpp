/*
 * Changes and restores the output device choice on top of open_output, and records the input
 * choice. set_output_device tries the requested device. On failure it reopens the previous choice
 * but keeps the first error. select_output_device also retunes a project without tracks to the
 * output's rate.
 */
#include "engine/output_switch.hpp"

#include "engine/output_stream.hpp"

namespace vorlane::engine {

void set_output_device(AudioEngine& engine, const std::optional<std::string>& name,
                       const model::Timeline& project) {
  const bool follow_before = engine.follow_default_output;
  const std::optional<std::string> previous = engine.output_device_name;
  // Set before opening, because save_output_choice and the rollback both read it.
  engine.follow_default_output = !name.has_value();
  open_output(engine, name, project);
  if (!engine.last_error) {
    // The opened device's name: a named device that was not present was
    // replaced by the default and is stored under the default's name.
    save_output_choice(engine.follow_default_output, engine.output_device_name);
    return;
  }
  // Copied because the rollback's open_output clears or replaces last_error, and the user must see
  // why the switch failed.
  const std::optional<std::string> error = engine.last_error;
  engine.follow_default_output = follow_before;
  // If the engine followed the default, or had no device name, the rollback reopens the default;
  // otherwise it reopens the previous device by name.
  open_output(engine, follow_before || !previous ? std::nullopt : previous, project);
  engine.last_error = error;
}

OutputSwitchStatus select_output_device(AudioEngine& engine, model::Timeline& project,
                                        const std::optional<std::string>& requested) {
  set_output_device(engine, requested, project);
  // Only an empty project is retuned, and only when the rate differs, so an unchanged rate causes
  // no edit or republish.
  if (project.tracks.empty()) {
    const std::uint32_t rate = output_stream_rate(engine).value_or(model::kRateWithoutStream);
    if (rate != project.sample_rate) {
      project.sample_rate = rate;
      project.mark_edited();
      engine.update_project(project);
    }
  }
  return output_switch_status(requested, engine.last_error, engine.output_device_name);
}

void start_output_from_settings(AudioEngine& engine, const model::Timeline& project) {
  std::optional<std::string> name;
  if (engine.devices) {
    name = saved_output_device(*engine.devices);
  }
  engine.follow_default_output = !name.has_value();
  open_output(engine, name, project);
  // Cleared first, so a failed or missing output leaves no input choice.
  engine.input_device_name.reset();
  if (engine.output && !engine.last_error && engine.devices) {
    for (const AudioDeviceInfo& d : list_input_devices(*engine.devices)) {
      if (d.is_default) {
        engine.input_device_name = d.name;
        break;
      }
    }
  }
}

void set_input_device(AudioEngine& engine, const std::optional<std::string>& name) {
  engine.input_device_name = name;
}

}  // namespace vorlane::engine
