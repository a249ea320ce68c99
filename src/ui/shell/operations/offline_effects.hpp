#pragma once
// Offline effects: render the audio under the time selection (or the whole
// project) track by track, run one effect over it, and put the result back as
// a new clip in place of what was there. One undo step for the whole effect.
//
// Design notes:
// - UI thread only; the whole range of one track is processed in memory at
//   once (two buffers of the range's length, plus the padded copies of noise
//   reduction), one track at a time.
// - `process_offline_effect` does the pure signal work, `apply_offline_effect`
//   the project's: it never leaves a half-applied effect behind. When a
//   later track fails (cache write, allocation), the tracks and selection seen
//   before the effect come back and its undo step is dropped.
// - The toast texts exist in the five UI languages; the error toasts are the
//   display name plus the error's own text.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dsp/fx_config.hpp"
#include "model/sample_cache.hpp"
#include "model/timeline.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::shell {

/// Gain curve of the fade effects; any other byte counts as `Sine`.
enum class FadeCurve : std::uint8_t { Linear = 0, Sine = 1, SmoothStep = 2 };

/// Gain g(x) of a curve at x in [0, 1].
float fade_curve_gain(FadeCurve curve, float x) noexcept;

/// The effect and its parameters.
struct OfflineEffect {
  struct Amplify {
    float gain_db = 0.0f;
  };
  struct PeakNormalize {
    float target_db = -1.0f;
  };
  struct LoudnessNormalize {
    float target_lufs = -14.0f;
    float max_peak_db = -1.0f;
  };
  struct FadeIn {
    FadeCurve curve = FadeCurve::Sine;
  };
  struct FadeOut {
    FadeCurve curve = FadeCurve::Sine;
  };
  struct Reverse {};
  struct Silence {};
  struct Invert {};
  struct RemoveDcOffset {};
  struct Eq {
    dsp::ParametricEqConfig config;
  };
  struct Compress {
    dsp::CompressorConfig config;
  };
  struct NoiseReduction {
    std::shared_ptr<const dsp::NoiseProfile> profile;  // an owned copy
    dsp::NoiseReductionConfig config;
  };
  struct Delay {
    dsp::DelayConfig config;
  };
  struct Reverb {
    dsp::ReverbConfig config;
  };
  // Alternatives in the order of their kind numbers 0..13.
  using Kind =
      std::variant<Amplify, PeakNormalize, LoudnessNormalize, FadeIn, FadeOut, Reverse, Silence,
                   Invert, RemoveDcOffset, Eq, Compress, NoiseReduction, Delay, Reverb>;
  Kind kind;
};

/// Runs the effect over the two buffers in place (min of both lengths); `rate`
/// is the project's sample rate in Hz. May allocate (filter and delay state).
void process_offline_effect(const OfflineEffect& effect, std::span<float> left,
                            std::span<float> right, std::uint32_t rate);

/// A status-line message: kind 0 information, 1 error.
struct EffectToast {
  std::string text;
  std::uint8_t kind = 0;
};

/// What `apply_offline_effect` did.
struct EffectOutcome {
  EffectToast toast;
  /// The project changed (the spectrogram tiles of its audio are stale).
  bool applied = false;
};

/// Applies the effect to the project's time selection (or, without one, to
/// the whole project on every track) as one undo step; `display_name` names
/// it in the toasts. `open_sink` opens the cache writes (a test seam).
EffectOutcome apply_offline_effect(model::Timeline& project, const OfflineEffect& effect,
                                   std::string_view display_name, toolkit::Language language,
                                   const model::SinkOpener& open_sink = model::open_cache_sink);

/// Every text table of this file, for the glyph coverage of the font atlas.
std::vector<toolkit::LocalText> offline_effect_texts();

}  // namespace vorlane::ui::shell
