/*
 * Supplies the twelve knob specs of the master chain as one table and three thin row editors that
 * pass slices of it to the track rack's show_knob_row. Each editor pairs table entries, by literal
 * index, with the caller's float fields. The table's order (limiter 0..2, EQ 3..7, compressor
 * 8..11) must therefore stay in step with the indices used below. Reordering the table would
 * rebind knobs to the wrong fields without any compile error.
 */
#include "ui/fx/master_editors.hpp"

namespace vorlane::ui::fx {

namespace {
using enum KnobText;
using enum KnobRole;
}  // namespace

// The double-clicks of THRESH, RATIO and ATK restore the glue settings
// (-14 dB, 2:1, 25 ms), not the header's "Default" (-18 dB, 4:1, 10 ms).
const std::array<KnobRowSpec, kMasterKnobCount> kMasterKnobs{{
    {"DRIVE", "input_drive_db", 0.0f, 24.0f, 0.0f, false, false, SignedDb1, 32.0f, Primary},
    {"CEIL", "ceiling_dbtp", -6.0f, -0.1f, -1.0f, false, false, Dbtp1, 32.0f, Primary},
    {"RELEASE", "release_ms", 10.0f, 500.0f, 80.0f, true, false, Ms0, 32.0f, Secondary},
    {"HPF", "high_pass_hz", 20.0f, 250.0f, 20.0f, true, false, HighPass, 26.0f, Secondary},
    {"LOW", "low_gain_db", -12.0f, 12.0f, 0.0f, false, true, SignedDb1, 26.0f, Primary},
    {"MID", "mid_gain_db", -12.0f, 12.0f, 0.0f, false, true, SignedDb1, 26.0f, Primary},
    {"HIGH", "high_gain_db", -12.0f, 12.0f, 0.0f, false, true, SignedDb1, 26.0f, Primary},
    {"LPF", "low_pass_hz", 4000.0f, 20000.0f, 20000.0f, true, false, LowPass, 26.0f, Secondary},
    {"THRESH", "threshold_db", -40.0f, 0.0f, -14.0f, false, false, Db1, 28.0f, Primary},
    {"RATIO", "ratio", 1.0f, 10.0f, 2.0f, true, false, Ratio1, 28.0f, Primary},
    {"ATK", "attack_ms", 1.0f, 100.0f, 25.0f, true, false, Ms0, 28.0f, Secondary},
    {"MAKEUP", "makeup_gain_db", -6.0f, 12.0f, 0.0f, false, true, SignedDb1, 28.0f, Secondary},
}};
// Pins the table to the twelve entries that the three editors index by literal number, so a table
// that shrinks cannot leave them reading past its end.
static_assert(kMasterKnobs.size() == 12);

void show_limiter_knobs(const toolkit::ThemePalette& palette, bool& changed,
                        const toolkit::EqualColumns& columns, float& input_drive_db,
                        float& ceiling_dbtp, float& release_ms, toolkit::Color32 primary,
                        toolkit::Color32 secondary) {
  // Entries 0..2 bind DRIVE, CEIL and RELEASE to the limiter fields in parameter order;
  // show_knob_row writes edits back through these references.
  show_knob_row(palette, changed, columns,
                {{kMasterKnobs[0], input_drive_db},
                 {kMasterKnobs[1], ceiling_dbtp},
                 {kMasterKnobs[2], release_ms}},
                primary, secondary);
}

void show_master_eq_knobs(const toolkit::ThemePalette& palette, bool& changed,
                          const toolkit::EqualColumns& columns, float& high_pass_hz,
                          float& low_gain_db, float& mid_gain_db, float& high_gain_db,
                          float& low_pass_hz, toolkit::Color32 primary,
                          toolkit::Color32 secondary) {
  // Entries 3..7 in column order: the two filter knobs sit at the outer columns and the three band
  // gains between them.
  show_knob_row(palette, changed, columns,
                {{kMasterKnobs[3], high_pass_hz},
                 {kMasterKnobs[4], low_gain_db},
                 {kMasterKnobs[5], mid_gain_db},
                 {kMasterKnobs[6], high_gain_db},
                 {kMasterKnobs[7], low_pass_hz}},
                primary, secondary);
}

void show_master_comp_knobs(const toolkit::ThemePalette& palette, bool& changed,
                            const toolkit::EqualColumns& columns, float& threshold_db, float& ratio,
                            float& attack_ms, float& makeup_gain_db, toolkit::Color32 primary,
                            toolkit::Color32 secondary) {
  // Entries 8..11, one column each; RATIO's range begins at 1, so its lowest setting is 1:1.
  show_knob_row(palette, changed, columns,
                {{kMasterKnobs[8], threshold_db},
                 {kMasterKnobs[9], ratio},
                 {kMasterKnobs[10], attack_ms},
                 {kMasterKnobs[11], makeup_gain_db}},
                primary, secondary);
}

}  // namespace vorlane::ui::fx
