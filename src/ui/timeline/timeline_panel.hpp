#pragma once
// The timeline panel of the central area: corner box, ruler, track rows in a
// vertical scroll area, footer, or the empty-timeline screen; zoom, scroll
// and follow-playhead; and the one request handed back to the App.
//
// UI thread, once per frame, inside the central panel. What the panel edits
// in place while it draws: the view state, and the fields its value widgets
// are bound to (mute, solo, gain, pan, names, a clip or fade or envelope
// point while dragged, a marker while dragged). Everything else leaves as the
// returned `TimelineAction`: its code (dialogs, jobs, seeking, a new track)
// and the rows' requests (delete, reorder, arm, Razor cut, and the revision
// raise of the rows' in-place edits), which the App carries out after every
// panel and window of the frame has drawn.

#include <cstdint>

#include "model/timeline.hpp"
#include "ui/timeline/spectrogram_tiles.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/timeline/track_lanes.hpp"
#include "ui/toolkit/engine_view.hpp"
#include "ui/toolkit/keymap_preset.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

/// Draws and operates the panel in the current window's content region.
TimelineAction show_timeline_panel(const toolkit::ThemePalette& palette, toolkit::Language language,
                                   toolkit::KeymapPreset keymap, model::Timeline& project,
                                   const toolkit::EngineView& engine, TimelineViewState& view,
                                   SpectrogramCache& spectrogram_cache,
                                   const SpectrogramSettings& spectrogram_settings);

/// Scroll to 0 and fit the project into the lane (at most 4000 px/s).
void zoom_to_fit(TimelineViewState& view, const model::Timeline& project);

/// The button row of the empty timeline: "Open Audio File…", "Load 3-Track
/// Demo", "Record Mic".
void show_empty_timeline_actions(toolkit::Language language, const toolkit::ThemePalette& palette,
                                 TimelineAction& action);

}  // namespace vorlane::ui::timeline
