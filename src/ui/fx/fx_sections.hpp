#pragma once
// The effects panel's ten expanded flags: one per card of the track rack and
// of the master chain, kept by the App across frames (never saved) and
// shared by every track, so switching tracks keeps the same cards open.

#include <array>
#include <cstddef>

namespace vorlane::ui::fx {

/// Index of each card's flag, in this order.
enum class FxSection : std::size_t {
  Eq = 0,
  Compressor = 1,
  GateDeEsser = 2,
  NoiseReduction = 3,
  Delay = 4,
  Reverb = 5,
  Spectrogram = 6,
  Limiter = 7,
  MasterEq = 8,
  MasterComp = 9,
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
