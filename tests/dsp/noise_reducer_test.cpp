/*
 * Tests the spectral noise reducer, an overlap-add STFT with a power-of-two size and a hop of a
 * quarter of that size. It scales each frequency bin by a gain worked out from a borrowed noise
 * profile. It runs only when enabled, with a profile whose fft_size equals its own and whose bin
 * count is size/2+1, and with a reduction above a small minimum. Otherwise it leaves audio
 * bit-identical and buffers nothing. When active, output lags input by the FFT size. The tests
 * also check the per-bin target gain with time smoothing, setting clamps, the steady reduction
 * level and reset.
 */
#include "dsp/noise_reducer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/test_signals.hpp"

namespace vorlane::dsp {
namespace {

// Builds a profile of a chosen FFT size and bin count with every floor equal to v, so mismatched
// profiles are easy to make.
std::shared_ptr<const NoiseProfile> flat_profile(std::uint64_t size, std::size_t bins, float v) {
  auto p = std::make_shared<NoiseProfile>();
  p->fft_size = size;
  p->sample_rate = 48000;
  p->bin_floor.assign(bins, v);
  return p;
}

// The caller keeps `profile` alive while the reducer runs (it only borrows it).
NoiseReducer enabled_reducer(const std::shared_ptr<const NoiseProfile>& profile,
                             float reduction = 12) {
  NoiseReducer nr = noise_reducer_new(2048);
  nr.settings.enabled = true;
  nr.settings.reduction_db = reduction;
  nr.profile = profile.get();
  return nr;
}

// Feeds 512-frame blocks and a shorter final block, so state must carry across calls; for example,
// 3000 frames become five blocks of 512 and one of 440.
void run_blocks(NoiseReducer& nr, std::vector<float>& l, std::vector<float>& r) {
  for (std::size_t off = 0; off < l.size(); off += 512) {
    const std::size_t n = std::min<std::size_t>(512, l.size() - off);
    noise_reduction_process(nr, std::span(l).subspan(off, n), std::span(r).subspan(off, n));
  }
}

TEST(NoiseReducer, SizeIsAPowerOfTwoWithinBounds) {
  struct Case {
    std::uint64_t requested, size;
  };
  // A request of 0 rises to the minimum of 256, 257 rounds up to 512, 3000 rounds up to 4096, and
  // huge requests, even UINT64_MAX, cap at kMaxNoiseFftSize.
  for (const Case& c : {Case{0, 256}, Case{256, 256}, Case{257, 512}, Case{2048, 2048},
                        Case{3000, 4096}, Case{1ull << 40, kMaxNoiseFftSize},
                        Case{std::numeric_limits<std::uint64_t>::max(), kMaxNoiseFftSize}}) {
    NoiseReducer nr = noise_reducer_new(c.requested);
    EXPECT_EQ(nr.fft_size, c.size) << c.requested;
    EXPECT_EQ(nr.hop, c.size / 4);
    EXPECT_EQ(nr.gains.size(), c.size / 2 + 1);
    EXPECT_EQ(nr.window.size(), c.size);
  }
  NoiseReducer nr = noise_reducer_new(2048);
  EXPECT_FALSE(nr.settings.enabled);
  EXPECT_EQ(nr.settings.reduction_db, 12.0f);
  // The analysis window starts at 0 and reaches 1 at its centre, sample 1024 of 2048.
  EXPECT_EQ(nr.window[0], 0.0f);
  EXPECT_FLOAT_EQ(nr.window[1024], 1.0f);
}

TEST(NoiseReducer, InactiveCasesAreBitIdenticalWithNoDelay) {
  struct Case {
    const char* what;
    std::shared_ptr<const NoiseProfile> profile;
    bool enabled;
    float reduction;
  };
  // For size 2048 the profile needs exactly 1025 bins, so both 1024 and 4097 are rejected. A 0.05
  // dB reduction counts as no reduction.
  const Case cases[] = {
      {"no profile", nullptr, true, 12},
      {"profile of another size", flat_profile(1024, 513, 0.1f), true, 12},
      {"wrong bin count", flat_profile(2048, 1024, 0.1f), true, 12},
      {"oversized bin count", flat_profile(2048, 4097, 0.1f), true, 12},
      {"reduction 0.05 dB", flat_profile(2048, 1025, 0.1f), true, 0.05f},
      {"disabled", flat_profile(2048, 1025, 0.1f), false, 12},
  };
  for (const Case& c : cases) {
    NoiseReducer nr = enabled_reducer(c.profile, c.reduction);
    nr.settings.enabled = c.enabled;
    EXPECT_FALSE(noise_reducer_active(nr)) << c.what;
    auto l = test::gaussian_noise(3000, 1, 0.3f), r = test::gaussian_noise(3000, 2, 0.3f);
    const auto l0 = l, r0 = r;
    run_blocks(nr, l, r);
    // memcmp compares raw bytes, so even a change in a float's bit pattern that == would miss
    // fails the test; l.size() * 4 relies on a 4-byte float.
    EXPECT_EQ(0, std::memcmp(l.data(), l0.data(), l.size() * 4)) << c.what;
    EXPECT_EQ(0, std::memcmp(r.data(), r0.data(), r.size() * 4)) << c.what;
    // A zero fill and an untouched ring show that inactive calls neither buffered the input nor
    // added delay.
    EXPECT_EQ(nr.fill, 0u) << c.what;
    EXPECT_EQ(nr.ring_left[2047], 0.0f) << c.what;
  }
}

TEST(NoiseReducer, ZeroProfileReturnsTheInputDelayedByTheSize) {
  const auto zero = flat_profile(2048, 1025, 0.0f);
  NoiseReducer nr = enabled_reducer(zero);
  ASSERT_TRUE(noise_reducer_active(nr));
  const auto in_l = test::gaussian_noise(12000, 3, 0.3f),
             in_r = test::gaussian_noise(12000, 4, 0.1f);
  auto l = in_l, r = in_r;
  run_blocks(nr, l, r);
  // No output exists until a full frame has been gathered, so the first 512-sample hop is written
  // as exact zeros.
  for (std::size_t i = 0; i < 512; ++i) {
    ASSERT_EQ(l[i], 0.0f) << i;  // the first hop is exactly silent
    ASSERT_EQ(r[i], 0.0f) << i;
  }
  for (std::size_t i = 0; i < l.size(); ++i) {
    // With a zero floor every gain stays at 1, so overlap-add rebuilds the input shifted by the
    // 2048-sample size, to within float rounding.
    const float want_l = i < 2048 ? 0.0f : in_l[i - 2048];
    const float want_r = i < 2048 ? 0.0f : in_r[i - 2048];
    ASSERT_NEAR(l[i], want_l, 2e-6f) << i;
    ASSERT_NEAR(r[i], want_r, 2e-6f) << i;
  }
}

TEST(NoiseReducer, TargetGainAtOneAndTwoTimesTheThreshold) {
  // One analysis frame on a known input; bins 100 and 200 get a floor equal
  // to (and half of) their own magnitude, with sensitivity 2 so the threshold
  // is exact.
  NoiseReducer probe = noise_reducer_new(2048);
  std::vector<float> x(512);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = 0.5f * std::sin(0.3f * float(i)) + 0.2f * std::sin(0.61f * float(i));
  }
  FftBuffer<Complex> in(2048), spec(2048);
  for (std::size_t j = 0; j < 512; ++j) {
    in[1536 + j] = Complex(x[j] * probe.window[1536 + j], 0.0f);
  }
  probe.fft.forward(in.data(), spec.data());
  auto mag = [&](std::size_t k) { return std::hypot(spec[k].real(), spec[k].imag()); };

