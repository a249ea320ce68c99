#pragma once
// The body of the Spectrogram card: FFT size and colour map chips and the
// floor and ceiling sliders of every spectrogram on the timeline. These are
// the App's view settings, not the project's: a change sets the card's own
// flag (the rack then asks the App to clear the spectrogram tiles) and never
// the rack's changed flag.

#include <array>
#include <cstdint>
#include <string>

#include "dsp/spectrogram.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx {

/// The FFT sizes the chips offer, left to right.
inline constexpr std::array<std::uint64_t, 4> kSpectrogramFftSizes{512, 1024, 2048, 4096};

/// Ranges and double-click values of the two sliders, in dB.
inline constexpr float kFloorMinDb = -120.0f;
inline constexpr float kFloorMaxDb = -30.0f;
inline constexpr float kFloorDefaultDb = -90.0f;
inline constexpr float kCeilingMinDb = -30.0f;
inline constexpr float kCeilingMaxDb = 0.0f;
inline constexpr float kCeilingDefaultDb = -5.0f;

/// A slider's value text: "-90 dB".
std::string spectrogram_db_text(float db);

/// Both sliders' track width: the available width less 96, at least 80.
float spectrogram_slider_width(float available) noexcept;

/// Caption "FFT" and a chip per size; a click stores the size and sets
/// `changed`, also on the chip already selected.
void show_spectrogram_fft_sizes(const toolkit::ThemePalette& palette, std::uint64_t& fft_size,
                                bool& changed);
/// Caption "LUT" and a chip per colour map, with the same rule.
void show_spectrogram_colormaps(const toolkit::ThemePalette& palette, dsp::ColorMap& color_map,
                                bool& changed);
/// Caption "Floor" and a slider over -120..-30 dB (double-click -90).
void show_spectrogram_floor(const toolkit::ThemePalette& palette, float& floor_db,
                            float slider_width, bool& changed);
/// Caption "Ceil " and a slider over -30..0 dB (double-click -5).
void show_spectrogram_ceiling(const toolkit::ThemePalette& palette, float& ceiling_db,
                              float slider_width, bool& changed);

}  // namespace vorlane::ui::fx
