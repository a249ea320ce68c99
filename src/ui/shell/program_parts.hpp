#pragma once
// The operations behind the shell's dispatch points that exist in the
// program, and the hook set the window client starts the App with. The parts
// that do not exist yet stay empty hooks (stand-ins).

#include <string_view>

#include "ui/shell/app.hpp"
#include "ui/shell/offline_effects.hpp"
#include "ui/toolkit/frame_input.hpp"

namespace vorlane::ui::shell {

/// The hooks of the program as far as it is built.
ShellHooks program_hooks();

/// Adds the three demonstration tracks, selects the chirp's, zooms to fit and
/// says so; nothing (and no toast) when a demo asset cannot be made.
void load_demo_clips(App& app);

/// Applies an offline effect to the selection and shows its toast.
void apply_offline_effect_to_app(App& app, const OfflineEffect& effect, std::string_view name);

/// Starts a recording on the chosen input; the status line reports it.
void start_app_recording(App& app);

/// Ends the running recording and places its take (nothing when none runs).
void finish_app_recording(App& app);

/// The frame's keyboard shortcuts on the App.
void handle_app_shortcuts(App& app, toolkit::FrameInput& input);

/// Zoom to fit as the demo load and an import of the only track do it.
void zoom_to_fit(App& app);

}  // namespace vorlane::ui::shell
