#pragma once
// Acting on the one request each panel hands back in a frame: the bars'
// command and strip requests, the effects side panel's `FxPanelAction` and
// the timeline's `TimelineAction`. All run on the UI thread once every panel
// and window of the frame has drawn, so every panel of a frame draws the
// state the frame began with; unknown codes and requests whose target is
// gone do nothing.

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
