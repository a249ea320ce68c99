#pragma once
// The knob rows of the master chain: the true-peak limiter (DRIVE, CEIL,
// RELEASE), the master EQ (HPF, LOW, MID, HIGH, LPF) and the glue
// compressor (THRESH, RATIO, ATK, MAKEUP). The twelve knobs are one table of
// data in the track rack's knob format; each row editor draws them with the
// track rack's row (equal columns, each knob sensing only inside its own),
// edits the fields in place and sets `changed` when a knob wrote a value. The
// master EQ's band frequencies and Q, and the compressor's release and knee,
// have no knob here: the graph, the presets and the header's reset write them.

#include <array>
#include <cstddef>

#include "ui/fx/track_editors.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

/// The rows in order: limiter 0..2, master EQ 3..7, glue compressor 8..11.
inline constexpr std::size_t kLimiterKnobs = 3;
inline constexpr std::size_t kMasterEqKnobs = 5;
inline constexpr std::size_t kMasterCompKnobs = 4;
inline constexpr std::size_t kMasterKnobCount = kLimiterKnobs + kMasterEqKnobs + kMasterCompKnobs;
extern const std::array<KnobRowSpec, kMasterKnobCount> kMasterKnobs;

/// DRIVE, CEIL, RELEASE in three columns.
void show_limiter_knobs(const toolkit::ThemePalette& palette, bool& changed,
                        const toolkit::EqualColumns& columns, float& input_drive_db,
                        float& ceiling_dbtp, float& release_ms, toolkit::Color32 primary,
                        toolkit::Color32 secondary);

/// HPF, LOW, MID, HIGH, LPF in five columns.
void show_master_eq_knobs(const toolkit::ThemePalette& palette, bool& changed,
                          const toolkit::EqualColumns& columns, float& high_pass_hz,
                          float& low_gain_db, float& mid_gain_db, float& high_gain_db,
                          float& low_pass_hz, toolkit::Color32 primary, toolkit::Color32 secondary);

/// THRESH, RATIO, ATK, MAKEUP in four columns.
void show_master_comp_knobs(const toolkit::ThemePalette& palette, bool& changed,
                            const toolkit::EqualColumns& columns, float& threshold_db, float& ratio,
                            float& attack_ms, float& makeup_gain_db, toolkit::Color32 primary,
                            toolkit::Color32 secondary);

}  // namespace vorlane::ui::fx
