#include "ui/shell/operations/offline_effects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "dsp/loudness.hpp"
#include "model/asset.hpp"
#include "support/clip_fixtures.hpp"
#include "support/test_env.hpp"

namespace vorlane::ui::shell {
namespace {

using model::AssetHandle;
using model::Clip;
using model::SelectionKind;
using model::Timeline;
using model::Track;
using toolkit::Language;

constexpr std::uint32_t kRate = 48000;
constexpr float kPi = std::numbers::pi_v<float>;

std::vector<float> sine(std::size_t n, float amp, float hz = 1000.0f) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = amp * std::sin(2.0f * kPi * hz * static_cast<float>(i) / kRate);
  }
  return s;
}

AssetHandle make_asset(const std::vector<float>& s) {
  return test::dual_mono_asset(s, kRate, "src");
}

Track& add_track(Timeline& tl, const std::string& name) {
  Track t;
  t.id = model::next_id();
  t.name = name;
  tl.tracks.push_back(std::move(t));
  return tl.tracks.back();
}

// A sink opener that fails from the `fail_from`-th call on.
model::SinkOpener failing_after(int fail_from) {
  auto calls = std::make_shared<int>(0);
  return [calls, fail_from](
             const model::CacheFile& f) -> core::CoreResult<std::unique_ptr<model::ByteSink>> {
    if ((*calls)++ >= fail_from) {
      return std::unexpected(core::CoreError::io("disk full"));
    }
    return model::open_cache_sink(f);
  };
}

std::vector<float> gains_of(const OfflineEffect& fx, std::size_t n) {
  std::vector<float> l(n, 1.0f);
  std::vector<float> r(n, 1.0f);
  process_offline_effect(fx, l, r, kRate);
  EXPECT_EQ(l, r);
  return l;
}

