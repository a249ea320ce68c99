#pragma once
// The four panels of the main window: top chrome (transport bar), bottom bar
// (toolbar strip), the effects side panel on the right (hideable, width
// dragged by the user) and the central panel (timeline) in what is left.
//
// Design notes:
// - Dear ImGui has no docked panels: each panel is a borderless window at a
//   fixed place. The top and bottom bars take the height their content had
//   last frame (at least 20 points); the layout keeps those heights and the
//   side panel's width in the App, never in statics.
// - The rectangle maths are pure functions below; `show_panels` draws.

#include <optional>

#include "ui/bars/bottom_toolbar.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/command.hpp"

namespace vorlane::ui::shell {

inline constexpr float kBarMinHeight = 20.0f;
inline constexpr float kSidePanelDefaultWidth = 310.0f;
inline constexpr float kSidePanelMinWidth = 272.0f;
inline constexpr float kSidePanelMaxWidth = 430.0f;
/// Width of the grab strip on the side panel's left edge.
inline constexpr float kSplitterGrabWidth = 6.0f;
/// The timeline's header column and ruler (for the tour targets).
inline constexpr float kTrackHeaderWidth = 242.0f;
inline constexpr float kRulerHeight = 34.0f;

/// Window ids (the top chrome's is fixed; the others are ours).
inline constexpr const char* kTopChromeId = "top_studio_chrome";
inline constexpr const char* kBottomBarId = "bottom_studio_toolbar";
inline constexpr const char* kSidePanelId = "fx_side_panel";
inline constexpr const char* kCentralPanelId = "central_timeline";

/// Panel rectangles for one frame.
struct PanelRects {
  ScreenRect top;
  ScreenRect bottom;
  std::optional<ScreenRect> side;  ///< none while the side panel is hidden
  ScreenRect central;
};

/// Lays the panels out on a `width` x `height` screen from the bars' heights
/// and the side panel's width.
PanelRects layout_panels(float width, float height, float top_height, float bottom_height,
                         bool side_open, float side_width) noexcept;

/// The side panel's width kept within its range (a NaN gives the default).
float clamp_side_width(float width) noexcept;

/// The width after dragging the splitter from `origin_x` (where the drag
/// began, with the panel `origin_width` wide) to `pointer_x`.
float side_width_after_drag(float origin_width, float origin_x, float pointer_x) noexcept;

/// Tour target of step 4: the side panel cut to at most 560 points high.
ScreenRect tour_target_fx_panel(const ScreenRect& side) noexcept;
/// Tour target of step 2: the track headers below the ruler.
ScreenRect tour_target_track_headers(const ScreenRect& central) noexcept;
/// Tour target of step 3: the lanes.
ScreenRect tour_target_lanes(const ScreenRect& central) noexcept;

/// The analyser words of the engine's shared block, or the resting values
/// without an output stream (bands -96 dB, scope 0, loudness and true peak
/// -70, the rest 0).
fx::AnalyserSnapshot analyser_snapshot(const engine::AudioEngine& engine);

/// The requests the four panels handed back in one frame.
struct PanelRequests {
  std::optional<toolkit::Command> transport_command;  ///< the transport bar's
  bars::ToolbarRequests toolbar;
  fx::FxPanelAction fx;  ///< none while the side panel is hidden
  timeline::TimelineAction timeline;
};

/// Step 9 of the frame: draws the four panels and gives their requests,
/// which the caller applies (`apply_panel_requests`) once every panel and
/// window of the frame has drawn. The tour's targets are placed at once.
/// Needs a current ImGui frame.
PanelRequests show_panels(App& app, const PanelFrame& frame);

}  // namespace vorlane::ui::shell
