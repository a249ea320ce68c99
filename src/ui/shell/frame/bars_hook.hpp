#pragma once
// The three bars behind the shell's top-chrome and bottom-bar dispatch
// points: the menu bar and the window actions, then the transport bar with
// its status area, and the bottom toolbar. Each bar draws from the App's
// facts and hands back a request; the shell carries the requests out here
// once every panel and window of the frame has drawn.

#include <cstdint>

#include "ui/bars/bottom_toolbar.hpp"
#include "ui/bars/transport_bar.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/toolkit/frame_input.hpp"

namespace vorlane::ui::platform {
class WindowControl;
}

namespace vorlane::ui::shell {

// ---- window actions of the menu's window entries ---------------------------

inline constexpr std::uint8_t kWindowActionNone = 255;
inline constexpr std::uint8_t kWindowQuit = 0;
inline constexpr std::uint8_t kWindowMinimize = 1;
inline constexpr std::uint8_t kWindowZoom = 2;
inline constexpr std::uint8_t kWindowEnterFullScreen = 3;

/// Carries out a window action; unknown values do nothing.
void carry_out_window_action(platform::WindowControl& window, std::uint8_t action);
/// Whether the frame's keys hold a press of F11 (repeats aside).
bool full_screen_key_pressed(const toolkit::FrameInput& input) noexcept;

// ---- the bars over the App -------------------------------------------------

/// What the status area shows of the App and the engine.
bars::StatusAreaInputs status_area_inputs(const App& app, const toolkit::EngineView& engine);

/// The top chrome's content: the menu bar (its window actions and F11 are
/// carried out at once on `window`, which may be null), then the transport
/// bar; gives the bar's request.
bars::TransportBarRequest show_top_chrome(App& app, const PanelFrame& frame,
                                          platform::WindowControl* window);
/// Records the tour's targets of the bar (the tour overlay of the same
/// frame points at them).
void place_transport_tour_targets(App& app, const bars::TransportBarRequest& request);

/// The bottom bar's content; gives the strip's requests.
bars::ToolbarRequests show_bottom_bar(const App& app, const PanelFrame& frame);
/// Applies the strip's requests: language, quick setup, shortcut sheet, tour.
void apply_toolbar_requests(App& app, const bars::ToolbarRequests& requests);

/// Installs the top chrome and the bottom bar into the hooks.
void install_transport_and_toolbar(ShellHooks& hooks, platform::WindowControl* window);

}  // namespace vorlane::ui::shell
