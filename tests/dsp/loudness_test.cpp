#include "dsp/loudness.hpp"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace vorlane::dsp {
namespace {

struct Stereo {
  std::vector<float> l, r;
};

Stereo sine(std::size_t n, double freq, double rate, double amp) {
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    s.l[i] = s.r[i] = static_cast<float>(
        amp * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate));
  }
  return s;
}

// Noise, optionally tilted toward low frequencies by a one-pole low pass.
Stereo noise(std::size_t n, double amp, float smoothing, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> d(0.0f, 1.0f);
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  float yl = 0.0f, yr = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    yl = smoothing * yl + (1.0f - smoothing) * d(gen);
    yr = smoothing * yr + (1.0f - smoothing) * d(gen);
    s.l[i] = static_cast<float>(amp) * yl;
    s.r[i] = static_cast<float>(amp) * yr;
  }
  return s;
}

// Bass, a chord with harmonics, decaying notes, hi-hat bursts and a quiet
// passage: a rough stand-in for music, with a dynamic range the gates see.
Stereo music_like(double rate, double seconds, unsigned seed) {
  const auto n = static_cast<std::size_t>(rate * seconds);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37};
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double beat = std::fmod(t, 0.5);
    const double env = std::exp(-6.0 * beat);
    const double note = notes[static_cast<std::size_t>(t / 0.5) % 5];
    double v = 0.3 * std::sin(2.0 * std::numbers::pi * 55.0 * t);
    for (int h = 1; h <= 4; ++h) {
      v += env * 0.15 / h * std::sin(2.0 * std::numbers::pi * note * h * t);
    }
    const double hat = std::fmod(t, 0.25) < 0.02 ? 0.08 * u(gen) : 0.0;
    const double section = (t > seconds * 0.6 && t < seconds * 0.8) ? 0.05 : 1.0;
    s.l[i] = static_cast<float>(section * (v + hat));
    s.r[i] = static_cast<float>(section * (0.8 * v - hat));
  }
  return s;
}

double ebur128_integrated(const Stereo& s, unsigned rate) {
  ebur128_state* st = ebur128_init(2, rate, EBUR128_MODE_I);
  std::vector<float> inter(2 * s.l.size());
  for (std::size_t i = 0; i < s.l.size(); ++i) {
    inter[2 * i] = s.l[i];
    inter[2 * i + 1] = s.r[i];
  }
  ebur128_add_frames_float(st, inter.data(), s.l.size());
  double out = 0.0;
  ebur128_loudness_global(st, &out);
  ebur128_destroy(&st);
  return out;
}

TEST(Loudness, KFilterAt48kMatchesTheReferenceValues) {
  const LoudnessKFilter k = loudness_k_filter(48000.0f);
  EXPECT_NEAR(k.shelf.b0, 1.529305f, 2e-6f);
  EXPECT_NEAR(k.shelf.b1, -2.636123f, 2e-6f);
  EXPECT_NEAR(k.shelf.b2, 1.158485f, 2e-6f);
  EXPECT_NEAR(k.shelf.a1, -1.653778f, 2e-6f);
  EXPECT_NEAR(k.shelf.a2, 0.705444f, 2e-6f);
  EXPECT_NEAR(k.high_pass.b0, 0.995030f, 2e-6f);
  EXPECT_NEAR(k.high_pass.b1, -1.990060f, 2e-6f);
  EXPECT_NEAR(k.high_pass.b2, 0.995030f, 2e-6f);
  EXPECT_NEAR(k.high_pass.a1, -1.990047f, 2e-6f);
  EXPECT_NEAR(k.high_pass.a2, 0.990072f, 2e-6f);
}

TEST(Loudness, FullScale997HzSine) {
  const Stereo s = sine(48000 * 3, 997.0, 48000.0, 1.0);
  const LoudnessMeasurement m = measure_loudness(s.l, s.r, 48000);
  EXPECT_NEAR(m.integrated_lufs, -0.26f, 0.01f);
  EXPECT_NEAR(m.peak_dbfs, 0.0f, 0.01f);
  // -20 dBFS reads 20 LU lower.
  const Stereo q = sine(48000 * 3, 997.0, 48000.0, 0.1);
  EXPECT_NEAR(measure_loudness(q.l, q.r, 48000).integrated_lufs, -20.26f, 0.01f);
}

TEST(Loudness, StopsWhenItsFlagIsSeenSet) {
  // A closed window's measurement gives up instead of analysing the rest.
  const Stereo s = sine(48000 * 3, 997.0, 48000.0, 1.0);
  std::atomic<bool> cancel{false};
  EXPECT_NEAR(measure_loudness(s.l, s.r, 48000, &cancel).integrated_lufs, -0.26f, 0.01f);
  cancel.store(true);
  EXPECT_EQ(measure_loudness(s.l, s.r, 48000, &cancel).integrated_lufs, -120.0f);
}

