#pragma once
// The one modal or tool window the App may have open. Only the variants the
// start-up and the panel requests open are here; the modal layer adds the
// tool windows beside them.

#include <cstdint>
#include <string>
#include <variant>

namespace vorlane::ui::shell {

/// The language onboarding wizard's state, eight bytes in this order.
struct OnboardingState {
  std::uint8_t theme_at_open = 0;     ///< dark flag when the wizard opened
  std::uint8_t dismiss_result = 0;    ///< what Escape gives
  std::uint8_t follow_with_tour = 0;  ///< start the tour after a blank or demo start
  std::uint8_t keymap_at_open = 0;
  std::uint8_t language = 0;  ///< the choice so far
  std::uint8_t language_at_open = 0;
  std::uint8_t system_language = 255;  ///< detected from the environment; 255: none
  std::uint8_t step = 0;               ///< 0..2
  bool operator==(const OnboardingState&) const = default;
};

struct LanguageOnboardingModal {
  OnboardingState state;
  bool operator==(const LanguageOnboardingModal&) const = default;
};

/// The marker editor, preset with a copy of the marker.
struct EditMarkerModal {
  std::string name;
  std::uint64_t marker_id = 0;
  std::uint64_t frame = 0;
  bool operator==(const EditMarkerModal&) const = default;
};

/// No window, or one window with its parameters.
using ModalState = std::variant<std::monostate, LanguageOnboardingModal, EditMarkerModal>;

}  // namespace vorlane::ui::shell
