#pragma once
// A track's colour as every panel draws it (lanes, headers, footer, the
// effects rack's colour bar): one rule for both themes.

#include "model/timeline.hpp"
#include "ui/toolkit/color.hpp"

namespace vorlane::ui::widgets {

/// Unchanged in the dark theme; each channel x 0.72 (truncated) in the light
/// theme, where the full colours glare on the pale background.
model::Rgb track_colour_drawn(model::Rgb c, bool dark) noexcept;

/// The opaque toolkit form.
constexpr toolkit::Color32 opaque_colour(model::Rgb c) noexcept {
  return toolkit::Color32{c.r, c.g, c.b, 255};
}

}  // namespace vorlane::ui::widgets