TEST(OfflineEffectProcess, FadeGains) {
  const auto in = gains_of({OfflineEffect::FadeIn{FadeCurve::Sine}}, 5);
  const float expected[] = {0.0f, std::sin(kPi / 8), std::sin(kPi / 4), std::sin(3 * kPi / 8),
                            1.0f};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(in[i], expected[i], 1e-6f) << i;
  }
  const auto out = gains_of({OfflineEffect::FadeOut{FadeCurve::Linear}}, 5);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f, 0.0f}));
  // One sample: a fade-in silences it, a fade-out keeps it.
  EXPECT_EQ(gains_of({OfflineEffect::FadeIn{FadeCurve::Linear}}, 1), std::vector<float>{0.0f});
  EXPECT_EQ(gains_of({OfflineEffect::FadeOut{FadeCurve::Sine}}, 1), std::vector<float>{1.0f});
  // Curves at x = 0.25; an unknown byte is the sine.
  EXPECT_FLOAT_EQ(fade_curve_gain(FadeCurve::Linear, 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(fade_curve_gain(FadeCurve::SmoothStep, 0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(fade_curve_gain(static_cast<FadeCurve>(9), 0.25f), std::sin(kPi / 8));
}

TEST(OfflineEffectProcess, SimpleKinds) {
  struct Case {
    const char* name;
    OfflineEffect fx;
    std::vector<float> in;
    std::vector<float> out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"amplify +20 dB", {OfflineEffect::Amplify{20.0f}}, {0.01f, -0.02f}, {0.1f, -0.2f}},
      {"amplify -120 dB silences", {OfflineEffect::Amplify{-120.0f}}, {0.5f, -1}, {0, 0}},
      {"peak to 0 dB", {OfflineEffect::PeakNormalize{0.0f}}, {0.25f, -0.5f}, {0.5f, -1.0f}},
      {"peak of silence stays", {OfflineEffect::PeakNormalize{0.0f}}, {0, 1e-7f}, {0, 1e-7f}},
      {"peak to -120 dB silences", {OfflineEffect::PeakNormalize{-120.0f}}, {0.5f}, {0.0f}},
      {"reverse", {OfflineEffect::Reverse{}}, {1, 2, 3}, {3, 2, 1}},
      {"silence", {OfflineEffect::Silence{}}, {1, 2}, {0, 0}},
      {"invert", {OfflineEffect::Invert{}}, {1, -2}, {-1, 2}},
      {"remove dc", {OfflineEffect::RemoveDcOffset{}}, {1, 2, 3, 6}, {-2, -1, 0, 3}},
  };
  for (const auto& c : cases) {
    auto l = c.in;
    auto r = c.in;
    process_offline_effect(c.fx, l, r, kRate);
    ASSERT_EQ(l.size(), c.out.size()) << c.name;
    for (std::size_t i = 0; i < l.size(); ++i) {
      EXPECT_NEAR(l[i], c.out[i], 1e-6f) << c.name << " " << i;
    }
  }
  // A NaN sample does not decide the peak.
  std::vector<float> l{0.25f, nan};
  std::vector<float> r{-0.5f, 0.0f};
  process_offline_effect({OfflineEffect::PeakNormalize{0.0f}}, l, r, kRate);
  EXPECT_FLOAT_EQ(l[0], 0.5f);
  EXPECT_FLOAT_EQ(r[0], -1.0f);
}

TEST(OfflineEffectProcess, LoudnessGainIsClampedAndPeaksStayUnderTheCeiling) {
  // A very quiet tone (about -64 LUFS) asked to reach -14 LUFS: the gain
  // stops at +48 dB.
  auto quiet = sine(kRate, 7e-4f);
  const float m = dsp::measure_loudness(quiet, quiet, kRate).integrated_lufs;
  ASSERT_GT(m, -90.0f);
  ASSERT_GT(-14.0f - m, 48.0f);
  auto l = quiet;
  auto r = quiet;
  process_offline_effect({OfflineEffect::LoudnessNormalize{-14.0f, -1.0f}}, l, r, kRate);
  const float g48 = std::pow(10.0f, 48.0f / 20.0f);
  for (std::size_t i = 0; i < l.size(); i += 97) {
    EXPECT_NEAR(l[i], quiet[i] * g48, 1e-5f) << i;  // all below the knee: linear
  }

  // A loud tone pushed up: every sample stays within the ceiling, samples
  // above the knee (0.88 x ceiling) are bent by tanh, those below stay linear.
  auto loud = sine(kRate, 0.5f);
  const float ml = dsp::measure_loudness(loud, loud, kRate).integrated_lufs;
  l = loud;
  r = loud;
  process_offline_effect({OfflineEffect::LoudnessNormalize{ml + 6.0f, -3.0f}}, l, r, kRate);
  const float c = std::pow(10.0f, -3.0f / 20.0f);
  const float k = 0.88f * c;
  const float w = c - k;
  const float g = std::pow(10.0f, 6.0f / 20.0f);
  for (std::size_t i = 0; i < l.size(); ++i) {
    ASSERT_LE(std::fabs(l[i]), c) << i;
    const float y = loud[i] * g;
    const float expected =
        std::fabs(y) > k ? std::copysign(k + w * std::tanh((std::fabs(y) - k) / w), y) : y;
    ASSERT_NEAR(l[i], expected, 1e-5f) << i;
  }

  // The maximum peak is clamped to -6..-0.05 dB: 0 dB asks for -0.05 dB (a
  // gain far into the tanh knee reaches the ceiling).
  l = loud;
  r = loud;
  process_offline_effect({OfflineEffect::LoudnessNormalize{ml + 30.0f, 0.0f}}, l, r, kRate);
  float peak = 0.0f;
  for (float x : l) {
    peak = std::max(peak, std::fabs(x));
  }
  EXPECT_LE(peak, std::pow(10.0f, -0.05f / 20.0f));
  EXPECT_GT(peak, std::pow(10.0f, -0.06f / 20.0f));

  // Silence is too quiet to measure and stays as it is.
  std::vector<float> z(kRate, 0.0f);
  std::vector<float> z2 = z;
  process_offline_effect({OfflineEffect::LoudnessNormalize{-14.0f, -1.0f}}, z, z2, kRate);
  EXPECT_EQ(z, std::vector<float>(kRate, 0.0f));
}

TEST(OfflineEffectProcess, NoiseReductionIsAlignedWithItsInput) {
  // A zero noise floor lets every bin through: after the gains settle the
  // output must equal the input sample for sample, which it does only when
  // the reducer's lag of one transform size is padded away.
  auto profile = std::make_shared<dsp::NoiseProfile>();
  profile->fft_size = 1024;
  profile->sample_rate = kRate;
  profile->bin_floor.assign(513, 0.0f);
  OfflineEffect::NoiseReduction nr{profile, {}};
  nr.config.enabled = false;  // forced on by the effect
  const auto in = sine(16384, 0.5f, 750.0f);
  auto l = in;
  auto r = in;
  process_offline_effect({nr}, l, r, kRate);
  for (std::size_t i = 8192; i < 15000; ++i) {
    ASSERT_NEAR(l[i], in[i], 2e-3f) << i;
  }
  // A profile the reducer cannot use (a size it is not built with) leaves
  // the audio as it was instead of replacing it by the zero padding.
  auto odd = std::make_shared<dsp::NoiseProfile>(*profile);
  odd->fft_size = 1000;
  l = in;
  r = in;
  process_offline_effect({OfflineEffect::NoiseReduction{odd, {}}}, l, r, kRate);
  EXPECT_EQ(l, in);
}

TEST(OfflineEffectProcess, ProcessorsRunWithTheirSwitchForcedOn) {
  // Every processor gets its settings with the switch off: the effect must
  // still change the audio.
  const auto in = sine(9600, 0.5f);
  dsp::ParametricEqConfig eq;
  eq.mid_gain_db = 12.0f;
  dsp::CompressorConfig comp;
  comp.threshold_db = -30.0f;
  const OfflineEffect effects[] = {{OfflineEffect::Eq{eq}},
                                   {OfflineEffect::Compress{comp}},
                                   {OfflineEffect::Delay{{}}},
                                   {OfflineEffect::Reverb{{}}}};
  for (const auto& fx : effects) {
    auto l = in;
    auto r = in;
    process_offline_effect(fx, l, r, kRate);
    EXPECT_NE(l, in) << fx.kind.index();
  }
}

class ApplyOfflineEffect : public ::testing::Test {
 protected:
  void SetUp() override { project_.tracks.reserve(4); }
  Timeline project_ = model::new_project();
};

TEST_F(ApplyOfflineEffect, EmptyProjectReportsNoFramesWithoutUndoStep) {
  const auto out =
      apply_offline_effect(project_, {OfflineEffect::Reverse{}}, "Reverse", Language::En);
  EXPECT_EQ(out.toast.text, "Reverse: Audio stream contains no frames");
  EXPECT_EQ(out.toast.kind, 1);
  EXPECT_FALSE(out.applied);
  EXPECT_TRUE(project_.undo_stack.empty());
}

// The name stands where each language puts it: in corner brackets in
// Japanese and Chinese, in quotes elsewhere.
TEST_F(ApplyOfflineEffect, TheAppliedToastNamesTheEffectInEveryLanguage) {
  add_track(project_, "A").clips.push_back(test::whole_clip(make_asset(sine(100, 0.5f)), 0));
  const std::pair<Language, const char*> cases[] = {
      {Language::Vi, "Đã áp dụng 'Amplify'."},       {Language::En, "Applied 'Amplify'."},
      {Language::Ja, "「Amplify」を適用しました。"}, {Language::Zh, "已应用「Amplify」。"},
      {Language::Ko, "'Amplify' 적용됨."},
  };
  for (const auto& [language, text] : cases) {
    const auto out =
        apply_offline_effect(project_, {OfflineEffect::Amplify{0.0f}}, "Amplify", language);
    EXPECT_EQ(out.toast.text, text);
  }
}

TEST_F(ApplyOfflineEffect, ReverseInTheMiddleOfAClipLeavesThreeClips) {
  std::vector<float> ramp(1000);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] = static_cast<float>(i) / 1000.0f;
  }
  const auto asset = make_asset(ramp);
  Track& t = add_track(project_, "Vox");
  t.clips.push_back(test::whole_clip(asset, 100));
  t.clips[0].fade_in_frames = 50;
  t.clips[0].fade_out_frames = 600;
  const auto old_id = t.clips[0].id;
  project_.selection = {SelectionKind::OneTrack, t.id, 400, 700};
  const auto rev = project_.revision;

  const auto out =
      apply_offline_effect(project_, {OfflineEffect::Reverse{}}, "Reverse", Language::En);
  EXPECT_EQ(out.toast.text, "Applied 'Reverse'.");
  EXPECT_EQ(out.toast.kind, 0);
  EXPECT_TRUE(out.applied);
  EXPECT_EQ(project_.revision, rev + 1);
  EXPECT_TRUE(project_.modified);
  EXPECT_EQ(project_.undo_stack.size(), 1u);

  const auto& clips = project_.tracks[0].clips;
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].id, old_id);
  EXPECT_EQ(clips[0].length, 300u);
  EXPECT_EQ(clips[0].fade_out_frames, 300u);  // clamped to the piece
  EXPECT_EQ(clips[1].name, "Vox (FX)");
  EXPECT_EQ(clips[1].timeline_start, 400u);
  EXPECT_EQ(clips[1].length, 300u);
  EXPECT_EQ(clips[1].fade_in_frames + clips[1].fade_out_frames, 0u);
  EXPECT_NE(clips[2].id, old_id);
  EXPECT_EQ(clips[2].timeline_start, 700u);
  EXPECT_EQ(clips[2].source_offset, 600u);
  EXPECT_EQ(clips[2].length, 400u);
  EXPECT_EQ(clips[2].fade_in_frames, 50u);  // both pieces keep their fades
  EXPECT_EQ(clips[2].fade_out_frames, 600u);
  // The new audio is the old one backwards (the old fade-out was rendered in).
  const auto s = clips[1].asset->samples();
  EXPECT_GT(s[0], s[2 * 299]);

  ASSERT_TRUE(model::undo(project_));
  ASSERT_EQ(project_.tracks[0].clips.size(), 1u);
  EXPECT_EQ(project_.tracks[0].clips[0].id, old_id);
}

