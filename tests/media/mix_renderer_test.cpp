/*
 * Exercises the mixdown renderer. Clips must land at their timeline frames, and effect latency
 * must be compensated so the output stays aligned to the timeline. Track gain, pan, solo, mute and
 * volume automation must set the expected levels, repeated renders must be bit-identical, and the
 * parallel renderer must match the sequential one bit for bit. Timelines are built by project_with
 * and pulled block by block through render, the way an export pulls them. The last test shows that
 * a single track's stem source emits its latency late rather than compensated.
 */
#include "media/mix_renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/clip_fixtures.hpp"
#include "support/test_env.hpp"
#include "support/test_signals.hpp"

namespace vorlane::media {
using core::CoreError;
using model::AssetHandle;
using model::AutomationPoint;
using model::Clip;
using model::new_project;
using model::next_id;
using model::NoiseProfile;
using model::Timeline;
using model::Track;

namespace {

constexpr std::uint32_t kRate = 48000;

// A constant-valued asset of n frames with identical channels, so exact gains can be read straight
// off the output.
AssetHandle dc_asset(std::size_t n, float v) {
  return test::dual_mono_asset(std::vector<float>(n, v));
}

// Builds a project with one track per inner vector, each with a fresh id and the given clips; an
// empty inner vector gives a track without clips.
Timeline project_with(std::vector<std::vector<Clip>> tracks) {
  Timeline tl = new_project();
  for (auto& clips : tracks) {
    Track t;
    t.id = next_id();
    t.clips = std::move(clips);
    tl.tracks.push_back(std::move(t));
  }
  return tl;
}

struct Rendered {
  std::vector<float> l, r;
};

// Pulls a whole render the way the writer does (or in requests of `block`
// frames).
Rendered render(const Timeline& tl, std::uint64_t start, std::uint64_t end,
                MixdownThreads threads = MixdownThreads::Parallel,
                std::size_t block = kExportBlockFrames) {
  Mixdown mix(tl, start, end, threads);
  Rendered out{std::vector<float>(end - start), std::vector<float>(end - start)};
  // Each fill continues where the previous one stopped, so the spans advance by done and the last
  // request is cut to what remains. For example, 2500 frames in blocks of 1000 are filled as 1000,
  // 1000 and 500.
  for (std::uint64_t done = 0; done < end - start; done += block) {
    const std::size_t k = std::min<std::uint64_t>(block, end - start - done);
    mix.fill(std::span(out.l.data() + done, k), std::span(out.r.data() + done, k));
  }
  return out;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  // Compares bit patterns, so -0.0 against 0.0 counts as a difference, which == would miss.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(Mixdown, PlacementAndSilence) {
  Timeline empty = project_with({});
  const auto silent = render(empty, 0, 48000);
  EXPECT_EQ(silent.l, std::vector<float>(48000, 0.0f));

  // The 20000-frame clip starts at frame 96000, so the first second is silent. In the
  // 90000..100000 window the clip begins at index 6000, and index 9999 (frame 99999) is still
  // inside its 96000..116000 span.
  Timeline tl = project_with({{test::whole_clip(dc_asset(20000, 0.25f), 96000)}});
  EXPECT_EQ(render(tl, 0, 48000).l, std::vector<float>(48000, 0.0f));
  const auto part = render(tl, 90000, 100000);
  EXPECT_EQ(part.l[5999], 0.0f);
  EXPECT_FLOAT_EQ(part.l[6000], 0.25f);
  EXPECT_FLOAT_EQ(part.r[9999], 0.25f);
}

TEST(Mixdown, LatencyIsCompensatedAndAligned) {
  std::vector<float> click(4000, 0.0f);
  click[1000] = 0.5f;
  Timeline tl = project_with({{test::whole_clip(dc_asset(1, 0.0f), 0)},
                              {test::whole_clip(test::stereo_asset(click, click), 0)}});
  // The noise profile gives track 0 a large latency; its single silent frame contributes only that
  // delay.
  auto profile = std::make_shared<NoiseProfile>();
  profile->fft_size = 2048;
  profile->sample_rate = kRate;
  profile->bin_floor.assign(1025, 0.0f);
  tl.noise_profile = profile;
  tl.tracks[0].fx.noise_reduction.enabled = true;
  tl.master_fx.limiter.enabled = true;
  // The preroll of 2125 is the muted case's 77 plus 2048, the noise reduction's FFT size.
  EXPECT_EQ(Mixdown(tl, 0, 10).preroll(), 2125u);
  // Whatever the start, the click must peak at its timeline frame 1000, which is index 1000 -
  // start. This only holds if the other track's delay is compensated exactly and the range start
  // is honoured.
  for (std::uint64_t start : {0u, 1u, 500u, 1000u}) {
    const auto out = render(tl, start, 3000);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < out.l.size(); ++i) {
      if (std::fabs(out.l[i]) > std::fabs(out.l[peak]))
        peak = i;
    }
    EXPECT_EQ(peak, 1000 - start) << start;
    // The 0.5 click keeps most of its level through the limiter.
    EXPECT_GT(out.l[peak], 0.4f);
  }
  // A muted track's latency never counts, and never wraps the others' delay.
  tl.tracks[0].muted = true;
  Mixdown muted(tl, 0, 3000);
  EXPECT_EQ(muted.max_latency(), 0u);
  EXPECT_EQ(muted.preroll(), 77u);
  EXPECT_GT(render(tl, 0, 3000).l[1000], 0.4f);
}

TEST(Mixdown, GainsPanSoloAndAutomation) {
  struct Case {
    const char* name;
    float track_gain;
    float pan;
    std::vector<AutomationPoint> env;
    float want_l;
    float want_r;
  };
  const float g = 0.25f;
  // At unity gain and centre pan each side carries the full 0.25, and full pan removes the
  // opposite side entirely.
  const Case cases[] = {
      {"unity", 0, 0, {}, g, g},
      {"track -120 dB", -120, 0, {}, 0, 0},
      {"pan right", 0, 1, {}, 0, g},
      {"pan left", 0, -1, {}, g, 0},
      {"envelope -59.5 dB", 0, 0, {{0, -59.5f}}, 0, 0},
  };
  for (const auto& c : cases) {
    Timeline tl = project_with({{test::whole_clip(dc_asset(1000, g), 0)}});
    tl.tracks[0].gain_db = c.track_gain;
    tl.tracks[0].pan = c.pan;
    tl.tracks[0].volume_automation = c.env;
    const auto out = render(tl, 0, 1000);
    EXPECT_NEAR(out.l[500], c.want_l, 1e-6) << c.name;
    EXPECT_NEAR(out.r[500], c.want_r, 1e-6) << c.name;
  }
  Timeline env = project_with({{test::whole_clip(dc_asset(1000, g), 0)}});
  // At -59.5 dB a plain gain would leave 0.25 × 10^(-59.5/20) ≈ 2.6e-4, far above the 1e-6
  // tolerance. The case above therefore shows that automation at that level silences outright,
  // while -59.4 dB still passes signal.
  env.tracks[0].volume_automation = {{0, -59.4f}};
  EXPECT_GT(render(env, 0, 1000).l[500], 0.0f);

  // A soloed muted track plays; an unsoloed one does not.
  Timeline solo = project_with(
      {{test::whole_clip(dc_asset(100, 0.1f), 0)}, {test::whole_clip(dc_asset(100, 0.2f), 0)}});
  solo.tracks[0].solo = true;
  solo.tracks[0].muted = true;
  // Only the soloed track is heard despite its mute, so the output is 0.1 rather than 0.1 + 0.2.
  EXPECT_FLOAT_EQ(render(solo, 0, 100).l[50], 0.1f);
}

TEST(Mixdown, RendersAreBitIdenticalAndEmptyRangesFail) {
  const std::vector<float> noise = test::lcg_noise(30000, 1, 0.5f);
  Timeline tl = project_with({{test::whole_clip(test::stereo_asset(noise, noise), 0)}});
  tl.tracks[0].fx.compressor.enabled = true;
  tl.tracks[0].fx.reverb.enabled = true;
  tl.master_fx.limiter.enabled = true;
  // Two separate Mixdowns with compressor, reverb and limiter must agree exactly, so no effect
  // state may carry over between renders.
  const auto a = render(tl, 100, 25000);
  const auto b = render(tl, 100, 25000);
  EXPECT_EQ(a.l, b.l);
  EXPECT_EQ(a.r, b.r);
  // A range whose start equals its end is rejected with NoFrames.
  auto none = render_mixdown(tl, test::temp_dir() / "x.wav", ExportWav{}, 5, 5);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind(), CoreError::Kind::NoFrames);
}

