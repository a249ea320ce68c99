#include "ui/timeline/row_requests.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "model/clip_edit.hpp"

namespace vorlane::ui::timeline {

namespace {

void delete_track(model::Timeline& project, TimelineViewState& view, std::uint64_t id) {
  // Always one undo step, also for an id no track carries: the request came
  // from a button the user pressed.
  model::push_undo_snapshot(project);
  std::erase_if(project.tracks, [id](const model::Track& t) { return t.id == id; });
  if (project.selection.kind == model::SelectionKind::OneTrack &&
      project.selection.track_id == id) {
    project.selection = model::Selection{};
  }
  project.mark_edited();
  if (view.selected_track == id) {
    view.selected_track = project.tracks.empty()
                              ? std::nullopt
                              : std::optional<std::uint64_t>(project.tracks.front().id);
  }
}

void swap_rows(model::Timeline& project, std::size_t upper) {
  model::push_undo_snapshot(project);
  std::swap(project.tracks[upper], project.tracks[upper + 1]);
  project.mark_edited();
}

// Where the track is now: a delete of the same frame may have shifted it
// from the row it was drawn in.
std::optional<std::size_t> row_of(const model::Timeline& project, std::uint64_t id) {
  const model::Track* track = project.find_track(id);
  if (track == nullptr) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(track - project.tracks.data());
}

}  // namespace

void apply_row_requests(model::Timeline& project, TimelineViewState& view,
                        const RowRequests& requests) {
  if (requests.arm) {
    // At most one armed track; arming the armed one again disarms it.
    for (model::Track& t : project.tracks) {
      t.armed = t.id == *requests.arm ? !t.armed : false;
    }
  }
  if (requests.delete_track) {
    delete_track(project, view, *requests.delete_track);
  }
  if (requests.move_up) {
    if (const auto i = row_of(project, *requests.move_up); i && *i > 0) {
      swap_rows(project, *i - 1);
    }
  }
  if (requests.move_down) {
    if (const auto i = row_of(project, *requests.move_down); i && *i + 1 < project.tracks.size()) {
      swap_rows(project, *i);
    }
  }
  if (requests.razor_cut) {
    model::split_at(project, requests.razor_cut->frame, true, requests.razor_cut->track_id);
  }
  if (requests.changed) {
    project.mark_edited();
  }
}

}  // namespace vorlane::ui::timeline
