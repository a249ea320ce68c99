#pragma once
// The effects panel's ten expanded flags: one per card of the track rack and
// of the master chain, kept by the App across frames (never saved) and
// shared by every track, so switching tracks keeps the same cards open.

#include <array>
#include <cstddef>

namespace vorlane::ui::fx {

/// Index of each card's flag, in this order (the flags' own names after it).
enum class FxSection : std::size_t {
  Eq = 0,              ///< eq_expanded
  Compressor = 1,      ///< compressor_expanded
  GateDeEsser = 2,     ///< gate_deesser_expanded
  NoiseReduction = 3,  ///< noise_reduction_expanded
  Delay = 4,           ///< delay_expanded
  Reverb = 5,          ///< reverb_expanded
  Spectrogram = 6,     ///< spectrogram_expanded
  Limiter = 7,         ///< limiter_expanded
  MasterEq = 8,        ///< master_eq_expanded
  MasterComp = 9,      ///< master_comp_expanded
};
inline constexpr std::size_t kFxSectionCount = 10;

using FxPanelSections = std::array<bool, kFxSectionCount>;

/// At every start only the track EQ card and the limiter card are open.
inline constexpr FxPanelSections kFxPanelSectionsAtStart{true,  false, false, false, false,
                                                         false, false, true,  false, false};
static_assert(kFxPanelSectionsAtStart[static_cast<std::size_t>(FxSection::Eq)] &&
              kFxPanelSectionsAtStart[static_cast<std::size_t>(FxSection::Limiter)]);
static_assert(std::size_t{kFxPanelSectionsAtStart.size()} ==
              static_cast<std::size_t>(FxSection::MasterComp) + 1);

/// The flag of one card.
constexpr bool& section_flag(FxPanelSections& sections, FxSection s) noexcept {
  return sections[static_cast<std::size_t>(s)];
}
constexpr bool section_flag(const FxPanelSections& sections, FxSection s) noexcept {
  return sections[static_cast<std::size_t>(s)];
}

}  // namespace vorlane::ui::fx
