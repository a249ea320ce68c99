/*
 * Picks the track the effects panel shows: the selected one if it exists, otherwise the first. The
 * non-const overload reuses the const lookup.
 */
#include "ui/fx/shown_track.hpp"

namespace vorlane::ui::fx {

const model::Track* shown_track(const model::Timeline& project,
                                std::optional<std::uint64_t> selected_track) noexcept {
  if (selected_track) {
    if (const model::Track* t = project.find_track(*selected_track)) {
      return t;
    }
  }
  return project.tracks.empty() ? nullptr : &project.tracks.front();
}

model::Track* shown_track(model::Timeline& project,
                          std::optional<std::uint64_t> selected_track) noexcept {
  // The const_cast is sound because `project` itself is non-const here.
  const model::Timeline& p = project;
  return const_cast<model::Track*>(shown_track(p, selected_track));
}

}  // namespace vorlane::ui::fx
