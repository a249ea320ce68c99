#pragma once
// Which track the effects panel shows and works on. The rack, the requests
// it raises (Render, Apply) and the engine's analyser all use this one rule,
// so the meters and the rendered settings are those of the track on screen.

#include <cstdint>
#include <optional>

#include "model/timeline.hpp"

namespace vorlane::ui::fx {

/// The track whose id is `selected_track`; the first track when none is
/// selected or the id matches no track (ids compared in list order); null
/// without tracks.
const model::Track* shown_track(const model::Timeline& project,
                                std::optional<std::uint64_t> selected_track) noexcept;
model::Track* shown_track(model::Timeline& project,
                          std::optional<std::uint64_t> selected_track) noexcept;

}  // namespace vorlane::ui::fx
