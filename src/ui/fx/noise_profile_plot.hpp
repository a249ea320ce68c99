#pragma once
// The learned noise floor drawn in the Noise Reduction card: 64 points over
// the profile's bins on a logarithmic frequency axis, levels from -20 dB
// (the baseline) to 60 dB (the top) after a +100 dB offset.

#include <array>
#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/fx_config.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::toolkit {
class Painter;
}

namespace vorlane::ui::fx {

inline constexpr std::size_t kNoisePlotPoints = 64;
inline constexpr float kNoisePlotHeight = 40.0f;

/// The bin point i (0..63) reads: integer part of clamp(n^(i/63) − 1, 0, n − 1).
std::size_t noise_plot_bin(std::size_t i, std::size_t bins) noexcept;

/// The 64 points inside the plot's rectangle (inner area 6 points in from
/// the sides and 5 from the top and bottom); none for 3 bins or fewer. A bin
/// reads |bin| / (fft_size × 0.25); a level that is not finite (an FFT size
/// of 0) sits on the baseline like silence.
std::optional<std::array<ImVec2, kNoisePlotPoints>> noise_plot_points(
    const dsp::NoiseProfile& profile, const ImRect& plot);

/// Paints the plot into `plot`: the frame, and with more than 3 bins the
/// filled area under the line and the line.
void paint_noise_profile_plot(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                              const dsp::NoiseProfile& profile, const ImRect& plot);

/// The plot at the cursor, the full available width by 40 points; senses
/// hovering only.
void show_noise_profile_plot(const toolkit::ThemePalette& palette,
                             const dsp::NoiseProfile& profile);

}  // namespace vorlane::ui::fx
