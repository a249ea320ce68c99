#pragma once
// The quick tour: six steps over the main window. While it runs, a scrim
// darkens everything but one highlighted area, a card beside it explains the
// area, and a small arrow joins card and area. Arrow keys, the card's
// buttons and its progress dots move between steps; Escape, the close
// button, "End tour" or a click on the scrim end it, and the end writes the
// tour-seen file so that the tour does not start by itself again.
//
// Design notes:
// - UI thread only. The step changes, the highlight's target and easing, and
//   the card's placement are plain functions below; `show_quick_tour` draws
//   and applies them once per frame, after the modal layer.
// - Layers: the scrim lies above the panels and the modal windows; the card
//   and the arrow above the scrim.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "core/settings.hpp"
#include "ui/shell/app/app.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/keymap_preset.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

using toolkit::KeymapPreset;

inline constexpr std::size_t kTourSteps = 6;
using core::kTourSeenFile;
inline constexpr const char* kTourScrimId = "vorlane_quick_tour_scrim";
inline constexpr const char* kTourCardId = "vorlane_quick_tour_card";
inline constexpr const char* kTourArrowId = "vorlane_quick_tour_arrow";

/// A rectangle by its edges, in points.
struct TourRect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  bool operator==(const TourRect&) const = default;
};

// ---- steps and keys --------------------------------------------------------------

/// Where a step's card goes.
enum class CardPlacement : std::uint8_t { BelowOrAbove, RightOf, LeftOf };

struct TourHint {
  std::string key;  ///< as shown (through the shortcut text conversion)
  std::string label;
};

/// One step's card texts for a keymap preset and language.
struct TourStepTexts {
  std::string title;
  std::string body;
  std::vector<TourHint> hints;
};

TourStepTexts tour_step_texts(std::size_t step, KeymapPreset preset, toolkit::Language language);
CardPlacement tour_card_placement(std::size_t step) noexcept;
/// Padding around the step's target: 5 for the meters, else 3.
float tour_target_padding(std::size_t step) noexcept;

/// A frame's key presses: Escape ends; else Right or Enter moves on (ending
/// after the last step); else Left moves back (not below 0). Consumes the
/// key it acted on.
struct TourKeyOutcome {
  std::uint64_t step = 0;
  bool end = false;
};
TourKeyOutcome tour_keys(std::uint64_t step, toolkit::FrameInput& input);

// ---- highlight and card geometry ------------------------------------------------------

/// The screen rounded to 1/32 point at every corner.
TourRect tour_screen(float x, float y, float w, float h) noexcept;

/// The step's target (or a 320 x 120 box in the screen's centre when it was
/// not recorded) grown by the step's padding and kept 2 points inside the
/// screen.
TourRect tour_target_highlight(const std::optional<ScreenRect>& target, std::size_t step,
                               const TourRect& screen) noexcept;

/// One frame of the highlight's easing towards `target` after `dt` seconds:
/// t = 1 - e^(-16 * clamp(dt, 0.004, 0.05)); no easing without a last
/// highlight or within 0.75 points (sum over the four edges).
struct HighlightStep {
  TourRect highlight;
  bool moving = false;  ///< another frame is needed
};
HighlightStep ease_highlight(const std::optional<TourRect>& last, const TourRect& target,
                             float dt) noexcept;

/// Which card edge the arrow sits on.
enum class ArrowEdge : std::uint8_t { Top, Bottom, Left, Right };

/// The card's place for a highlight: left and top, width, and where the
/// arrow points from (x for the top and bottom edges, y for the sides).
struct CardPlace {
  float left = 0.0f;
  float top = 0.0f;
  float width = 0.0f;
  ArrowEdge arrow_edge = ArrowEdge::Top;
  float arrow = 0.0f;
  bool operator==(const CardPlace&) const = default;
};
inline constexpr float kTourCardWidth = 348.0f;
inline constexpr float kTourCardPlacementHeight = 228.0f;
inline constexpr float kTourCardMargin = 14.0f;
CardPlace place_tour_card(const TourRect& highlight, const TourRect& screen,
                          CardPlacement placement) noexcept;

/// The arrow's three points (base, tip, base) for the card's final
/// rectangle.
std::array<ImVec2, 3> tour_arrow_points(const CardPlace& place, const TourRect& card) noexcept;

// ---- the App ---------------------------------------------------------------------------

/// Ends the tour and writes "1" to the tour-seen file in the settings folder
/// (nothing without a folder; write errors are ignored).
void end_quick_tour(App& app);

/// The overlay for one frame (while the tour runs); needs a current ImGui
/// frame.
void show_quick_tour(App& app, toolkit::FrameInput& input);

/// The tour's text tables, for the font atlas.
std::vector<toolkit::LocalText> quick_tour_texts();

}  // namespace vorlane::ui::shell
