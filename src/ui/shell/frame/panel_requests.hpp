#pragma once
// Acting on the one request each panel hands back in a frame: the bars'
// command and strip requests, the effects side panel's `FxPanelAction` and
// the timeline's `TimelineAction` (its code and its rows' requests). All run
// on the UI thread once every panel and window of the frame has drawn;
// unknown codes and requests whose target is gone do nothing.
//
// The frame's rule. While it draws, a panel changes the project only through
// a value widget bound to one field (a knob, slider or switch, a name field,
// a clip, fade, envelope point or marker being dragged), which edits that
// field in place as the user moves it; the effects panel and the ruler raise
// the revision with such an edit, the timeline's rows leave theirs with
// their requests. Everything else is a request carried out here after the
// frame has drawn: adding, deleting, reordering and arming tracks, Razor
// cuts, commands, dialogs, jobs and the transport. So every panel, and the
// modal or tool window drawn after them, sees the tracks and clips as the
// frame began, and a value edited in place as it now is. (A modal or tool
// window applies its own report when it closes, right after it drew.)

#include <vector>

#include "ui/fx/fx_panel_action.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/shell/frame/panel_layout.hpp"
#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::shell {

/// Applies the requests of a frame's panels in the order the panels drew
/// (transport bar, bottom strip, effects panel, timeline); `language` is the
/// frame's copy.
void apply_panel_requests(App& app, const PanelRequests& requests, toolkit::Language language);

/// Applies an effects-panel request; `language` is the frame's copy.
void dispatch_fx_panel_action(App& app, const fx::FxPanelAction& action,
                              toolkit::Language language);

/// Applies a timeline request.
void dispatch_timeline_action(App& app, const timeline::TimelineAction& action);

/// The track the effects panel shows and works on (`fx::shown_track`): the
/// selected one when it exists, else the first; null without tracks.
model::Track* fx_target_track(App& app);

// ---- toast texts ------------------------------------------------------------
extern const toolkit::LocalText kCapturedNoiseProfileText;
extern const toolkit::LocalText kRemovedPluginText;  ///< one "{}": the slot name
extern const toolkit::LocalText kRenderedPluginChainText;
extern const toolkit::LocalText kResetMetersText;

/// Every text table of this file, for the glyph coverage of the font atlas.
std::vector<toolkit::LocalText> panel_request_texts();

}  // namespace vorlane::ui::shell