  auto profile = std::make_shared<NoiseProfile>();
  profile->fft_size = 2048;
  profile->bin_floor.assign(1025, 0.0f);
  profile->bin_floor[100] = mag(100) / 2.0f;  // threshold = magnitude
  profile->bin_floor[200] = mag(200) / 4.0f;  // magnitude = twice the threshold
  NoiseReducer nr = enabled_reducer(profile, 20);
  // Zero smoothing keeps neighbouring bins from mixing, so bins 100 and 200 can be checked on
  // their own.
  nr.settings.sensitivity = 2.0f;
  nr.settings.freq_smoothing_bins = 0;
  auto l = x, r = x;
  noise_reduction_process(nr, l, r);
  // A 20 dB reduction gives a floor gain g of 0.1. Bin 100 targets g, so 0.28 × 0.1 + 0.72 =
  // 0.748. Bin 200 targets halfway between g and 1, which is 0.55, so 0.28 × 0.55 + 0.72 = 0.874.
  const float g = std::pow(10.0f, -20.0f / 20.0f);
  // Time smoothing from 1 toward a lower target: 0.28 * target + 0.72.
  EXPECT_FLOAT_EQ(nr.gains[100], 0.28f * g + 0.72f);
  EXPECT_FLOAT_EQ(nr.gains[200], 0.28f * (g + (1.0f - g) / 2.0f) + 0.72f);
  EXPECT_EQ(nr.smoothed_freq[100], nr.gains[100]);
  // After a single 512-frame block, one hop of output is ready.
  EXPECT_EQ(nr.available, 512u);
}

TEST(NoiseReducer, SettingClampsAndSteadyReduction) {
  // A floor far above the signal pulls every bin to the floor gain.
  auto render = [](float reduction, float sensitivity, std::uint64_t smoothing) {
    auto profile = std::make_shared<NoiseProfile>();
    profile->fft_size = 2048;
    profile->bin_floor.resize(1025);
    for (std::size_t k = 0; k < 1025; ++k) {
      profile->bin_floor[k] = 2.0f + std::sin(0.05f * float(k)) * 1.5f;
    }
    NoiseReducer nr = enabled_reducer(profile, reduction);
    nr.settings.sensitivity = sensitivity;
    nr.settings.freq_smoothing_bins = smoothing;
    auto l = test::gaussian_noise(16384, 5, 0.3f), r = test::gaussian_noise(16384, 6, 0.3f);
    run_blocks(nr, l, r);
    return l;
  };
  // Equal outputs show the clamps: reduction tops out at 48 dB, sensitivity stays within [0.25, 8]
  // and frequency smoothing stops at 6 bins. Smoothing 0 and 1 differ, so 0 is not raised.
  EXPECT_EQ(render(60, 2, 2), render(48, 2, 2));
  EXPECT_EQ(render(12, 0.01f, 2), render(12, 0.25f, 2));
  EXPECT_EQ(render(12, 50, 2), render(12, 8, 2));
  EXPECT_EQ(render(12, 2, 10), render(12, 2, 6));
  EXPECT_NE(render(12, 2, 0), render(12, 2, 1));

  auto big = std::make_shared<NoiseProfile>();
  big->fft_size = 2048;
  // A floor of 1e6 lies far above every bin, so each bin settles at the floor gain, and a 12 dB
  // reduction should leave output RMS about 0.251 of input.
  big->bin_floor.assign(1025, 1e6f);
  NoiseReducer nr = enabled_reducer(big, 12);
  const auto in = test::gaussian_noise(24576, 7, 0.3f);
  auto l = in, r = in;
  run_blocks(nr, l, r);
  double out_e = 0, in_e = 0;
  // Starting at 16384 skips the fill and smoothing ramp, and each output sample is compared with
  // the input from 2048 samples earlier to cancel the delay.
  for (std::size_t i = 16384; i < l.size(); ++i) {
    out_e += double(l[i]) * l[i];
    in_e += double(in[i - 2048]) * in[i - 2048];
  }
  EXPECT_NEAR(std::sqrt(out_e / in_e), std::pow(10.0, -12.0 / 20.0), 0.01);

  // Reset empties the ring and accumulators and puts every gain and smoothing value back to 1.
  noise_reducer_reset(nr);
  EXPECT_EQ(nr.fill, 0u);
  EXPECT_EQ(nr.available, 0u);
  EXPECT_EQ(nr.gains[7], 1.0f);
  EXPECT_EQ(nr.smoothed_time[7], 1.0f);
  EXPECT_EQ(nr.acc_left[3], 0.0f);
  EXPECT_EQ(nr.ring_right[2047], 0.0f);
}

}  // namespace
}  // namespace vorlane::dsp