// The parallel mixdown renders tracks on the workers, chunks ahead of the
// master bus; every sample must keep the sequential mixdown's bits.
TEST(Mixdown, ParallelTracksKeepTheSequentialBits) {
  const auto a =
      test::stereo_asset(test::lcg_noise(70000, 1, 0.5f), test::lcg_noise(70000, 2, 0.5f));
  const auto b =
      test::stereo_asset(test::lcg_noise(50000, 3, 0.5f), test::lcg_noise(50000, 4, 0.5f));
  auto profile = std::make_shared<NoiseProfile>();
  profile->fft_size = 2048;
  profile->sample_rate = kRate;
  profile->bin_floor.assign(1025, 0.01f);
  // The tracks combine latency-bearing effects, clip offsets, a track with two clips, a muted
  // track with noise reduction and an empty track, so the worker path meets every kind of track
  // input.
  Timeline tl = project_with({{test::whole_clip(a, 0)},
                              {test::whole_clip(b, 3000)},
                              {test::whole_clip(a, 10000), test::whole_clip(b, 90000)},
                              {test::whole_clip(b, 0)},
                              {test::whole_clip(a, 500)},
                              {}});
  tl.noise_profile = profile;
  tl.tracks[0].fx.eq.enabled = true;
  tl.tracks[0].fx.eq.low_gain_db = 4.0f;
  tl.tracks[0].fx.compressor.enabled = true;
  tl.tracks[1].fx.noise_reduction.enabled = true;
  tl.tracks[1].fx.gate.enabled = true;
  tl.tracks[1].pan = -0.4f;
  tl.tracks[2].fx.reverb.enabled = true;
  tl.tracks[2].fx.delay.enabled = true;
  tl.tracks[2].volume_automation = {{0, -6.0f}, {40000, 3.0f}};
  tl.tracks[3].fx.deesser.enabled = true;
  tl.tracks[3].gain_db = -3.5f;
  tl.tracks[4].muted = true;
  tl.tracks[4].fx.noise_reduction.enabled = true;
  tl.master_gain_db = 2.0f;
  tl.master_fx.eq.enabled = true;
  tl.master_fx.compressor.enabled = true;
  tl.master_fx.limiter.enabled = true;
  struct Case {
    const char* name;
    std::uint64_t start, end;
    std::size_t block;
  };
  // The ranges start mid-clip, run past every clip, or are pulled in 1000-frame requests instead
  // of the writer's block size.
  const Case cases[] = {
      {"whole, writer blocks", 0, 160000, kExportBlockFrames},
      {"from the middle", 12345, 150000, kExportBlockFrames},
      {"short", 7, 300, kExportBlockFrames},
      {"beyond the clips", 100000, 400000, kExportBlockFrames},
      {"odd requests", 0, 90000, 1000},
  };
  for (const auto& c : cases) {
    const auto seq = render(tl, c.start, c.end, MixdownThreads::Sequential, c.block);
    const auto par = render(tl, c.start, c.end, MixdownThreads::Parallel, c.block);
    EXPECT_TRUE(same_bits(seq.l, par.l)) << c.name;
    EXPECT_TRUE(same_bits(seq.r, par.r)) << c.name;
  }
  // Soloed tracks only, and a project of one track.
  tl.tracks[2].solo = true;
  EXPECT_TRUE(same_bits(render(tl, 0, 100000, MixdownThreads::Sequential).l,
                        render(tl, 0, 100000, MixdownThreads::Parallel).l));
  Timeline one = project_with({{test::whole_clip(a, 0)}});
  one.tracks[0].fx.compressor.enabled = true;
  EXPECT_TRUE(same_bits(render(one, 0, 70000, MixdownThreads::Sequential).r,
                        render(one, 0, 70000, MixdownThreads::Parallel).r));
}

