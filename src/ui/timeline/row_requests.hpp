#pragma once
// Structural requests the track rows leave during a frame (delete, reorder,
// arm, Razor cut, "something changed"), carried out by the timeline panel
// after all rows are drawn.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/timeline.hpp"
#include "ui/timeline/timeline_view_state.hpp"

namespace vorlane::ui::timeline {

struct RazorCut {
  std::uint64_t track_id = 0;
  std::uint64_t frame = 0;
};

/// The slots of one frame; each starts empty.
struct RowRequests {
  std::optional<std::uint64_t> delete_track;  ///< track id
  std::optional<std::size_t> move_up;         ///< row index
  std::optional<std::size_t> move_down;       ///< row index
  std::optional<std::uint64_t> arm;           ///< track id
  std::optional<RazorCut> razor_cut;
  bool changed = false;  ///< an edit inside the rows (mute, solo, clips...)
};

/// Carries out the requests in order: arm (no edit), delete, move up, move
/// down, Razor cut, then one revision raise for `changed`.
void apply_row_requests(model::Timeline& project, TimelineViewState& view,
                        const RowRequests& requests);

}  // namespace vorlane::ui::timeline
