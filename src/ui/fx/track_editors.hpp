#pragma once
// The editors inside the track rack's cards: the knob rows of each effect,
// the gate and de-esser sub-headers, and the noise-reduction action row.
// Each writes the shown track's settings in place and sets `changed` when it
// wrote a value; the action row writes its request into `pending`. A knob
// row is given its row's equal columns by the rack, and two colours: the
// primary and the secondary knob colour (`knob_colours`).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "dsp/fx_config.hpp"
#include "ui/fx/fx_panel_action.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/row_layout.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

// ---- the knob table ------------------------------------------------------------

/// How a knob writes its value under the dial.
enum class KnobText : std::uint8_t {
  HighPass,   ///< "OFF" at or below 21 Hz, else the frequency rule
  LowPass,    ///< "OFF" at or above 19900 Hz, else the frequency rule
  Frequency,  ///< the frequency rule ("800", "6.5k")
  SignedDb1,  ///< "+0.0dB"
  Db1,        ///< "-18.0dB"
  Dbtp1,      ///< "-1.0dBTP"
  Db0,        ///< "-42dB"
  CutDb0,     ///< "-9dB" for an amount taken off (the value is positive)
  Ratio1,     ///< "4.0:1"
  Ms1,        ///< "10.0ms"
  Ms0,        ///< "120ms"
  Percent,    ///< "35%" of a 0..1 amount
  Factor2,    ///< "2.00x"
  Bins,       ///< "2 bin" of the stored whole count
};

/// Which of the rack's two colours a knob takes.
enum class KnobRole : std::uint8_t { Primary, Secondary };

struct KnobRowSpec {
  std::string_view caption;  ///< the same in every language
  std::string_view field;    ///< the record field it edits
  float min;
  float max;
  float default_value;  ///< what a double-click restores
  bool logarithmic;
  bool bipolar;
  KnobText text;
  float size;  ///< points
  KnobRole role;
};

/// The knobs of the track rack, in rack order (EQ, compressor, gate,
/// de-esser, noise reduction, delay, reverb).
enum class TrackKnob : std::size_t {
  EqHighPass,
  EqLow,
  EqMid,
  EqHigh,
  EqLowPass,
  CompThreshold,
  CompRatio,
  CompMakeup,
  CompAttack,
  CompRelease,
  CompKnee,
  GateThreshold,
  GateRange,
  GateHold,
  DeEssFreq,
  DeEssThreshold,
  DeEssMaxReduction,
  NrReduce,
  NrSensitivity,
  NrSmooth,
  DelayTime,
  DelayFeedback,
  DelayTone,
  DelayMix,
  ReverbSize,
  ReverbDamping,
  ReverbPreDelay,
  ReverbWidth,
  ReverbMix,
};
inline constexpr std::size_t kTrackKnobCount = 29;
extern const std::array<KnobRowSpec, kTrackKnobCount> kTrackKnobs;

const KnobRowSpec& track_knob(TrackKnob knob) noexcept;

/// The text under a knob for `value` (for `KnobText::Bins`, the whole count).
std::string knob_value_text(KnobText text, float value);

/// The colour a knob of `role` takes from the rack's two colours.
constexpr toolkit::Color32 knob_role_colour(KnobRole role, toolkit::Color32 primary,
                                            toolkit::Color32 secondary) noexcept {
  return role == KnobRole::Primary ? primary : secondary;
}

/// One knob of a row: its table entry and the field it edits.
struct KnobSlot {
  const KnobRowSpec& spec;
  float& value;
  /// The text's value when it is not `value` (SMOOTH shows the stored count).
  float shown = 0.0f;
  bool own_text = false;
};

/// One knob per column, each centred in its column and sensing only inside
/// it; the cursor ends below the row. Gives the index of the knob that
/// reported a change, or -1.
int show_knob_row(const toolkit::ThemePalette& palette, bool& changed,
                  const toolkit::EqualColumns& columns, std::initializer_list<KnobSlot> slots,
                  toolkit::Color32 primary, toolkit::Color32 secondary);

/// The titles of the two sub-headers of the Gate & De-Esser card.
inline constexpr std::string_view kGateTitle = "Noise Gate";
inline constexpr std::string_view kDeEsserTitle = "De-Esser (LR4)";

