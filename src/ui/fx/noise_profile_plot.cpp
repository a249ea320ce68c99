/*
 * Draws the learned noise floor of a NoiseProfile as a filled line graph inside a rectangle.
 * noise_plot_bin maps each of the kNoisePlotPoints x positions to a bin on a logarithmic scale.
 * noise_plot_points turns those bins into screen points. paint_noise_profile_plot draws the frame,
 * then the fill and the line. show_noise_profile_plot claims an ImGui item for the plot and paints
 * into it.
 */
#include "ui/fx/noise_profile_plot.hpp"

#include <algorithm>
#include <cmath>

#include "ui/toolkit/painter.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::fx {

namespace {
// The index of the last point (63), so i / kLastPoint runs from 0 to 1 across the plot.
constexpr float kLastPoint = static_cast<float>(kNoisePlotPoints - 1);
}  // namespace

std::size_t noise_plot_bin(std::size_t i, std::size_t bins) noexcept {
  if (bins == 0) {
    return 0;
  }
  const float n = static_cast<float>(bins);
  // Exponential spacing: for 512 bins, i = 0 gives 512^0 − 1 = 0, i = 32 gives about 23.8 − 1 =
  // 22.8 → bin 22, and i = 63 gives 511; the clamp keeps rounding inside 0..n−1.
  const float k =
      std::clamp(std::pow(n, static_cast<float>(i) / kLastPoint) - 1.0f, 0.0f, n - 1.0f);
  return static_cast<std::size_t>(k);
}

std::optional<std::array<ImVec2, kNoisePlotPoints>> noise_plot_points(
    const dsp::NoiseProfile& profile, const ImRect& plot) {
  const std::size_t n = profile.bin_floor.size();
  // Also covers an empty profile, so noise_plot_bin's n is at least 4 below.
  if (n <= 3) {
    return std::nullopt;
  }
  const float left = plot.Min.x + 6.0f;
  const float width = plot.Max.x - 6.0f - left;
  const float top = plot.Min.y + 5.0f;
  const float baseline = plot.Max.y - 5.0f;
  const float scale = static_cast<float>(profile.fft_size) * 0.25f;
  std::array<ImVec2, kNoisePlotPoints> points{};
  for (std::size_t i = 0; i < kNoisePlotPoints; ++i) {
    float m = std::fabs(profile.bin_floor[noise_plot_bin(i, n)]) / scale;
    // Also turns an infinite or NaN bin value into silence.
    if (!std::isfinite(m)) {
      m = 0.0f;  // an FFT size of 0 divides by zero
    }
    // m = 1 gives 100, clamped to the top; m = 0.001 gives 40, t = 0.5, mid-height; m ≤ 1e-6 gives
    // −20, clamped to the baseline.
    const float level = m <= 0.000001f ? -20.0f : 20.0f * std::log10(m) + 100.0f;
    const float t = std::clamp(level / 80.0f, 0.0f, 1.0f);
    points[i] =
        ImVec2(left + static_cast<float>(i) / kLastPoint * width, baseline - t * (baseline - top));
  }
  return points;
}

void paint_noise_profile_plot(toolkit::Painter& painter, const toolkit::ThemePalette& palette,
                              const dsp::NoiseProfile& profile, const ImRect& plot) {
  painter.rect_filled(plot.Min, plot.Max, palette.bg, 5.0f);
  painter.rect(plot.Min, plot.Max, palette.border, 5.0f, 1.0f);
  const auto points = noise_plot_points(profile, plot);
  if (!points) {
    return;
  }
  const float baseline = plot.Max.y - 5.0f;
  const toolkit::Color32 fill = toolkit::with_alpha(palette.text_dim, 28);
  // Each quad joins one line segment to the baseline beneath it; because the baseline lies below
  // every point, each quad is convex.
  for (std::size_t i = 0; i + 1 < points->size(); ++i) {
    const ImVec2 a = (*points)[i];
    const ImVec2 b = (*points)[i + 1];
    const ImVec2 quad[4] = {a, b, ImVec2(b.x, baseline), ImVec2(a.x, baseline)};
    painter.convex_polygon_filled(quad, fill);
  }
  painter.polyline(*points, palette.text_dim, 1.3f, false);
}

void show_noise_profile_plot(const toolkit::ThemePalette& palette,
                             const dsp::NoiseProfile& profile) {
  // At least 1 wide, so a collapsed content region still yields a non-empty item.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const std::optional<widgets::WidgetItem> item =
      widgets::take_widget_item(ImVec2(width, kNoisePlotHeight), "noise_profile_plot");
  if (!item) {
    return;
  }
  // Registering the item and testing hover lets the plot take part in ImGui hover handling; it
  // reacts to no clicks.
  ImGui::ItemAdd(item->rect, item->id);
  ImGui::ItemHoverable(item->rect, item->id);
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  paint_noise_profile_plot(painter, palette, profile, item->rect);
  widgets::record_widget("noise_profile_plot", "", item->rect);
}

}  // namespace vorlane::ui::fx
