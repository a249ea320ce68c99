/*
 * Runs one offline effect over the audio of the tool range, track by track, and puts the result
 * back as a new clip. `apply_offline_effect` finds the range and snapshots the project for
 * rollback. For each track that is in scope and has a clip in the range, it renders that audio
 * into two buffers and passes them to `process_offline_effect`. It then writes the buffers to the
 * sample cache and replaces the range's clips with the new asset. `process_offline_effect` picks
 * its signal work by the variant's alternative, using the helpers of the anonymous namespace, and
 * changes the buffers in place.
 */
#include "ui/shell/operations/offline_effects.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "dsp/biquad.hpp"
#include "dsp/compressor.hpp"
#include "dsp/loudness.hpp"
#include "dsp/noise_reducer.hpp"
#include "dsp/numeric.hpp"
#include "dsp/parametric_eq.hpp"
#include "dsp/stereo_delay.hpp"
#include "dsp/stereo_reverb.hpp"
#include "media/selection_tools.hpp"
#include "model/asset.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {
namespace {

// The success toast in the five UI languages; `offline_effect_texts` hands the same table to the
// font atlas.
constexpr toolkit::LocalText kAppliedText{
    "Đã áp dụng '{}'.", "Applied '{}'.", "「{}」を適用しました。", "已应用「{}」。", "'{}' 적용됨.",
};

// Loudness normalisation never moves the level by more than this (dB).
constexpr float kMaxLoudnessGainDb = 48.0f;
// At or below this the range is too quiet to measure (LUFS).
constexpr float kLoudnessFloorLufs = -90.0f;

// A render applies its effect even where the settings have it switched off.
template <class Config>
Config switched_on(Config config) {
  config.enabled = true;
  return config;
}

void scale(std::span<float> buf, float g) noexcept {
  for (float& x : buf) {
    x *= g;
  }
}

// Gain of sample i of an n-sample fade (n >= 1), rising from 0 to 1.
float fade_position(std::size_t i, std::size_t n) noexcept {
  // Dividing by n - 1 makes the last sample reach exactly 1: with n = 5 the gains are 0, 0.25,
  // 0.5, 0.75, 1. With n = 1 the divisor is 1 and the single sample gets 0.
  const double d = n > 1 ? static_cast<double>(n - 1) : 1.0;
  return static_cast<float>(std::min(1.0, static_cast<double>(i) / d));
}

void peak_normalize(float target_db, std::span<float> l, std::span<float> r) noexcept {
  float p = 0.0f;
  for (auto buf : {l, r}) {
    for (float x : buf) {
      p = dsp::max_num(p, std::fabs(x));  // NaN samples are passed over
    }
  }
  // The negated test also catches a NaN peak. A silent or near-silent range is left as it is
  // rather than divided by a tiny peak.
  if (!(p > 1e-6f)) {
    return;
  }
  // Example: a target of -1 dB is a gain of about 0.891; with a peak of 0.5, g is about 1.78.
  const float g = dsp::db_to_gain(target_db) / p;
  scale(l, g);
  scale(r, g);
}

void loudness_normalize(const OfflineEffect::LoudnessNormalize& fx, std::span<float> l,
                        std::span<float> r, std::uint32_t rate) {
  const float m = dsp::measure_loudness(l, r, rate).integrated_lufs;
  // The negated test also rejects a NaN measurement, so only a measurable level moves the gain.
  if (!(m > kLoudnessFloorLufs)) {
    return;
  }
  // Example: a target of -14 LUFS and a measured -20 give +6 dB, so g is about 1.995. The clamp
  // keeps the change within ±48 dB.
  const float gain_db = dsp::fclamp(fx.target_lufs - m, -kMaxLoudnessGainDb, kMaxLoudnessGainDb);
  const float g = std::pow(10.0f, gain_db / 20.0f);
  // Soft limiter. The ceiling c comes from `max_peak_db`, clamped to -6..-0.05 dB. Limiting starts
  // at k, 88% of c, and w is the knee width above k. For -1 dB: c ≈ 0.891, k ≈ 0.784, w ≈ 0.107.
  const float c = std::pow(10.0f, dsp::fclamp(fx.max_peak_db, -6.0f, -0.05f) / 20.0f);
  const float k = 0.88f * c;
  const float w = std::max(c - k, 1e-4f);
  for (auto buf : {l, r}) {
    for (float& x : buf) {
      float y = x * g;
      const float a = std::fabs(y);
      if (a > k) {
        // Above k, tanh bends the excess so it approaches k + w = c without passing it. The clamp
        // below holds c exactly even after rounding.
        y = std::copysign(k + w * std::tanh((a - k) / w), y);
      }
      x = dsp::fclamp(y, -c, c);
    }
  }
}

void remove_dc(std::span<float> buf) noexcept {
  if (buf.empty()) {
    return;
  }
  // The mean is summed in double so long ranges keep their precision.
  double sum = 0.0;
  for (float x : buf) {
    sum += x;
  }
  const auto mean = static_cast<float>(sum / static_cast<double>(buf.size()));
  for (float& x : buf) {
    x -= mean;
  }
}

void noise_reduce(const OfflineEffect::NoiseReduction& fx, std::span<float> l, std::span<float> r) {
  if (!fx.profile) {
    return;
  }
  dsp::NoiseReducer nr = dsp::noise_reducer_new(fx.profile->fft_size);
  // The raw pointer borrows from `fx.profile`, which `fx` owns for the whole call.
  nr.profile = fx.profile.get();
  nr.settings = fx.config;
  nr.settings.enabled = true;
  // The reducer's output lags by its transform size, but only while it runs:
  // a profile it cannot use (another size) leaves it passing the input on
  // unchanged and undelayed, and skipping the padding then keeps the audio.
  const std::size_t lag = dsp::noise_reducer_active(nr) ? nr.fft_size : 0;
  const std::size_t g = l.size();
  // Each copy is padded with `lag` zeros so the reducer flushes the range's last samples. The
  // result is read from offset `lag`. Example: fft size 2048 and g = 48000 give buffers of 50048,
  // and samples 2048..50047 are copied back.
  std::vector<float> pl(g + lag, 0.0f);
  std::vector<float> pr(g + lag, 0.0f);
  std::copy(l.begin(), l.end(), pl.begin());
  std::copy(r.begin(), r.end(), pr.begin());
  dsp::noise_reduction_process(nr, pl, pr);
  std::copy_n(pl.begin() + static_cast<std::ptrdiff_t>(lag), g, l.begin());
  std::copy_n(pr.begin() + static_cast<std::ptrdiff_t>(lag), g, r.begin());
}

}  // namespace