TEST(Loudness, StopsAtTheStepAfterAnotherThreadSetsTheFlag) {
  // The window closed while a long range is being analysed: the analysis
  // sees the flag at its next 0.1 s step instead of running to the end. The
  // step hook hands over to the closing thread and resumes once the flag is
  // set, so whatever it is told of later was analysed after the flag.
  const Stereo s = sine(8000 * 60, 997.0, 8000.0, 0.5);
  constexpr std::size_t kSetAfter = 10;
  std::atomic<bool> cancel{false};
  std::promise<void> under_way;
  std::promise<void> flag_set;
  std::future<void> hook_called = under_way.get_future();
  std::future<void> flag_seen = flag_set.get_future();
  std::thread closer([&] {
    // Bounded: a hook that never comes fails below instead of hanging.
    (void)hook_called.wait_for(std::chrono::seconds(10));
    cancel.store(true, std::memory_order_relaxed);
    flag_set.set_value();
  });
  bool handed_over = false;
  std::size_t steps_after_the_flag = 0;
  const LoudnessMeasurement m = measure_loudness(s.l, s.r, 8000, &cancel, [&](std::size_t steps) {
    if (steps == kSetAfter) {
      under_way.set_value();
      handed_over = flag_seen.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    } else if (steps > kSetAfter) {
      ++steps_after_the_flag;
    }
  });
  closer.join();
  ASSERT_TRUE(handed_over);
  EXPECT_EQ(steps_after_the_flag, 0u);
  EXPECT_EQ(m.integrated_lufs, -120.0f);
}

TEST(Loudness, SilenceAndEmptyInputs) {
  const float tiny = 9e-7f;
  const std::vector<float> empty;
  const std::vector<float> quiet(48000, tiny);
  const std::vector<float> zeros(48000, 0.0f);
  const std::vector<float> nan(100, std::numeric_limits<float>::quiet_NaN());
  struct Case {
    std::vector<float> l, r;
  };
  const Case cases[] = {{empty, empty}, {empty, quiet}, {quiet, quiet}, {zeros, quiet}, {nan, nan}};
  for (const auto& c : cases) {
    const LoudnessMeasurement m = measure_loudness(c.l, c.r, 48000);
    EXPECT_EQ(m.integrated_lufs, -120.0f);
    EXPECT_EQ(m.peak_dbfs, -120.0f);
  }
}

TEST(Loudness, PeakOfExactly1e6IsMeasured) {
  // 1e-6 at 1 kHz: the peak reads -120, the loudness is measured (and gated away).
  Stereo s = sine(48000, 1000.0, 48000.0, 1e-6);
  s.l[12] = s.r[12] = 1e-6f;
  const LoudnessMeasurement m = measure_loudness(s.l, s.r, 48000);
  EXPECT_EQ(m.peak_dbfs, -120.0f);
  EXPECT_EQ(m.integrated_lufs, -120.0f);  // far below the -70 gate
  // A short input of that level is not gated: the ungated mean is returned.
  const Stereo shorter = sine(4000, 1000.0, 48000.0, 1e-5);
  const LoudnessMeasurement sm = measure_loudness(shorter.l, shorter.r, 48000);
  EXPECT_GT(sm.integrated_lufs, -120.0f);
  EXPECT_LT(sm.integrated_lufs, -90.0f);
}

TEST(Loudness, ShortInputGetsTheUngatedMean) {
  // Fewer frames than one 400 ms block: the mean over all frames.
  const Stereo s = sine(19199, 997.0, 48000.0, 1.0);
  EXPECT_NEAR(measure_loudness(s.l, s.r, 48000).integrated_lufs, -0.26f, 0.02f);
  // A sample rate below 8000 counts as 8000 (block of 3200 frames).
  const Stereo t = sine(3000, 500.0, 8000.0, 0.5);
  const LoudnessMeasurement a = measure_loudness(t.l, t.r, 100);
  const LoudnessMeasurement b = measure_loudness(t.l, t.r, 8000);
  EXPECT_EQ(a.integrated_lufs, b.integrated_lufs);
  EXPECT_GT(a.integrated_lufs, -10.0f);
}

TEST(Loudness, OnlyTheCommonLengthIsMeasured) {
  Stereo s = sine(48000, 997.0, 48000.0, 0.5);
  std::vector<float> longer = s.r;
  longer.resize(60000, 1.0f);  // a louder, full-scale tail on one side only
  const LoudnessMeasurement a = measure_loudness(s.l, longer, 48000);
  const LoudnessMeasurement b = measure_loudness(s.l, s.r, 48000);
  EXPECT_EQ(a.integrated_lufs, b.integrated_lufs);
  EXPECT_EQ(a.peak_dbfs, b.peak_dbfs);
  EXPECT_NEAR(a.peak_dbfs, -6.02f, 0.01f);
}

