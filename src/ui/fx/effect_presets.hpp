#pragma once
// One-click settings of the track rack: the preset rows inside the EQ,
// compressor and reverb cards ("Voice", "Warm", "Air"; "Podcast",
// "Limiter"; "Room", "Plate", "Hall"), and the rack's first row with the
// track's colour and name and the "Vocal Chain" and "Bypass" buttons. A
// preset writes fixed values, switches its effects on (Bypass: off) and sets
// `changed`; each lays itself out as one horizontal row.
//
// Not drawn yet: these are the signatures the rack calls; the bodies come
// with the presets.

#include <string_view>

#include "dsp/fx_config.hpp"
#include "model/timeline.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

void show_eq_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                     dsp::ParametricEqConfig& eq, bool& changed);
void show_compressor_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                             dsp::CompressorConfig& compressor, bool& changed);
void show_reverb_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                         dsp::ReverbConfig& reverb, bool& changed);

/// The rack's header row: the track's colour bar and name, "Vocal Chain"
/// (opens the EQ, Compressor and Gate & De-Esser cards) and "Bypass".
void show_track_rack_header(const toolkit::ThemePalette& palette, toolkit::Language language,
                            std::string_view track_name, model::Rgb track_colour,
                            dsp::TrackFxConfig& fx, bool& changed, bool& eq_expanded,
                            bool& compressor_expanded, bool& gate_deesser_expanded);

/// The master chain's first row: the accent bar, "Master Bus", and
/// "Stream", "Podcast" and "Bypass" at the right edge. "Stream" and
/// "Podcast" open the limiter card (`limiter_expanded`).
void show_master_bus_presets(const toolkit::ThemePalette& palette, toolkit::Language language,
                             dsp::MasterBusConfig& master, bool& changed, bool& limiter_expanded);

}  // namespace vorlane::ui::fx
