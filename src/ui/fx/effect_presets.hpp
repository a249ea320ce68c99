#pragma once
// One-click settings of the effects panel: the preset rows inside the EQ,
// compressor and reverb cards ("Voice", "Warm", "Air"; "Podcast",
// "Limiter"; "Room", "Plate", "Hall"), the rack's first row with the
// track's colour and name and the "Vocal Chain" and "Bypass" buttons, and the
// master chain's caption row with "Stream", "Podcast" and "Bypass". A preset
// writes whole records of fixed values, switches its effects on (Bypass:
// off) and sets `changed`; nothing remembers which preset was chosen.

#include <array>
#include <string_view>

#include "dsp/fx_config.hpp"
#include "model/timeline.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

// ---- the tables (each record as the preset writes it, `enabled` included) ----

struct EqPreset {
  std::string_view name;
  dsp::ParametricEqConfig eq;
};
struct CompressorPreset {
  std::string_view name;
  dsp::CompressorConfig compressor;
};
struct ReverbPreset {
  std::string_view name;
  dsp::ReverbConfig reverb;
};
extern const std::array<EqPreset, 3> kEqPresets;
extern const std::array<CompressorPreset, 2> kCompressorPresets;
extern const std::array<ReverbPreset, 3> kReverbPresets;

/// The four records "Vocal Chain" writes, each switched on.
struct VocalChain {
  dsp::NoiseGateConfig gate;
  dsp::ParametricEqConfig eq;
  dsp::DeEsserConfig deesser;
  dsp::CompressorConfig compressor;
};
extern const VocalChain kVocalChain;

/// The three master effects "Podcast" and "Stream" write, each switched on.
struct MasterPreset {
  std::string_view name;
  dsp::ParametricEqConfig eq;
  dsp::CompressorConfig compressor;
  dsp::TruePeakLimiterConfig limiter;
};
extern const std::array<MasterPreset, 2> kMasterPresets;

/// Texts that follow the language.
extern const toolkit::LocalText kTrackBypassLabel;
extern const toolkit::LocalText kMasterBypassLabel;
extern const toolkit::LocalText kVocalChainLabel;

// ---- applying them (pure) ------------------------------------------------------

/// Every effect back to its defaults and off; the plug-in slots stay, in
/// order and with their saved state, but switched off.
void apply_track_bypass(dsp::TrackFxConfig& fx);
/// Gate, EQ, de-esser and compressor of the vocal chain, switched on; the
/// rest as it was.
void apply_vocal_chain(dsp::TrackFxConfig& fx);
/// The master chain back to its defaults and off, its slots switched off;
/// `mono_monitor` stays.
void apply_master_bypass(dsp::MasterBusConfig& master);
void apply_master_preset(dsp::MasterBusConfig& master, const MasterPreset& preset);

// ---- the rows --------------------------------------------------------------------

void show_eq_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                     dsp::ParametricEqConfig& eq, bool& changed);
void show_compressor_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                             dsp::CompressorConfig& compressor, bool& changed);
void show_reverb_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                         dsp::ReverbConfig& reverb, bool& changed);

/// The width of the rack header's name area for the row's available width.
float rack_name_width(float available) noexcept;

/// The track's name, 13 points, cut with "…" to `width`, the full name as a
/// tooltip while hovered.
void show_rack_track_name(const toolkit::ThemePalette& palette, std::string_view name, float width);

/// The rack's header row: the track's colour bar and name, "Vocal Chain"
/// (opens the EQ, Compressor and Gate & De-Esser cards) and "Bypass".
void show_track_rack_header(const toolkit::ThemePalette& palette, toolkit::Language language,
                            std::string_view track_name, model::Rgb track_colour,
                            dsp::TrackFxConfig& fx, bool& changed, bool& eq_expanded,
                            bool& compressor_expanded, bool& gate_deesser_expanded);

/// The Master Bus tab's caption row: an accent bar, "Master Bus", and
/// "Stream", "Podcast" (both open the limiter card) and "Bypass".
void show_master_bus_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                             dsp::MasterBusConfig& master, bool& changed, bool& limiter_expanded);

}  // namespace vorlane::ui::fx
