// The transport bar's numbers: time and project readouts, title placement,
// meter segments, loudness texts and colours.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model/navigation.hpp"
#include "ui/bars/transport_bar.hpp"
#include "ui/toolkit/time_format.hpp"

namespace vorlane::ui::bars {

namespace {

/// Readings at or below this show as "--.-" (the floor is -70).
constexpr float kLoudnessShownAbove = -69.5f;

}  // namespace

// Divides the frame count by the rate to get seconds, with a rate of 0 treated as 1 so nothing
// divides by zero. For example, 96000 frames at 48000 Hz gives 2.0 s, which is then handed to
// format_min_sec.
std::string transport_time_text(std::uint64_t frames, std::uint32_t rate) {
  const double seconds = static_cast<double>(frames) / static_cast<double>(std::max(rate, 1u));
  return toolkit::format_min_sec(seconds, 3, 2);
}

// Shows the rate in kHz with one decimal, followed by the track count: 44100 Hz and 8 tracks give
// "44.1 kHz · 8 trk".
toolkit::InlineText<32> project_rate_text(std::uint32_t rate, std::size_t tracks) {
  return toolkit::InlineText<32>("{:.1f} kHz · {} trk", static_cast<double>(rate) / 1000.0, tracks);
}

// While the selection counts, this shows the selection's length rather than the project's. For
// example, start 48000 and end 120000 at 48000 Hz give 72000 / 48000, shown as "SEL 1.50s". A rate
// of 0 is read as 1.
std::string project_length_text(const model::Timeline& project) {
  if (model::selection_counts(project.selection)) {
    const double frames = static_cast<double>(project.selection.end - project.selection.start);
    return fmt::format("SEL {:.2f}s",
                       frames / static_cast<double>(std::max(project.sample_rate, 1u)));
  }
  // Without a counting selection, the whole project's duration is shown with one decimal.
  return fmt::format("LEN {:.1f}s", model::project_duration_secs(project));
}

toolkit::InlineText<128> title_text(std::string_view name, bool modified) {
  using Text = toolkit::InlineText<128>;
  return modified ? Text("Vorlane — {} •", name) : Text("Vorlane — {}", name);
}

// Both limits are pulled in by a 14 px margin, and the title needs 8 px more room than its width.
// Otherwise there is no position. The negated test also rejects NaN input. The row centre is then
// clamped so the whole text stays inside: left 100, right 500 and width 200 give l 114 and r 486,
// so the centre must lie in [214, 386], and a row centre of 150 becomes 214.
std::optional<float> title_centre_x(float left_limit, float right_limit, float row_centre_x,
                                    float text_width) noexcept {
  const float l = left_limit + 14.0f;
  const float r = right_limit - 14.0f;
  if (!(r - l >= 8.0f + text_width)) {
    return std::nullopt;
  }
  return std::clamp(row_centre_x, l + text_width * 0.5f, r - text_width * 0.5f);
}

float level_fraction(float amplitude) noexcept {
  const float a = std::fabs(amplitude);
  if (!(a > 1e-6f)) {
    return 0.0f;
  }
  return std::clamp((20.0f * std::log10(a) + 60.0f) / 60.0f, 0.0f, 1.0f);
}

LevelReadings level_readings(const toolkit::EngineView& engine) noexcept {
  // While recording, both channels show the input peak, and RMS is estimated as 0.7 × peak. The
  // last field marks the readings as coming from the input.
  if (engine.recording) {
    const float peak = engine.recording->input_peak;
    return LevelReadings{peak, peak, 0.7f * peak, 0.7f * peak, true};
  }
  const toolkit::MeterView& m = engine.meters;
  return LevelReadings{m.peak_left, m.peak_right, m.rms_left, m.rms_right, false};
}

float meter_bar_height(float meter_height) noexcept {
  // Takes 11 px off the meter height and splits the rest between two bars, with a minimum of 3 px:
  // a 31 px meter gives 10 px bars.
  return std::max((meter_height - 11.0f) * 0.5f, 3.0f);
}

float meter_segment_width(float meter_width) noexcept {
  // Takes 44.5 px off the width and divides the rest evenly among kMeterSegments, with a minimum
  // of 1.5 px per segment.
  return std::max((meter_width - 44.5f) / static_cast<float>(kMeterSegments), 1.5f);
}

toolkit::Color32 meter_segment_colour(const toolkit::ThemePalette& palette, std::size_t index,
                                      float rms_fraction, float peak_fraction) noexcept {
  // t is the centre of the segment as a fraction of the meter. Centres below 0.72 use success,
  // those below 0.88 use warning, and the top use danger.
  const float t = (static_cast<float>(index) + 0.5f) / static_cast<float>(kMeterSegments);
  const toolkit::Color32 lit = t < 0.72f   ? palette.success
                               : t < 0.88f ? palette.warning
                                           : palette.danger;
  // RMS covering the segment's centre lights it fully. When only the peak reaches it, the segment
  // gets the dimmed colour below. Otherwise it gets the theme's unlit colour.
  if (rms_fraction >= t) {
    return lit;
  }
  if (peak_fraction >= t) {
    // The lit colour at 150/255, premultiplied; painted straight.
    auto scale = [](std::uint8_t v) {
      // Each channel is scaled by 150/255 and rounded: 255 becomes 150 and 200 becomes 118.
      return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * 150.0f / 255.0f));
    };
    return toolkit::from_premultiplied({scale(lit.r), scale(lit.g), scale(lit.b), 150});
  }
  return palette.dark ? toolkit::rgb(0x24272E) : toolkit::rgb(0xCECEC8);
}

LoudnessReadings loudness_readings(const toolkit::EngineView& engine) noexcept {
  const toolkit::MeterView& m = engine.meters;
  return LoudnessReadings{m.short_term, m.integrated, m.true_peak_hold};
}

std::string loudness_value_text(float value) {
  // Values at or below the threshold, and NaN, show the placeholder. Otherwise one decimal is
  // shown: -23.04 becomes "-23.0".
  if (!(value > kLoudnessShownAbove)) {
    return "--.-";
  }
  return fmt::format("{:.1f}", value);
}

toolkit::Color32 loudness_outline_colour(const toolkit::ThemePalette& palette, float true_peak) {
  // A true peak above -0.1 uses danger, one above -1.0 uses warning, and the rest use the border
  // colour. For example, -0.5 gets warning.
  if (true_peak > -0.1f) {
    return palette.danger;
  }
  return true_peak > -1.0f ? palette.warning : palette.border;
}

toolkit::Color32 short_term_colour(const toolkit::ThemePalette& palette, float short_term) {
  // Short-term loudness above -10 is flagged with warning. Readings that display as "--.-" are
  // drawn muted.
  if (short_term > -10.0f) {
    return palette.warning;
  }
  return short_term > kLoudnessShownAbove ? palette.text : palette.text_muted;
}

toolkit::Color32 true_peak_colour(const toolkit::ThemePalette& palette, float true_peak) {
  // Same thresholds as the outline, but the quiet case falls back to text_dim.
  if (true_peak > -0.1f) {
    return palette.danger;
  }
  return true_peak > -1.0f ? palette.warning : palette.text_dim;
}

}  // namespace vorlane::ui::bars
