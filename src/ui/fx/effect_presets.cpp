#include "ui/fx/effect_presets.hpp"

namespace vorlane::ui::fx {

void show_eq_presets(const toolkit::ThemePalette&, toolkit::Language, dsp::ParametricEqConfig&,
                     bool&) {}

void show_compressor_presets(const toolkit::ThemePalette&, toolkit::Language,
                             dsp::CompressorConfig&, bool&) {}

void show_reverb_presets(const toolkit::ThemePalette&, toolkit::Language, dsp::ReverbConfig&,
                         bool&) {}

void show_track_rack_header(const toolkit::ThemePalette&, toolkit::Language, std::string_view,
                            model::Rgb, dsp::TrackFxConfig&, bool&, bool&, bool&, bool&) {}

void show_master_bus_presets(const toolkit::ThemePalette&, toolkit::Language, dsp::MasterBusConfig&,
                             bool&, bool&) {}

}  // namespace vorlane::ui::fx
