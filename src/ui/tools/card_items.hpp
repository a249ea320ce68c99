#pragma once
// Items the onboarding card and the update window draw that ImGui 1.86 has
// no form of: wrapped text at a point size (optionally in a scroll area of
// bounded height, so a long text cannot push the window off the screen) and
// a button with its own fill, stroke, corner radius and label style that
// answers through the toolkit's pointer response (click on release, double
// click on that release). Every button records its rectangle under its name.

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pointer.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::tools {

/// Height of `text` wrapped at `wrap_width` in `style`.
float wrapped_text_height(const toolkit::LabelStyle& style, std::string_view text,
                          float wrap_width);

/// `text` wrapped at `wrap_width` as one item at the cursor; drawn as
/// written (never a format string). Gives its rectangle.
ImRect wrapped_label(std::string_view text, const toolkit::LabelStyle& style, float wrap_width);

/// `text` wrapped to `width` inside a scroll area (`id`, a fixed name) that
/// is as high as the text but at most `max_height`.
void bounded_text(std::string_view id, std::string_view text, const toolkit::LabelStyle& style,
                  float width, float max_height);

/// The accent button's fill while hovered and while pressed: light
/// (194,62,12) and (172,54,10), dark (245,108,34) and (212,78,10).
struct AccentShades {
  toolkit::Color32 hovered;
  toolkit::Color32 pressed;
};
AccentShades accent_shades(const toolkit::ThemePalette& palette) noexcept;

struct ButtonLook {
  toolkit::Color32 fill{0, 0, 0, 0};
  toolkit::Color32 fill_hovered{0, 0, 0, 0};
  toolkit::Color32 fill_pressed{0, 0, 0, 0};
  float stroke_width = 0.0f;
  toolkit::Color32 stroke{0, 0, 0, 0};
  float rounding = 6.0f;
  toolkit::LabelStyle text;
  float min_width = 0.0f;
  float height = 28.0f;
  float pad_x = 12.0f;  ///< left and right of the label
};

/// The button's width for `text`.
float look_button_width(const ButtonLook& look, std::string_view text);

/// A button at the cursor showing `text` centred. `name` (a fixed name, not
/// outside text) is its id and the name its rectangle is recorded under.
toolkit::PointerResponse look_button(std::string_view name, const ButtonLook& look,
                                     std::string_view text);

/// A plain button of the theme's style; `name` as for `look_button`.
bool plain_button(std::string_view name, std::string_view text);

/// The width `plain_button` takes for `text`.
float plain_button_width(std::string_view text);

}  // namespace vorlane::ui::tools