/// Texts of the noise-reduction action row.
extern const toolkit::LocalText kCaptureProfileLabel;
extern const toolkit::LocalText kApplyNoiseReductionLabel;

/// The gate's and the de-esser's "Default" values; each keeps `enabled`.
void write_default_gate(dsp::NoiseGateConfig& gate) noexcept;
void write_default_deesser(dsp::DeEsserConfig& deesser) noexcept;

// ---- the editors ------------------------------------------------------------------

/// "HPF", "LOW", "MID", "HIGH", "LPF" in five columns.
void show_eq_knobs(const toolkit::ThemePalette& palette, bool& changed,
                   const toolkit::EqualColumns& columns, float& high_pass_hz, float& low_gain_db,
                   float& mid_gain_db, float& high_gain_db, float& low_pass_hz,
                   toolkit::Color32 primary, toolkit::Color32 secondary);

/// "THRESH", "RATIO", "MAKEUP" in three columns.
void show_compressor_knobs(const toolkit::ThemePalette& palette, bool& changed,
                           const toolkit::EqualColumns& columns, float& threshold_db, float& ratio,
                           float& makeup_gain_db, toolkit::Color32 primary);

/// "ATTACK", "RELEASE", "KNEE" in three columns.
void show_compressor_timing_knobs(const toolkit::ThemePalette& palette, bool& changed,
                                  const toolkit::EqualColumns& columns, float& attack_ms,
                                  float& release_ms, float& knee_db, toolkit::Color32 secondary);

/// The gate's switch, "Noise Gate" title and reset chip; `gate_on` is the
/// gate's on state copied before the row.
void show_gate_header(const toolkit::ThemePalette& palette, bool& changed,
                      dsp::NoiseGateConfig& gate, bool gate_on, std::string_view default_text);

/// "THRESH", "RANGE", "HOLD" in three columns.
void show_gate_knobs(const toolkit::ThemePalette& palette, bool& changed,
                     const toolkit::EqualColumns& columns, float& threshold_db, float& range_db,
                     float& hold_ms, toolkit::Color32 primary, toolkit::Color32 secondary);

/// The de-esser's switch, "De-Esser (LR4)" title and reset chip.
void show_deesser_header(const toolkit::ThemePalette& palette, bool& changed,
                         dsp::DeEsserConfig& deesser, bool deesser_on,
                         std::string_view default_text);

/// "FREQ", "THRESH", "MAX GR" in three columns.
void show_deesser_knobs(const toolkit::ThemePalette& palette, bool& changed,
                        const toolkit::EqualColumns& columns, float& freq_hz, float& threshold_db,
                        float& max_reduction_db, toolkit::Color32 primary);

/// The capture button (request 0) and the Apply chip (request 1, greyed out
/// without a profile).
void show_noise_profile_actions(const toolkit::ThemePalette& palette, bool& changed,
                                toolkit::Language language, FxPanelAction& pending,
                                bool has_profile);

/// "REDUCE", "SENS", "SMOOTH" in three columns; SMOOTH edits
/// `smoothing_copy`, a float copy of `freq_smoothing_bins` the rack makes
/// each frame, and stores it rounded when it changed.
void show_noise_reduction_knobs(const toolkit::ThemePalette& palette, bool& changed,
                                const toolkit::EqualColumns& columns, float& reduction_db,
                                float& sensitivity, std::uint64_t& freq_smoothing_bins,
                                float& smoothing_copy, toolkit::Color32 primary,
                                toolkit::Color32 secondary);

/// "TIME", "FDBK", "TONE", "MIX" in four columns.
void show_delay_knobs(const toolkit::ThemePalette& palette, bool& changed,
                      const toolkit::EqualColumns& columns, float& delay_ms, float& feedback,
                      float& tone_hz, float& mix, toolkit::Color32 primary,
                      toolkit::Color32 secondary);

/// "SIZE", "DAMP", "PRE-D", "WIDTH", "MIX" in five columns.
void show_reverb_knobs(const toolkit::ThemePalette& palette, bool& changed,
                       const toolkit::EqualColumns& columns, float& room_size, float& damping,
                       float& pre_delay_ms, float& width, float& mix, toolkit::Color32 primary,
                       toolkit::Color32 secondary);

}  // namespace vorlane::ui::fx
