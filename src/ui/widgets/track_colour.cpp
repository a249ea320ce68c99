/*
 * Darkens a track colour per channel for the light theme and passes it unchanged in the dark one;
 * a channel of 255 becomes 183.
 */
#include "ui/widgets/track_colour.hpp"

namespace vorlane::ui::widgets {

model::Rgb track_colour_drawn(model::Rgb c, bool dark) noexcept {
  if (dark) {
    return c;
  }
  const auto shade = [](std::uint8_t v) {
    return static_cast<std::uint8_t>(static_cast<float>(v) * 0.72f);
  };
  return {shade(c.r), shade(c.g), shade(c.b)};
}

}  // namespace vorlane::ui::widgets
