#pragma once
// The language onboarding card's content: three steps (display language and
// studio theme, keymap preset, how to begin) with tabs, a step counter and
// the navigation row. Every choice acts at once: the language and the preset
// are written straight into the wizard state and the App's preset, the theme
// goes back as a request the modal layer applies after the content, so the
// whole window changes in the frame of the click. Nothing here touches the
// settings folder; finishing and cancelling are the modal layer's.
//
// Clickable parts record their rectangles for tests:
//   "onboarding:tab:<0..2>", "onboarding:language:<0..4>",
//   "onboarding:theme:<0 light | 1 dark>", "onboarding:preset:<0..3>",
//   "onboarding:option:<2 demo | 3 files | 1 blank>", "onboarding:tour",
//   "onboarding:left", "onboarding:primary", "onboarding:done".

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/tools/tool_window_state.hpp"

namespace vorlane::ui::tools {

/// What the content reads and writes this frame.
struct OnboardingView {
  OnboardingState& state;
  std::uint8_t& keymap_preset;  ///< the App's preset, set at once
  bool dark;                    ///< the App's theme when the frame began
  const toolkit::ThemePalette& palette;
  float width;  ///< the card's content width
};

/// The card's colours derived from the palette (straight alpha: the accent's
/// own colour at a reduced alpha, never a darkened one).
struct OnboardingColours {
  toolkit::Color32 accent_tint;     ///< selected cards, the featured option
  toolkit::Color32 accent_hover;    ///< the primary button while hovered
  toolkit::Color32 accent_pressed;  ///< ... while pressed
  toolkit::Color32 featured_hover;  ///< the featured option while hovered
  toolkit::Color32 tour_stroke;     ///< the tour checkbox frame's outline
};
OnboardingColours onboarding_colours(const toolkit::ThemePalette& palette) noexcept;

/// The four key chips of a preset, left to right, as written (with "⌘").
std::array<std::string_view, 4> onboarding_key_chips(std::uint8_t preset) noexcept;

/// The split key the key summary shows for a preset, as written.
std::string_view onboarding_split_key(std::uint8_t preset) noexcept;

/// Draws the content for one frame into the card window; gives the outcome
/// (kOnboardingOpen while it stays open) and the theme request.
OnboardingReport show_onboarding(const OnboardingView& view);

/// Every text table of the card, for the font atlas.
std::vector<toolkit::LocalText> onboarding_texts();

}  // namespace vorlane::ui::tools
