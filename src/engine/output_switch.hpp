#pragma once
// Switching the engine's output device (with rollback on failure and the
// saved choice in `audio_output.txt`) and the input device choice for
// recording. UI thread only.

#include <optional>
#include <string>

#include "engine/audio_devices.hpp"
#include "engine/audio_engine.hpp"
#include "model/timeline.hpp"

namespace vorlane::engine {

/// Switches the output to the named device (none: the system default).
/// Success writes `audio_output.txt`; failure keeps the error text in
/// `last_error`, restores `follow_default_output` and reopens the previous
/// device, and leaves the settings file alone.
void set_output_device(AudioEngine& engine, const std::optional<std::string>& name,
                       const model::Timeline& project);

/// The shell's output-switch command: `set_output_device`, then, when the
/// project has no tracks, the project takes the output's rate (48000 without
/// an output block) as an edit (revision + 1, modified) and is published to
/// the engine. Gives the status line to show.
OutputSwitchStatus select_output_device(AudioEngine& engine, model::Timeline& project,
                                        const std::optional<std::string>& requested);

/// Start-up: reads `audio_output.txt`, follows the default exactly when it
/// names no present device, and opens the output there. When the output
/// opened, the input choice becomes the first input device flagged as the
/// system default (none when there is none); otherwise none.
void start_output_from_settings(AudioEngine& engine, const model::Timeline& project);

/// The input device for the next recording (none: the system default).
void set_input_device(AudioEngine& engine, const std::optional<std::string>& name);

}  // namespace vorlane::engine
