#include "ui/fx/track_editors.hpp"

namespace vorlane::ui::fx {

void show_eq_knobs(const toolkit::ThemePalette&, bool&, const toolkit::EqualColumns&, float&,
                   float&, float&, float&, float&, toolkit::Color32, toolkit::Color32) {}

void show_compressor_knobs(const toolkit::ThemePalette&, bool&, const toolkit::EqualColumns&,
                           float&, float&, float&, toolkit::Color32) {}

void show_compressor_timing_knobs(const toolkit::ThemePalette&, bool&, const toolkit::EqualColumns&,
                                  float&, float&, float&, toolkit::Color32) {}

void show_gate_header(const toolkit::ThemePalette&, bool&, dsp::NoiseGateConfig&, bool,
                      std::string_view) {}

void show_gate_knobs(const toolkit::ThemePalette&, bool&, const toolkit::EqualColumns&, float&,
                     float&, float&, toolkit::Color32, toolkit::Color32) {}

void show_deesser_header(const toolkit::ThemePalette&, bool&, dsp::DeEsserConfig&, bool,
                         std::string_view) {}

void show_deesser_knobs(const toolkit::ThemePalette&, bool&, const toolkit::EqualColumns&, float&,
                        float&, float&, toolkit::Color32) {}

void show_noise_profile_actions(const toolkit::ThemePalette&, bool&, toolkit::Language,
                                FxPanelAction&, bool) {}

void show_noise_reduction_knobs(const toolkit::ThemePalette&, bool&, const toolkit::EqualColumns&,
                                float&, float&, std::uint64_t&, float&, toolkit::Color32,
                                toolkit::Color32) {}

void show_delay_knobs(const toolkit::ThemePalette&, bool&, const toolkit::EqualColumns&, float&,
                      float&, float&, float&, toolkit::Color32, toolkit::Color32) {}

void show_reverb_knobs(const toolkit::ThemePalette&, bool&, const toolkit::EqualColumns&, float&,
                       float&, float&, float&, float&, toolkit::Color32, toolkit::Color32) {}

}  // namespace vorlane::ui::fx
