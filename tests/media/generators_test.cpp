/*
 * Checks that the asset generators produce the expected frame counts, names, stereo layout and
 * sample values for tones, chirps, silence and noise. It also checks that a failed or oversized
 * generation leaves no cache file behind and consumes no asset id. Cache files are counted with
 * test::count_sf32, so a count of zero holds only once every asset made earlier has been
 * destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "media/generators.hpp"
#include "support/test_env.hpp"

namespace vorlane::media {
using core::CoreError;
using core::CoreResult;
using model::AssetHandle;
using model::ByteSink;
using model::CacheFile;
using model::peek_next_asset_id;
using model::SinkOpener;

namespace {

// Keeps every second sample, which for an interleaved stereo asset is the left channel.
std::vector<float> left_of(const AssetHandle& a) {
  std::vector<float> l;
  for (std::size_t i = 0; i < a->samples().size(); i += 2) {
    l.push_back(a->samples()[i]);
  }
  return l;
}

TEST(Generators, LengthsAndNames) {
  struct Case {
    std::uint32_t rate;
    float seconds;
    std::uint64_t frames;
  };
  // Any duration under one frame, including zero, negative and NaN, still yields one frame.
  // Otherwise frames are rate × seconds, e.g. 44100 × 1.5 = 66150 and 8000 × 0.001 = 8.
  for (const Case c : {Case{48000, 0.0f, 1}, Case{48000, 0.00001f, 1}, Case{48000, -3.0f, 1},
                       Case{48000, NAN, 1}, Case{44100, 1.5f, 66150}, Case{8000, 0.001f, 8}}) {
    auto a = generate_waveform_asset("Tone", c.rate, 440.0f, 0.5f, c.seconds, ToneShape::Sine);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ((*a)->total_frames(), c.frames) << c.seconds;
    EXPECT_EQ((*a)->channels(), 2);
    EXPECT_EQ((*a)->name(), "Tone");
  }
  // Silence lasts two seconds: 2 × 48000 = 96000 frames.
  auto s48 = generate_silence_asset(48000);
  ASSERT_TRUE(s48.has_value());
  EXPECT_EQ((*s48)->total_frames(), 96000u);
  EXPECT_EQ((*s48)->name(), "Silence");
  EXPECT_EQ((*generate_silence_asset(44100))->total_frames(), 88200u);
  const auto s = (*s48)->samples();
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float x) { return x == 0.0f; }));
  // Only s48 is alive here; the loop's assets and the 44100 Hz temporary have already been
  // destroyed.
  EXPECT_EQ(test::count_sf32(), 1u);
  s48 = std::unexpected(CoreError::no_frames());
  EXPECT_EQ(test::count_sf32(), 0u);  // every asset above has been dropped
}

TEST(Generators, ToneShapes) {
  // 8 frames per period at 8000 Hz / 1000 Hz: phases 0, 1/8, ..., 7/8.
  struct Case {
    ToneShape shape;
    std::vector<float> first_period;
  };
  const float s = static_cast<float>(std::sin(2.0 * std::numbers::pi / 8.0));
  const std::vector<Case> cases{
      {ToneShape::Sine, {0.0f, s, 1.0f, s, 0.0f, -s, -1.0f, -s}},
      {ToneShape::Square, {1, 1, 1, 1, -1, -1, -1, -1}},  // ph = 0.5 gives -1
      {ToneShape::Saw, {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f}},
      {ToneShape::Triangle, {1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f, 0.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    // A 1000 Hz tone at 8000 Hz for 0.002 s gives 16 frames, which is two periods, so the second
    // period must repeat the first exactly.
    auto a = generate_waveform_asset("t", 8000, 1000.0f, 1.0f, 0.002f, c.shape);
    ASSERT_TRUE(a.has_value());
    const auto l = left_of(*a);
    ASSERT_EQ(l.size(), 16u);
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_NEAR(l[i], c.first_period[i], 1e-6f) << static_cast<int>(c.shape) << " " << i;
      EXPECT_EQ(l[i + 8], l[i]);
      EXPECT_EQ((*a)->samples()[2 * i + 1], l[i]);  // both channels equal
    }
  }
}

TEST(Generators, AmplitudeClamps) {
  // Amplitude is clamped into [0, 1]: 1.5 plays at full scale and -0.2 plays as silence.
  auto loud = generate_waveform_asset("t", 8000, 1000.0f, 1.5f, 0.01f, ToneShape::Square);
  auto neg = generate_waveform_asset("t", 8000, 1000.0f, -0.2f, 0.01f, ToneShape::Square);
  ASSERT_TRUE(loud.has_value() && neg.has_value());
  EXPECT_EQ((*loud)->samples()[0], 1.0f);
  const auto z = (*neg)->samples();
  EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](float x) { return x == 0.0f; }));
}

TEST(Generators, ChirpPhaseStartsOneStepIn) {
  auto a = generate_chirp_asset("c", 8000, 1000.0f, 2000.0f, 0.5f, 0.5f);
  ASSERT_TRUE(a.has_value());
  const auto l = left_of(*a);
  ASSERT_EQ(l.size(), 4000u);
  double phase = 0.0;
  for (std::size_t i = 0; i < l.size(); ++i) {
    // Phase advances before each sine, so frame 0 is already sin(2π·1000/8000)·0.5 ≈ 0.354, not 0.
    // Exact equality needs the generator to accumulate in double in this order, with the frequency
    // rising linearly over the 4000 frames.
    phase +=
        2.0 * std::numbers::pi * (1000.0 + 1000.0 * (static_cast<double>(i) / 4000.0)) / 8000.0;
    ASSERT_EQ(l[i], static_cast<float>(std::sin(phase)) * 0.5f) << i;
  }
  EXPECT_NE(l[0], 0.0f);
}

TEST(Generators, NoiseIsReproducibleAndStereo) {
  auto a = generate_noise_asset("White Noise", 48000, 0.5f, 0.1f);
  auto b = generate_noise_asset("White Noise", 48000, 0.5f, 0.1f);
  ASSERT_TRUE(a.has_value() && b.has_value());
  const auto sa = (*a)->samples();
  const auto sb = (*b)->samples();
  ASSERT_EQ(sa.size(), 9600u);
  EXPECT_TRUE(std::equal(sa.begin(), sa.end(), sb.begin()));
  // The LCG's first two values.
  std::uint64_t st = 0x9E3779B97F4A7C15ull;
  auto step = [&] {
    st = st * 6364136223846793005ull + 1442695040888963407ull;
    // The top 31 bits divided by 2^31 give [0, 1), which is mapped to [-1, 1) and scaled by the
    // 0.5 amplitude.
    return (2.0f * (static_cast<float>(st >> 33) / 2147483648.0f) - 1.0f) * 0.5f;
  };
  // The left and right samples of frame 0 take consecutive draws, so the channels differ; nearly
  // all of the 4800 frames must differ too.
  EXPECT_EQ(sa[0], step());
  EXPECT_EQ(sa[1], step());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < sa.size(); i += 2) {
    differ += sa[i] != sa[i + 1] ? 1 : 0;
    ASSERT_GE(sa[i], -0.5f);
    ASSERT_LE(sa[i], 0.5f);
  }
  EXPECT_GT(differ, 4700u);
}

class FailAfter final : public ByteSink {
 public:
  CoreResult<void> write_all(std::span<const std::byte>) override {
    return std::unexpected(CoreError::io("No space left on device (os error 28)"));
  }
};

TEST(Generators, WriteFailureLeavesNoFile) {
  const std::uint64_t id = peek_next_asset_id();
  SinkOpener full_disk = [](const CacheFile&) -> CoreResult<std::unique_ptr<ByteSink>> {
    return std::make_unique<FailAfter>();
  };
  auto a = generate_noise_asset("n", 48000, 0.5f, 10.0f, full_disk);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().kind(), CoreError::Kind::Io);
  EXPECT_EQ(test::count_sf32(), 0u);
  // The failed generation must not have consumed an asset id.
  EXPECT_EQ(peek_next_asset_id(), id);
  // 1e30 seconds overflows the sample count and must fail without leaving a cache file.
  auto huge = generate_noise_asset("n", 48000, 0.5f, 1e30f);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error(), CoreError::invalid_edit("Audio size overflow"));
  EXPECT_EQ(test::count_sf32(), 0u);
}

}  // namespace
}  // namespace vorlane::media