TEST(Loudness, RelativeGateDropsTheQuietPart) {
  // 10 s at -20 dBFS then 10 s at -45 dBFS. Of the 197 blocks, 97 are loud,
  // three straddle the step (3/4, 1/2 and 1/4 loud) and 97 are quiet, more
  // than 10 LU below the gated mean: only the first 100 count.
  const Stereo loud = sine(480000, 997.0, 48000.0, 0.1);
  const double q = std::pow(10.0, -25.0 / 10.0);  // power of the quiet stretch
  const Stereo quiet = sine(480000, 997.0, 48000.0, 0.1 * std::sqrt(q));
  Stereo both = loud;
  both.l.insert(both.l.end(), quiet.l.begin(), quiet.l.end());
  both.r.insert(both.r.end(), quiet.r.begin(), quiet.r.end());
  const float alone = measure_loudness(loud.l, loud.r, 48000).integrated_lufs;
  EXPECT_NEAR(alone, -20.26f, 0.01f);
  const double gated = (97.0 + 1.5 + 1.5 * q) / 100.0;
  const double ungated = (97.0 + 1.5 + 1.5 * q + 97.0 * q) / 197.0;
  const float both_lufs = measure_loudness(both.l, both.r, 48000).integrated_lufs;
  EXPECT_NEAR(both_lufs, alone + 10.0 * std::log10(gated), 0.005);
  EXPECT_GT(both_lufs, alone + 10.0 * std::log10(ungated) + 2.0);
}

TEST(Loudness, AbsoluteGateGivesMinus120WhenEveryBlockIsBelow70) {
  const Stereo s = sine(96000, 997.0, 48000.0, 0.0002);  // about -74 LUFS
  EXPECT_EQ(measure_loudness(s.l, s.r, 48000).integrated_lufs, -120.0f);
}

// libebur128 K-weights with the published filter, ours with the cookbook
// design for the actual rate. At 48 kHz the published coefficients are known,
// so the signal handed to libebur128 first goes through
// (our shelf / published shelf) x our high-pass pass-band gain: both then
// weigh the signal alike and what is left is gating and arithmetic.
Stereo matched_to_published_filter(const Stereo& s) {
  const LoudnessKFilter k = loudness_k_filter(48000.0f);
  struct Biquad {
    double b0, b1, b2, a1, a2, s1 = 0.0, s2 = 0.0;
    double run(double x) {
      const double y = b0 * x + s1;
      s1 = b1 * x - a1 * y + s2;
      s2 = b2 * x - a2 * y;
      return y;
    }
  };
  const double pb0 = 1.53512486, pb1 = -2.69169619, pb2 = 1.19839281;
  const double pa1 = -1.69065929, pa2 = 0.73248077;
  const double g = k.high_pass.b0;
  Stereo out{std::vector<float>(s.l.size()), std::vector<float>(s.r.size())};
  for (auto [in, dst] : {std::pair{&s.l, &out.l}, std::pair{&s.r, &out.r}}) {
    Biquad ours{k.shelf.b0, k.shelf.b1, k.shelf.b2, k.shelf.a1, k.shelf.a2};
    Biquad inverse{1.0 / pb0, pa1 / pb0, pa2 / pb0, pb1 / pb0, pb2 / pb0};
    for (std::size_t i = 0; i < in->size(); ++i) {
      (*dst)[i] = static_cast<float>(g * inverse.run(ours.run((*in)[i])));
    }
  }
  return out;
}

std::vector<std::pair<const char*, Stereo>> peer_signals(unsigned rate) {
  std::vector<std::pair<const char*, Stereo>> v;
  v.emplace_back("white noise", noise(rate * 6, 0.2, 0.0f, rate));
  v.emplace_back("low noise", noise(rate * 6, 0.5, 0.95f, rate + 1));
  v.emplace_back("music", music_like(rate, 10.0, rate + 2));
  return v;
}

TEST(Loudness, AgreesWithLibebur128OnceTheFiltersAreMatched) {
  for (const auto& [what, s] : peer_signals(48000)) {
    const float ours = measure_loudness(s.l, s.r, 48000).integrated_lufs;
    const double peer = ebur128_integrated(matched_to_published_filter(s), 48000);
    EXPECT_NEAR(ours, peer, 0.01) << what;
  }
}

// Unmatched, at several rates, the two stay within the filters' difference
// (ours reads 0.03 to 0.15 LU lower on these signals).
TEST(Loudness, StaysCloseToLibebur128AtSeveralRates) {
  for (unsigned rate : {32000u, 44100u, 48000u, 96000u}) {
    for (const auto& [what, s] : peer_signals(rate)) {
      const float ours = measure_loudness(s.l, s.r, rate).integrated_lufs;
      const double peer = ebur128_integrated(s, rate);
      EXPECT_NEAR(ours, peer - 0.09, 0.07) << what << " at " << rate;
    }
  }
}

}  // namespace
}  // namespace vorlane::dsp