float fade_curve_gain(FadeCurve curve, float x) noexcept {
  switch (curve) {
    case FadeCurve::Linear:
      return x;
    case FadeCurve::SmoothStep:
      // Smoothstep, 3x² - 2x³, is 0 and 1 at the ends with zero slope there; 0.5 maps to 0.5.
      return x * x * (3.0f - 2.0f * x);
    case FadeCurve::Sine:
    default:
      // A quarter sine, sin(x·π/2). Any curve byte outside the enum lands here too.
      return std::sin(x * dsp::kTwoPi / 4.0f);
  }
}

void process_offline_effect(const OfflineEffect& effect, std::span<float> left,
                            std::span<float> right, std::uint32_t rate) {
  // Both buffers are cut to the shorter length, so every loop below can index l and r with the
  // same i.
  const std::size_t g = std::min(left.size(), right.size());
  std::span<float> l = left.first(g);
  std::span<float> r = right.first(g);
  using E = OfflineEffect;
  std::visit(
      [&](const auto& fx) {
        using T = std::decay_t<decltype(fx)>;
        if constexpr (std::is_same_v<T, E::Amplify>) {
          const float gain = dsp::db_to_gain(fx.gain_db);
          scale(l, gain);
          scale(r, gain);
        } else if constexpr (std::is_same_v<T, E::PeakNormalize>) {
          peak_normalize(fx.target_db, l, r);
        } else if constexpr (std::is_same_v<T, E::LoudnessNormalize>) {
          loudness_normalize(fx, l, r, rate);
        } else if constexpr (std::is_same_v<T, E::FadeIn> || std::is_same_v<T, E::FadeOut>) {
          for (std::size_t i = 0; i < g; ++i) {
            float x = fade_position(i, g);
            if constexpr (std::is_same_v<T, E::FadeOut>) {
              // A fade-out walks the same positions mirrored, 1 down to 0, before applying the
              // curve.
              x = std::clamp(1.0f - x, 0.0f, 1.0f);
            }
            const float gain = fade_curve_gain(fx.curve, x);
            l[i] *= gain;
            r[i] *= gain;
          }
        } else if constexpr (std::is_same_v<T, E::Reverse>) {
          std::reverse(l.begin(), l.end());
          std::reverse(r.begin(), r.end());
        } else if constexpr (std::is_same_v<T, E::Silence>) {
          std::fill(l.begin(), l.end(), 0.0f);
          std::fill(r.begin(), r.end(), 0.0f);
        } else if constexpr (std::is_same_v<T, E::Invert>) {
          scale(l, -1.0f);
          scale(r, -1.0f);
        } else if constexpr (std::is_same_v<T, E::RemoveDcOffset>) {
          remove_dc(l);
          remove_dc(r);
        } else if constexpr (std::is_same_v<T, E::Eq>) {
          dsp::ParametricEq eq;
          dsp::eq_set_params(eq, static_cast<float>(rate), switched_on(fx.config));
          dsp::eq_process(eq, l, r);
        } else if constexpr (std::is_same_v<T, E::Compress>) {
          dsp::Compressor c;  // the detector starts at -120 dB
          // A rate of 0 is passed as 1.
          dsp::compressor_set_params(c, static_cast<float>(std::max<std::uint32_t>(rate, 1)),
                                     switched_on(fx.config));
          dsp::compressor_process(c, l, r);
        } else if constexpr (std::is_same_v<T, E::NoiseReduction>) {
          noise_reduce(fx, l, r);
        } else if constexpr (std::is_same_v<T, E::Delay>) {
          const float fr = static_cast<float>(dsp::floor_rate(rate));
          dsp::StereoDelay d = dsp::stereo_delay_new(fr);
          // A fresh line starts its smoothed delay at the configured time.
          dsp::delay_set_params(d, fr, switched_on(fx.config));
          dsp::delay_process(d, l, r);
        } else if constexpr (std::is_same_v<T, E::Reverb>) {
          const float fr = static_cast<float>(dsp::floor_rate(rate));
          dsp::StereoReverb rv = dsp::stereo_reverb_new(fr);
          dsp::reverb_set_params(rv, fr, switched_on(fx.config));
          dsp::reverb_process(rv, l, r);
        }
      },
      effect.kind);
}

