#pragma once
// The number formats of the effects panel and the one-line summaries a
// collapsed card shows in its header. Pure functions: the track rack, the
// editors and the master chain format with the same rules.

#include <string>

#include "dsp/fx_config.hpp"
#include "dsp/spectrogram.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::fx {

/// `value` with `decimals` digits after a point, rounded half away from
/// zero; a value that rounds to zero has no minus sign.
std::string format_fixed(float value, int decimals);

/// As `format_fixed`, with a plus sign for zero and positive values.
std::string format_signed(float value, int decimals);

/// The frequency rule: below 1000 Hz the value with no decimals and no unit
/// ("900"), from 1000 Hz up the value in kHz with one decimal and "k"
/// ("6.5k").
std::string format_frequency(float hz);

/// Summary of a switched-off card, and of switched-off noise reduction once
/// the project holds a learned profile.
extern const toolkit::LocalText kOffText;
extern const toolkit::LocalText kProfiledText;

// ---- summaries of the cards (the templates are the same in every language;
// only "Off" and "Profiled" follow it) --------------------------------------

/// "L+3 M+0 H-2" (signed gains, no decimals); also the master EQ's.
std::string eq_summary(const dsp::ParametricEqConfig& eq, toolkit::Language language);
/// "-18dB · 4.0:1"; also the master glue compressor's.
std::string compressor_summary(const dsp::CompressorConfig& compressor, toolkit::Language language);
/// "Gate + De-Esser", "Gate -42dB" or "De-Ess 6.5k" by which of the two is on.
std::string gate_deesser_summary(const dsp::NoiseGateConfig& gate,
                                 const dsp::DeEsserConfig& deesser, toolkit::Language language);
/// "-12dB" while on; "Profiled" or "Off" while off.
std::string noise_reduction_summary(const dsp::NoiseReductionConfig& noise_reduction,
                                    bool has_profile, toolkit::Language language);
/// "320ms · 22%".
std::string delay_summary(const dsp::DelayConfig& delay, toolkit::Language language);
/// "Mix 22%".
std::string reverb_summary(const dsp::ReverbConfig& reverb, toolkit::Language language);
/// "FFT 1024", whatever the language: the card has no switch.
std::string spectrogram_summary(const dsp::SpectrogramSettings& settings);
/// "-1.0dBTP · +3.0dB" (ceiling, signed drive).
std::string limiter_summary(const dsp::TruePeakLimiterConfig& limiter, toolkit::Language language);

}  // namespace vorlane::ui::fx