TEST_F(ApplyOfflineEffect, MutedClipsGoAndEmptyRangesStillTakeAStep) {
  const auto asset = make_asset(sine(1000, 0.5f));
  Track& t = add_track(project_, "A");
  t.clips.push_back(test::whole_clip(asset, 0));
  t.clips[0].muted = true;
  t.clips.push_back(test::whole_clip(asset, 5000));
  Track& u = add_track(project_, "B");
  u.clips.push_back(test::whole_clip(asset, 0));

  // A selection over nothing: a step and the toast, no clip changes.
  project_.selection = {SelectionKind::AllTracks, 0, 2000, 3000};
  const auto before = project_.tracks;
  auto out = apply_offline_effect(project_, {OfflineEffect::Invert{}}, "Invert", Language::Ja);
  EXPECT_EQ(out.toast.text, "「Invert」を適用しました。");
  EXPECT_EQ(project_.tracks, before);
  EXPECT_EQ(project_.undo_stack.size(), 1u);

  // One track's selection: the muted clip inside it goes, track B is untouched.
  project_.selection = {SelectionKind::OneTrack, t.id, 0, 1000};
  out = apply_offline_effect(project_, {OfflineEffect::Invert{}}, "Invert", Language::En);
  const auto& clips = project_.tracks[0].clips;
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].name, "A (FX)");
  EXPECT_FALSE(clips[0].muted);
  EXPECT_EQ(clips[1].timeline_start, 5000u);
  for (float x : clips[0].asset->samples()) {
    ASSERT_EQ(x, 0.0f);  // the muted clip was not rendered
  }
  EXPECT_EQ(project_.tracks[1], before[1]);
}