EffectOutcome apply_offline_effect(model::Timeline& project, const OfflineEffect& effect,
                                   std::string_view display_name, toolkit::Language language,
                                   const model::SinkOpener& open_sink) {
  auto error_toast = [&](const core::CoreError& e) {
    return EffectOutcome{{fmt::format("{}: {}", display_name, e.display()), 1}, false};
  };
  // Without a range the project is untouched and a no-frames error toast comes back.
  const auto range = media::find_tool_range(project);
  if (!range) {
    return error_toast(core::CoreError::no_frames());
  }
  // The snapshot is taken before any track changes, and every failure path below restores it.
  media::ToolRollback rollback(project);
  try {
    std::vector<float> l;
    std::vector<float> r;
    for (model::Track& t : project.tracks) {
      // Tracks outside the scope or without a clip in the range keep their clips and get no cache
      // asset.
      if (!media::track_in_scope(*range, t) ||
          !media::track_has_clip_in(t, range->start, range->end)) {
        continue;
      }
      // l and r are reused from track to track; each render refills them for the current track's
      // range.
      media::render_track_clips(t, range->start, range->frames(), l, r);
      process_offline_effect(effect, l, r, project.sample_rate);
      // The asset is named after the track with " (FX)" appended.
      auto asset = model::write_sample_cache(fmt::format("{} (FX)", t.name), project.sample_rate, l,
                                             r, open_sink);
      if (!asset) {
        rollback.apply(project);
        return error_toast(asset.error());
      }
      media::replace_range_clips(t, range->start, range->end, range->frames(), *asset);
    }
  } catch (const std::bad_alloc&) {
    rollback.apply(project);
    return error_toast(core::CoreError::io("out of memory"));
  } catch (const std::length_error&) {
    rollback.apply(project);
    return error_toast(core::CoreError::io("out of memory"));
  }
  // The project is marked edited only after every track in scope succeeded.
  project.mark_edited();
  return {{toolkit::tr_format(language, kAppliedText, display_name), 0}, true};
}

std::vector<toolkit::LocalText> offline_effect_texts() {
  return {kAppliedText};
}

}  // namespace vorlane::ui::shell
