#pragma once
// The per-frame update: the only driver of the application. Called by the
// window's event loop on the UI thread once per frame, inside an ImGui frame.
//
// Order of work (each step finishes before the next):
//   1. menu commands queued by last frame's clicks
//   2. frame copies of the palette and the language
//   3. job messages (spectrogram tiles first)
//   4. dropped files, one import for all of them
//   5. keyboard shortcuts
//   6. selection range (while looping or not playing); a recording that can
//      no longer write ends
//   7. engine snapshot, analyser target
//   8. chores
//   9. panels: each draws (over one engine view taken here) and leaves its
//      request; value widgets edit their field in place
//  10. modal or tool window
//  11. quick-tour overlay
//  12. the panels' requests, in the order the panels drew
//      (`apply_panel_requests`; the frame's rule is in panel_requests.hpp)
//  13. menu model refresh
//  14. the delay until the next repaint

#include <chrono>
#include <filesystem>
#include <vector>

#include "ui/shell/app/app.hpp"
#include "ui/shell/commands/menu_inputs.hpp"
#include "ui/toolkit/frame_input.hpp"

namespace vorlane::ui::shell {

/// What the window hands the update for one frame.
struct FrameContext {
  /// Keys, text, wheel and the files dropped on the window this frame (in
  /// the order reported).
  toolkit::FrameInput input;
  /// A widget holds keyboard focus (for the menu model).
  bool text_focus = false;
};

/// Repaint deadlines: while something moves, and when idle.
inline constexpr std::chrono::milliseconds kRepaintBusy{8};
inline constexpr std::chrono::milliseconds kRepaintIdle{1500};
/// Output peak above which the meters still fall visibly.
inline constexpr float kMeterActivityPeak = 1e-4f;

/// One frame; gives the delay until the next repaint.
std::chrono::milliseconds app_update(App& app, FrameContext& frame);

// ---- the steps, for callers that run some of a frame -----------------------

/// Step 1: takes every queued menu id, decodes it (unknown ids are dropped)
/// and, after the queue's lock is released, runs the commands in order.
void run_queued_menu_commands(App& app);

/// Steps 3-8.
void frame_steps_before_panels(App& app, FrameContext& frame);

/// The menu's inputs for the App as it is now into `out`, reusing its
/// storage (no allocation when the names fit what `out` held before); the
/// text focus comes from the GUI.
void gather_menu_inputs(MenuInputs& out, const App& app, bool text_focus);

/// Step 13: rebuilds the menu when its inputs changed; gives whether it did.
bool refresh_menu_model(App& app, bool text_focus);

/// Step 14.
std::chrono::milliseconds repaint_delay(const App& app) noexcept;

}  // namespace vorlane::ui::shell
