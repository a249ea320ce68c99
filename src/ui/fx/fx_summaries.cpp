/*
 * Formats the effects panel's numbers and the one-line summaries of collapsed cards. format_fixed
 * and format_signed clamp the decimals to 0..6 and print the value from rounded. That helper works
 * in double, rounds half away from zero and turns a negative zero positive. format_frequency and
 * every summary build on these two, and only the off and profiled words are looked up by language.
 */
#include "ui/fx/fx_summaries.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vorlane::ui::fx {

const toolkit::LocalText kOffText{"Tắt", "Off", "オフ", "关", "끔"};
const toolkit::LocalText kProfiledText{"Đã lấy mẫu", "Profiled", "取得済", "已采样", "샘플됨"};

namespace {

/// Rounded to `decimals` half away from zero, with -0 made +0.
double rounded(float value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Worked: -0.004 at 2 decimals gives round(-0.4) = -0, divided back to -0.0, which compares
  // equal to 0.0 and so prints "0.00", not "-0.00"; 2.5 at 0 decimals gives 3 and -2.5 gives -3.
  const double r = std::round(static_cast<double>(value) * scale) / scale;
  return r == 0.0 ? 0.0 : r;
}

std::string off(toolkit::Language language) {
  return std::string(toolkit::tr(language, kOffText));
}

}  // namespace

std::string format_fixed(float value, int decimals) {
  decimals = std::clamp(decimals, 0, 6);
  return fmt::format("{:.{}f}", rounded(value, decimals), decimals);
}

std::string format_signed(float value, int decimals) {
  decimals = std::clamp(decimals, 0, 6);
  return fmt::format("{:+.{}f}", rounded(value, decimals), decimals);
}

std::string format_frequency(float hz) {
  // The test comes before rounding: 999.6 prints "1000" with no k, 1000 prints "1.0k" and 6540
  // prints "6.5k".
  if (hz < 1000.0f) {
    return format_fixed(hz, 0);
  }
  return format_fixed(hz / 1000.0f, 1) + "k";
}

std::string eq_summary(const dsp::ParametricEqConfig& eq, toolkit::Language language) {
  if (!eq.enabled) {
    return off(language);
  }
  return fmt::format("L{} M{} H{}", format_signed(eq.low_gain_db, 0),
                     format_signed(eq.mid_gain_db, 0), format_signed(eq.high_gain_db, 0));
}

std::string compressor_summary(const dsp::CompressorConfig& compressor,
                               toolkit::Language language) {
  if (!compressor.enabled) {
    return off(language);
  }
  return fmt::format("{}dB · {}:1", format_fixed(compressor.threshold_db, 0),
                     format_fixed(compressor.ratio, 1));
}

std::string gate_deesser_summary(const dsp::NoiseGateConfig& gate,
                                 const dsp::DeEsserConfig& deesser, toolkit::Language language) {
  // Both on give the fixed text with no numbers; with only one on, the gate is checked first.
  if (gate.enabled && deesser.enabled) {
    return "Gate + De-Esser";
  }
  if (gate.enabled) {
    return fmt::format("Gate {}dB", format_fixed(gate.threshold_db, 0));
  }
  if (deesser.enabled) {
    return "De-Ess " + format_frequency(deesser.freq_hz);
  }
  return off(language);
}

std::string noise_reduction_summary(const dsp::NoiseReductionConfig& noise_reduction,
                                    bool has_profile, toolkit::Language language) {
  // While on, the profile flag is not consulted; it decides only between Profiled and Off.
  if (noise_reduction.enabled) {
    return fmt::format("-{}dB", format_fixed(noise_reduction.reduction_db, 0));
  }
  return has_profile ? std::string(toolkit::tr(language, kProfiledText)) : off(language);
}

std::string delay_summary(const dsp::DelayConfig& delay, toolkit::Language language) {
  if (!delay.enabled) {
    return off(language);
  }
  // Mix is scaled by 100, so 0.22 reads "22%"; with a delay of 320 the summary is "320ms · 22%".
  return fmt::format("{}ms · {}%", format_fixed(delay.delay_ms, 0),
                     format_fixed(delay.mix * 100.0f, 0));
}

std::string reverb_summary(const dsp::ReverbConfig& reverb, toolkit::Language language) {
  if (!reverb.enabled) {
    return off(language);
  }
  return fmt::format("Mix {}%", format_fixed(reverb.mix * 100.0f, 0));
}

std::string spectrogram_summary(const dsp::SpectrogramSettings& settings) {
  return fmt::format("FFT {}", settings.fft_size);
}

std::string limiter_summary(const dsp::TruePeakLimiterConfig& limiter, toolkit::Language language) {
  if (!limiter.enabled) {
    return off(language);
  }
  return fmt::format("{}dBTP · {}dB", format_fixed(limiter.ceiling_dbtp, 1),
                     format_signed(limiter.input_drive_db, 1));
}

}  // namespace vorlane::ui::fx
