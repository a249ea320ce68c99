#pragma once
// Carrying out what the track rows leave during a frame (`RowRequests`:
// delete, reorder, arm, Razor cut, "something changed"). The timeline panel
// hands them back with its `TimelineAction`; the App carries them out after
// every panel and window of the frame has drawn.

#include "model/timeline.hpp"
#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::timeline {

/// Carries out the requests in order: arm (no edit), delete, move up, move
/// down, Razor cut, then one revision raise for `changed`.
void apply_row_requests(model::Timeline& project, TimelineViewState& view,
                        const RowRequests& requests);

}  // namespace vorlane::ui::timeline
