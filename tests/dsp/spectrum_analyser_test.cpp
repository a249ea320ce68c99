/*
 * Tests the 64-band spectrum analyser. It checks the band-to-bin tables at three sample rates and
 * that a new analyser starts at a -96 dB floor. It checks that a rate change rebuilds the bands
 * only when the rate moves by more than 1 Hz, and that a full-scale sine reads about 0 dB in its
 * band. The bins are rate/2048 apart, as the test tones assume. Each `feed_spectrum_analyser` call
 * takes a 512-frame left/right block and moves every band level toward its newly measured value:
 * 65% of the way when rising, 18% when falling. `decay_spectrum_analyser` lowers levels on its own
 * down to the floor.
 */
#include "dsp/spectrum_analyser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vorlane::dsp {
namespace {

TEST(SpectrumAnalyser, BandTableAt48kAnd8k) {
  const auto b48 = spectrum_band_layout(48000);
  EXPECT_EQ(b48[0].first, 1u);  // 20 to 22.2 Hz reads bin 1 only
  EXPECT_EQ(b48[0].second, 1u);
  EXPECT_EQ(b48[63].second, 854u);  // ends at 20 kHz
  const auto b8 = spectrum_band_layout(8000);
  EXPECT_EQ(b8[0].first, 5u);       // 20 Hz / 3.90625 Hz
  EXPECT_EQ(b8[63].second, 1004u);  // ends at 3920 Hz
  const auto b44 = spectrum_band_layout(44100);
  EXPECT_EQ(b44[63].second, 929u);  // 20 kHz at 21.533 Hz per bin
  for (const auto* table : {&b48, &b8, &b44}) {
    // Every band must read at least bin 1, have first ≤ last, stay within bin 1024, and never
    // start below the band before it.
    for (std::size_t i = 0; i < kSpectrumBands; ++i) {
      const auto [first, last] = (*table)[i];
      EXPECT_GE(first, 1u);
      EXPECT_LE(first, last);
      EXPECT_LE(last, 1024u);
      if (i > 0) {
        EXPECT_GE(first, (*table)[i - 1].first);
      }
    }
  }
}

TEST(SpectrumAnalyser, NewAnalyserAndRateChanges) {
  SpectrumAnalyser a = spectrum_analyser_new();
  EXPECT_EQ(a.rate, 48000.0f);
  for (float db : a.band_db) {
    EXPECT_EQ(db, -96.0f);
  }
  EXPECT_EQ(a.bands, spectrum_band_layout(48000));
  a.band_db[10] = -20.0f;
  // 0.5 Hz is within the 1 Hz tolerance, so both the stored rate and the bands stay as they were.
  spectrum_analyser_set_rate(a, 48000.5f);  // within 1 Hz: layout kept
  EXPECT_EQ(a.rate, 48000.0f);
  spectrum_analyser_set_rate(a, 48002.0f);
  EXPECT_EQ(a.rate, 48002.0f);
  spectrum_analyser_set_rate(a, 8000.0f);
  EXPECT_EQ(a.bands, spectrum_band_layout(8000));
  EXPECT_EQ(a.band_db[10], -20.0f);  // levels stay
}

TEST(SpectrumAnalyser, FullScaleSineReadsAboutZeroDbInItsBand) {
  SpectrumAnalyser a = spectrum_analyser_new();
  const float rate = 48000.0f;
  const std::size_t bin = 200;  // 4687.5 Hz, centred on a bin
  // 200 × 48000 / 2048 = 4687.5 Hz, exactly on a bin, so the energy stays in that one bin.
  const float freq = float(bin) * rate / 2048.0f;
  std::vector<float> l(512), r(512);
  // Forty blocks are enough for the smoothed level to settle on the steady value.
  for (int block = 0; block < 40; ++block) {
    for (std::size_t i = 0; i < 512; ++i) {
      const double t = double(block * 512 + int(i)) / rate;
      l[i] = r[i] = float(std::sin(2.0 * std::numbers::pi * freq * t));
    }
    feed_spectrum_analyser(a, l, r);
  }
  std::size_t band = 0;
  // Neighbouring bands may share bins; this keeps the last band that contains the bin.
  for (std::size_t b = 0; b < kSpectrumBands; ++b) {
    if (a.bands[b].first <= bin && bin <= a.bands[b].second) {
      band = b;
    }
  }
  EXPECT_NEAR(a.band_db[band], 0.0f, 0.05f);
  EXPECT_LT(a.band_db[5], -60.0f);  // far-away low band
}

TEST(SpectrumAnalyser, SmoothingRisesFastFallsSlowAndSilenceFloors) {
  // A sine on bin 256 (an eighth of the rate) repeats every 8 frames, so
  // every block analyses the same steady spectrum.
  SpectrumAnalyser a = spectrum_analyser_new();
  std::vector<float> l(512), r(512);
  for (std::size_t i = 0; i < 512; ++i) {
    l[i] = r[i] = 0.5f * float(std::sin(2.0 * std::numbers::pi * double(i) / 8.0));
  }
  for (int k = 0; k < 12; ++k) {
    feed_spectrum_analyser(a, l, r);
  }
  std::size_t band = 0;
  for (std::size_t b = 0; b < kSpectrumBands; ++b) {
    if (a.bands[b].first <= 256 && 256 <= a.bands[b].second) {
      band = b;
    }
  }
  const float level = a.band_db[band];
  // Half scale reads 20·log10(0.5) ≈ -6.02 dB.
  EXPECT_NEAR(level, 20 * std::log10(0.5f), 0.05f);
  SpectrumAnalyser rising = a;
  rising.band_db[band] = -60.0f;
  feed_spectrum_analyser(rising, l, r);
  // From -60 dB, one block moves 65% of the gap: with a level of -6.02 this gives -60 + 53.98 ×
  // 0.65 ≈ -24.9 dB.
  EXPECT_NEAR(rising.band_db[band], -60.0f + (level + 60.0f) * 0.65f, 0.01f);

  std::vector<float> z(512, 0.0f);
  // Four zero blocks of 512 fill the 2048-sample analysis with silence, so from here on the
  // measured target is the -96 dB floor.
  for (int k = 0; k < 4; ++k) {
    feed_spectrum_analyser(a, z, z);
  }
  const float falling = a.band_db[band];
  feed_spectrum_analyser(a, z, z);
  // Falling moves 18% of the gap to -96 per block.
  EXPECT_FLOAT_EQ(a.band_db[band], falling + (-96.0f - falling) * 0.18f);
  for (int k = 0; k < 200; ++k) {
    feed_spectrum_analyser(a, z, z);
  }
  for (float db : a.band_db) {
    // After 200 silent blocks every band is within 0.1 dB of the floor and never below it.
    EXPECT_GE(db, -96.0f);
    EXPECT_LT(db, -95.9f);
  }

  SpectrumAnalyser d = spectrum_analyser_new();
  d.band_db[0] = 0.0f;
  d.band_db[1] = -95.0f;
  decay_spectrum_analyser(d);
  // Each decay step takes 2.2 dB off; -95 would go to -97.2, so it is held at the -96 floor.
  EXPECT_FLOAT_EQ(d.band_db[0], -2.2f);
  EXPECT_EQ(d.band_db[1], -96.0f);
  EXPECT_EQ(d.band_db[2], -96.0f);
}

}  // namespace
}  // namespace vorlane::dsp
