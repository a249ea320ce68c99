// Plain forms of the timeline parts whose full behaviour is built on top of
// the panel separately: each draws its background or its plainest content
// and takes no input yet, so the panel's frame order is already final.

#include <imgui.h>

#include "ui/timeline/spectrogram_tiles.hpp"
#include "ui/timeline/timeline_coords.hpp"
#include "ui/timeline/timeline_parts.hpp"

namespace vorlane::ui::timeline {

void request_spectrogram_tile(toolkit::Painter& painter, SpectrogramCache& /*cache*/,
                              const SpectrogramSettings& /*settings*/,
                              const model::Asset& /*asset*/, std::uint64_t /*first*/,
                              std::uint64_t /*last*/, float x0, float y0, float x1, float y1,
                              const toolkit::ThemePalette& palette) {
  painter.rect_filled({x0, y0}, {x1, y1}, palette.sunken_bg, 0.0f);
}

}  // namespace vorlane::ui::timeline
