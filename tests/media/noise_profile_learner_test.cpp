/*
 * Tests learn_noise_profile against a two-track project that holds a noise track and a 3 kHz sine
 * track at 48000 Hz. Each test sets a selection and calls the learner. It then checks one of four
 * things: refusals leave the revision and the profile untouched; the shortest accepted selection
 * gives a floor equal to one windowed, zero-padded frame's spectrum; the tracks that take part and
 * the bookkeeping afterwards; and the limit on how much audio is analysed. The project helper
 * clears the undo stack, so any undo checks see only what the learner does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/fft.hpp"
#include "dsp/numeric.hpp"
#include "media/generators.hpp"
#include "media/noise_profile_learner.hpp"
#include "model/tracks.hpp"

namespace vorlane::media {
using model::add_track;
using model::new_project;
using model::Selection;
using model::SelectionKind;
using model::Timeline;
using model::undo;

namespace {

constexpr const char* kTooShort = "Vùng chọn quá ngắn (cần tối thiểu ~25ms)";
constexpr const char* kNoSelection = "Hãy bôi đen một vùng nhiễu trước!";

// Track 0 holds the generated noise and track 1 the 3 kHz sine. The undo stack is cleared last so
// that later undo checks see only the learner's own effect.
Timeline noisy_project() {
  Timeline tl = new_project();
  tl.snap_zero_crossing = false;
  auto noise = generate_noise_asset("n", 48000, 0.5f, 20.0f);
  EXPECT_TRUE(noise.has_value());
  add_track(tl, *noise, 0);
  auto tone = generate_waveform_asset("t", 48000, 3000.0f, 1.0f, 20.0f, ToneShape::Sine);
  EXPECT_TRUE(tone.has_value());
  add_track(tl, *tone, 0);
  tl.undo_stack.clear();
  return tl;
}

TEST(NoiseProfileLearner, RefusesWithoutChangingAnything) {
  Timeline tl = noisy_project();
  const std::uint64_t rev = tl.revision;
  struct Case {
    Selection sel;
    const char* err;
  };
  // The three refusals are no selection, an empty range (500 to 500), and 1023 frames (100 to
  // 1123). That last one is one frame short of the selection accepted in the next test.
  for (const Case& c : {Case{{SelectionKind::None, 0, 0, 48000}, kNoSelection},
                        Case{{SelectionKind::AllTracks, 0, 500, 500}, kNoSelection},
                        Case{{SelectionKind::AllTracks, 0, 100, 1123}, kTooShort}}) {
    tl.selection = c.sel;
    auto r = learn_noise_profile(tl);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.err);
    EXPECT_EQ(tl.revision, rev);
    EXPECT_EQ(tl.noise_profile, nullptr);
  }
}

TEST(NoiseProfileLearner, ExactlyOneFrameAtTheMinimum) {
  Timeline tl = noisy_project();
  // 1124 - 100 = 1024 frames, the smallest selection accepted, which fills half of one 2048-point
  // frame.
  tl.selection = {SelectionKind::OneTrack, tl.tracks[0].id, 100, 1124};
  ASSERT_TRUE(learn_noise_profile(tl).has_value());
  ASSERT_NE(tl.noise_profile, nullptr);
  EXPECT_EQ(tl.noise_profile->fft_size, 2048u);
  EXPECT_EQ(tl.noise_profile->sample_rate, 48000u);
  // 2048 / 2 + 1 = 1025 bins from the real FFT.
  ASSERT_EQ(tl.noise_profile->bin_floor.size(), 1025u);
  // One zero-padded frame of the mono mix: the floor is that frame's spectrum.
  const auto& s = tl.tracks[0].clips[0].asset->samples();
  const dsp::RealFft fft(2048);
  dsp::FftBuffer<float> in(2048);
  dsp::FftBuffer<dsp::Complex> out(1025);
  for (std::size_t k = 0; k < 1024; ++k) {
    const std::size_t f = 100 + k;
    // The Hann window spans the full 2048 points, so only its rising first half weights the 1024
    // selected frames.
    const float w = 0.5f * (1.0f - std::cos(dsp::kTwoPi * static_cast<float>(k) / 2048.0f));
    // Samples are interleaved left/right, so frame f sits at 2f and 2f+1, and their average is the
    // mono mix.
    in[k] = (s[2 * f] + s[2 * f + 1]) * 0.5f * w;
  }
  fft.forward(in.data(), out.data());
  // Spot-checks bins 0, 37, 74, up to 999.
  for (std::size_t k = 0; k < 1025; k += 37) {
    EXPECT_FLOAT_EQ(tl.noise_profile->bin_floor[k], std::abs(out[k])) << k;
  }
}

TEST(NoiseProfileLearner, ScopeAndBookkeeping) {
  Timeline tl = noisy_project();
  const std::uint64_t rev = tl.revision;
  // Noise track only: the 3 kHz bin (128) is no louder than its neighbours.
  tl.selection = {SelectionKind::OneTrack, tl.tracks[0].id, 0, 48000};
  ASSERT_TRUE(learn_noise_profile(tl).has_value());
  const auto noise_only = tl.noise_profile;
  // 3000 / 48000 * 2048 = 128, the tone's bin; bin 300 serves as a noise-only reference.
  EXPECT_LT(noise_only->bin_floor[128], 3.0f * noise_only->bin_floor[300]);
  // Learning bumps the revision by one and marks the project modified, yet pushes no undo step.
  EXPECT_EQ(tl.revision, rev + 1);
  EXPECT_TRUE(tl.modified);
  EXPECT_TRUE(tl.undo_stack.empty());
  // All tracks: the tone shows.
  tl.selection.kind = SelectionKind::AllTracks;
  ASSERT_TRUE(learn_noise_profile(tl).has_value());
  EXPECT_GT(tl.noise_profile->bin_floor[128], 10.0f * noise_only->bin_floor[128]);
  // Muted tracks are skipped even when another is soloed.
  tl.tracks[1].muted = true;
  tl.tracks[1].solo = true;
  ASSERT_TRUE(learn_noise_profile(tl).has_value());
  EXPECT_EQ(tl.noise_profile->bin_floor, noise_only->bin_floor);
  EXPECT_FALSE(undo(tl));  // no undo step: the old profile is not brought back
}

TEST(NoiseProfileLearner, AnalysesAtMostFifteenSeconds) {
  Timeline tl = noisy_project();
  // 48000 * 15 = 720000 frames; stretching the selection to 60 s leaves the floor identical, so
  // nothing past the first 15 s is analysed.
  tl.selection = {SelectionKind::OneTrack, tl.tracks[0].id, 0, 48000 * 15};
  ASSERT_TRUE(learn_noise_profile(tl).has_value());
  const auto fifteen = tl.noise_profile;
  tl.selection.end = 48000 * 60;
  ASSERT_TRUE(learn_noise_profile(tl).has_value());
  EXPECT_EQ(tl.noise_profile->bin_floor, fifteen->bin_floor);
}

}  // namespace
}  // namespace vorlane::media
