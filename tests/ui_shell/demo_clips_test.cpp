/*
 * Tests add_demo_tracks and its helpers: the clip length per sample rate, the three tracks it adds
 * (their names, clip layout, view modes, amplitudes and undo entries), and that a failure opening
 * any cache sink leaves the project and the cache as they were. The sine's samples are checked
 * against demo_sine_sample and a direct formula, and the chirp's first sample against one phase
 * step.
 */
#include "ui/shell/operations/demo_clips.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/test_env.hpp"

namespace vorlane::ui::shell {
namespace {

// Takes the absolute maximum over every interleaved sample, so both channels count.
float peak_of(const model::AssetHandle& a) {
  float p = 0.0f;
  for (float x : a->samples()) {
    p = std::max(p, std::fabs(x));
  }
  return p;
}

// Five seconds of frames: 44100 × 5 = 220500. A rate of 0 still gives one frame, and 4294967295 ×
// 5 = 21474836475 needs a result wider than 32 bits.
TEST(DemoClips, Lengths) {
  EXPECT_EQ(demo_frames(44100), 220500u);
  EXPECT_EQ(demo_frames(48000), 240000u);
  EXPECT_EQ(demo_frames(0), 1u);
  EXPECT_EQ(demo_frames(4294967295u), 21474836475u);  // no overflow
}

TEST(DemoClips, ThreeTracksAt44100) {
  model::Timeline project = model::new_project(44100);
  const auto chirp = add_demo_tracks(project);
  ASSERT_TRUE(chirp.has_value());
  ASSERT_EQ(project.tracks.size(), 3u);
  const char* names[] = {"Chirp Sweep (200Hz–4kHz)", "Warm A440 Sine", "Hiss Noise Floor"};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& t = project.tracks[k];
    EXPECT_EQ(t.name, names[k]);
    ASSERT_EQ(t.clips.size(), 1u);
    EXPECT_EQ(t.clips[0].timeline_start, 0u);
    EXPECT_EQ(t.clips[0].length, 220500u);
    EXPECT_EQ(t.clips[0].asset->channels(), 2);
    EXPECT_EQ(t.clips[0].asset->sample_rate(), 44100u);
  }
  EXPECT_EQ(project.tracks[0].id, *chirp);
  EXPECT_EQ(project.tracks[0].view_mode, model::TrackViewMode::Split);
  EXPECT_EQ(project.tracks[1].view_mode, model::TrackViewMode::Waveform);
  EXPECT_EQ(project.undo_stack.size(), 3u);  // one undoable edit per track

  // Amplitudes: chirp 0.35, sine 0.4, noise within 0.06; both sides equal
  // for the two tones.
  EXPECT_NEAR(peak_of(project.tracks[0].clips[0].asset), 0.35f, 1e-3f);
  EXPECT_NEAR(peak_of(project.tracks[1].clips[0].asset), 0.4f, 1e-3f);
  EXPECT_LE(peak_of(project.tracks[2].clips[0].asset), 0.06f);
  const auto s = project.tracks[1].clips[0].asset->samples();
  // Samples are interleaved stereo, so frame 25 is s[50] on the left and s[51] on the right.
  EXPECT_EQ(s[2 * 25], s[2 * 25 + 1]);
  EXPECT_FLOAT_EQ(s[2 * 25], demo_sine_sample(25, 44100));
  EXPECT_NEAR(demo_sine_sample(25, 44100),
              0.4f * std::sin(2.0 * std::numbers::pi * 25 * 440 / 44100.0), 1e-6f);
  // The chirp's phase grows before its first sample is taken.
  const auto c = project.tracks[0].clips[0].asset->samples();
  // The first sample already sits one phase step in, at 2π·200/44100, not at phase 0.
  EXPECT_NEAR(c[0], 0.35f * std::sin(2.0 * std::numbers::pi * 200 / 44100.0), 1e-6f);
}

TEST(DemoClips, AnyFailureAddsNothing) {
  // With fail_from 0, 1 or 2, the opener fails on the first, second or third cache file. Each case
  // must leave no track, no undo entry and no sf32 file behind.
  for (int fail_from = 0; fail_from < 3; ++fail_from) {
    model::Timeline project = model::new_project();
    // The counter is shared, so copies of the opener made inside add_demo_tracks still count the
    // same calls.
    auto calls = std::make_shared<int>(0);
    model::SinkOpener opener =
        [calls, fail_from](
            const model::CacheFile& f) -> core::CoreResult<std::unique_ptr<model::ByteSink>> {
      if ((*calls)++ >= fail_from) {
        return std::unexpected(core::CoreError::io("disk full"));
      }
      return model::open_cache_sink(f);
    };
    EXPECT_FALSE(add_demo_tracks(project, opener).has_value()) << fail_from;
    EXPECT_TRUE(project.tracks.empty());
    EXPECT_TRUE(project.undo_stack.empty());
    EXPECT_EQ(test::count_sf32(), 0u) << fail_from;
  }
}

}  // namespace
}  // namespace vorlane::ui::shell