TEST(StemSource, TrackLatencyComesOutLate) {
  std::vector<float> click(6000, 0.0f);
  click[10] = 0.5f;
  Timeline tl = project_with({{test::whole_clip(test::stereo_asset(click, click), 0)}});
  auto profile = std::make_shared<NoiseProfile>();
  profile->fft_size = 2048;
  profile->bin_floor.assign(1025, 0.0f);
  tl.tracks[0].fx.noise_reduction.enabled = true;
  // The strip is configured by hand with the track's effects and the profile, because a stem
  // source takes a ready strip rather than the timeline.
  auto strip = dsp::channel_strip_new(kRate);
  dsp::strip_set_noise_profile(strip, profile.get());
  dsp::strip_set_params(strip, kRate, tl.tracks[0].fx);
  const auto [lf, rf] = track_pan_factors(0.0f, 1.0f);
  auto src = stem_block_source(tl.tracks[0], strip, lf, rf, 0);
  std::vector<float> l(4096), r(4096);
  src.fill(l, r);
  // The click at frame 10 comes out at 10 + 2048 = 2058, delayed by the FFT size because a stem
  // source does not compensate latency. With these pan factors it appears only on the right.
  EXPECT_NEAR(r[2058], 0.5f, 1e-3);
  EXPECT_NEAR(l[2058], 0.0f, 1e-6);
}

}  // namespace
}  // namespace vorlane::media
