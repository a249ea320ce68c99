// The number formats and the collapsed cards' summaries: pure functions, so
// tables of cases with the texts the panel shows.

#include <gtest/gtest.h>

#include <string>

#include "ui/fx/fx_summaries.hpp"

namespace vorlane::ui::fx {
namespace {

using toolkit::Language;

// Ordered to match the per-language tables in OffAndProfiledFollowTheLanguage.
constexpr Language kAll[] = {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko};

// format_fixed rounds halves away from zero and drops the minus sign when the result is 0.
// format_signed puts "+" on any result that rounds to 0 or above, so -0.3 gives "+0".
// format_frequency prints whole Hz below 1000 and one decimal of kHz from 1000 up: 19850 gives
// 19.85, which rounds to "19.9k".
TEST(FxFormats, RoundingSignsAndTheFrequencyRule) {
  struct Case {
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {format_fixed(-18.0f, 0), "-18"},    {format_fixed(4.0f, 1), "4.0"},
      {format_fixed(2.5f, 0), "3"},    // half away from zero
      {format_fixed(-2.5f, 0), "-3"},  // likewise below zero
      {format_fixed(-0.4f, 0), "0"},   // rounds to zero: no minus sign
      {format_signed(3.0f, 0), "+3"},      {format_signed(0.0f, 0), "+0"},
      {format_signed(-0.3f, 0), "+0"},     {format_signed(-2.4f, 0), "-2"},
      {format_signed(3.0f, 1), "+3.0"},    {format_frequency(900.0f), "900"},
      {format_frequency(999.4f), "999"},   {format_frequency(1000.0f), "1.0k"},
      {format_frequency(6500.0f), "6.5k"}, {format_frequency(19850.0f), "19.9k"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want);
  }
}

// Summaries of switched-on effects read the same in every language. Gains are whole signed dB
// (-2.4 gives "H-2"), and a mix of 0.22 prints as 22 %.
TEST(FxSummaries, EachCardWhileOn) {
  dsp::ParametricEqConfig eq;
  eq.enabled = true;
  eq.low_gain_db = 3.0f;
  eq.mid_gain_db = 0.0f;
  eq.high_gain_db = -2.4f;
  dsp::CompressorConfig comp;
  comp.enabled = true;
  comp.threshold_db = -18.0f;
  comp.ratio = 4.0f;
  dsp::NoiseReductionConfig nr;
  nr.enabled = true;
  nr.reduction_db = 12.0f;
  dsp::DelayConfig delay;
  delay.enabled = true;
  delay.delay_ms = 320.0f;
  delay.mix = 0.22f;
  dsp::ReverbConfig reverb;
  reverb.enabled = true;
  reverb.mix = 0.22f;
  dsp::TruePeakLimiterConfig limiter;
  limiter.enabled = true;
  limiter.ceiling_dbtp = -1.0f;
  limiter.input_drive_db = 3.0f;
  dsp::SpectrogramSettings spectrogram;

  for (const Language l : kAll) {
    EXPECT_EQ(eq_summary(eq, l), "L+3 M+0 H-2");
    EXPECT_EQ(compressor_summary(comp, l), "-18dB · 4.0:1");
    EXPECT_EQ(noise_reduction_summary(nr, false, l), "-12dB");
    // With the effect on, the profiled flag does not change the noise-reduction summary.
    EXPECT_EQ(noise_reduction_summary(nr, true, l), "-12dB");
    EXPECT_EQ(delay_summary(delay, l), "320ms · 22%");
    EXPECT_EQ(reverb_summary(reverb, l), "Mix 22%");
    EXPECT_EQ(limiter_summary(limiter, l), "-1.0dBTP · +3.0dB");
  }
  // The spectrogram summary takes no language and shows the FFT size, 1024 by default.
  EXPECT_EQ(spectrogram_summary(spectrogram), "FFT 1024");
  spectrogram.fft_size = 4096;
  EXPECT_EQ(spectrogram_summary(spectrogram), "FFT 4096");
}

// Both halves on name both effects; only the gate shows its threshold, only the de-esser shows its
// frequency in format_frequency's style, and neither shows "Off".
TEST(FxSummaries, GateAndDeEsserByWhichHalfIsOn) {
  dsp::NoiseGateConfig gate;
  gate.threshold_db = -42.0f;
  dsp::DeEsserConfig deesser;
  struct Case {
    bool gate_on;
    bool deesser_on;
    float freq_hz;
    std::string want;
  };
  const Case cases[] = {
      {true, true, 6500.0f, "Gate + De-Esser"}, {true, false, 6500.0f, "Gate -42dB"},
      {false, true, 900.0f, "De-Ess 900"},      {false, true, 6500.0f, "De-Ess 6.5k"},
      {false, false, 6500.0f, "Off"},
  };
  for (const Case& c : cases) {
    gate.enabled = c.gate_on;
    deesser.enabled = c.deesser_on;
    deesser.freq_hz = c.freq_hz;
    EXPECT_EQ(gate_deesser_summary(gate, deesser, Language::En), c.want);
  }
}

// Default-constructed configs of every effect read "Off" in each language. Noise reduction that is
// off but profiled reads "Profiled" instead.
TEST(FxSummaries, OffAndProfiledFollowTheLanguage) {
  const dsp::NoiseReductionConfig off_nr;  // switched off
  const std::string off[] = {"Tắt", "Off", "オフ", "关", "끔"};
  const std::string profiled[] = {"Đã lấy mẫu", "Profiled", "取得済", "已采样", "샘플됨"};
  for (std::size_t i = 0; i < std::size(kAll); ++i) {
    const Language l = kAll[i];
    EXPECT_EQ(noise_reduction_summary(off_nr, false, l), off[i]);
    EXPECT_EQ(noise_reduction_summary(off_nr, true, l), profiled[i]);
    EXPECT_EQ(eq_summary({}, l), off[i]);
    EXPECT_EQ(compressor_summary({}, l), off[i]);
    EXPECT_EQ(gate_deesser_summary({}, {}, l), off[i]);
    EXPECT_EQ(delay_summary({}, l), off[i]);
    EXPECT_EQ(reverb_summary({}, l), off[i]);
    EXPECT_EQ(limiter_summary({}, l), off[i]);
  }
}

}  // namespace
}  // namespace vorlane::ui::fx