TEST_F(ApplyOfflineEffect, FailureOnALaterTrackRollsEverythingBack) {
  const auto asset = make_asset(sine(1000, 0.5f));
  for (const char* name : {"A", "B", "C"}) {
    add_track(project_, name).clips.push_back(test::whole_clip(asset, 0));
  }
  model::push_undo_snapshot(project_);  // an earlier edit stays undoable
  const auto before = project_.tracks;
  const auto selection = project_.selection;
  const auto rev = project_.revision;
  const auto files = test::count_sf32();

  const auto out = apply_offline_effect(project_, {OfflineEffect::Amplify{6.0f}}, "Amplify",
                                        Language::Vi, failing_after(1));
  EXPECT_EQ(out.toast.text, "Amplify: I/O error: disk full");
  EXPECT_EQ(out.toast.kind, 1);
  EXPECT_FALSE(out.applied);
  EXPECT_EQ(project_.tracks, before);
  EXPECT_EQ(project_.selection, selection);
  EXPECT_EQ(project_.revision, rev);
  EXPECT_EQ(project_.undo_stack.size(), 1u);
  EXPECT_EQ(test::count_sf32(), files);  // the first track's new file is gone
}

TEST_F(ApplyOfflineEffect, AFailedEffectKeepsTheUndoAndRedoHistories) {
  // A disk-full failure was rolled back but cleared the redo history and, at
  // the undo limit, dropped the oldest undo step.
  const auto asset = make_asset(sine(1000, 0.5f));
  add_track(project_, "A").clips.push_back(test::whole_clip(asset, 0));
  project_.selection = {SelectionKind::AllTracks, 0, 100, 900};
  for (int i = 1; i <= 85; ++i) {  // each step is told apart by its master gain
    model::push_undo_snapshot(project_);
    project_.master_gain_db = static_cast<float>(i);
    project_.mark_edited();
  }
  for (const int undos : {0, 3}) {
    for (int i = 0; i < undos; ++i) {
      ASSERT_TRUE(model::undo(project_));
    }
    const auto gains = [](const std::vector<model::UndoSnapshot>& stack) {
      std::vector<float> out;
      for (const model::UndoSnapshot& s : stack) {
        out.push_back(s.master_gain_db);
      }
      return out;
    };
    const auto undo_before = gains(project_.undo_stack);
    const auto redo_before = gains(project_.redo_stack);
    const auto tracks = project_.tracks;
    const auto out = apply_offline_effect(project_, {OfflineEffect::Reverse{}}, "Reverse",
                                          Language::En, failing_after(0));
    EXPECT_EQ(out.toast.text, "Reverse: I/O error: disk full");
    EXPECT_EQ(gains(project_.undo_stack), undo_before) << undos << " undone";
    EXPECT_EQ(gains(project_.redo_stack), redo_before) << undos << " undone";
    EXPECT_EQ(project_.tracks, tracks);
  }
}

}  // namespace
}  // namespace vorlane::ui::shell
