/*
 * These tests check time_stretch, which changes length and keeps pitch using WSOLA, and
 * varispeed_resample, which changes length and pitch together. time_stretch must match a plain
 * WSOLA reference bit for bit. Both are checked against the frequency of rendered sine tones and
 * against fixed rules: ratio clamps, a sample-rate floor, pass-through when the ratio is close to
 * 1, truncation to the shorter channel and empty input. The tone and measured_frequency helpers
 * produce and measure those test signals.
 */
#include "dsp/time_pitch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/numeric.hpp"
#include "support/test_signals.hpp"

namespace vorlane::dsp {
namespace {

// Computes a half-amplitude sine in double and rounds it to float only at the end, with an
// optional phase offset so two channels can differ.
std::vector<float> tone(std::size_t n, double freq, double rate, double phase = 0.0) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = static_cast<float>(
        0.5 * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate + phase));
  }
  return v;
}

// Frequency from rising zero crossings (linearly interpolated) over [from, to).
double measured_frequency(const std::vector<float>& x, std::size_t from, std::size_t to,
                          double rate) {
  // A negative first value marks that no crossing has been seen yet. Real crossing times are never
  // negative because they are at least from.
  double first = -1.0, last = -1.0;
  int count = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      // Places the crossing between samples by linear interpolation. For x[i-1] = -0.1 and x[i] =
      // 0.3, t = (i - 1) + 0.25.
      const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0) {
        first = t;
      }
      last = t;
      ++count;
    }
  }
  // Counts whole cycles between the first and last crossing. For example, 441 crossings spread
  // over 48000 samples give 440 * 48000 / 48000 = 440 Hz. With fewer than two crossings it returns
  // 0.
  return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

// WSOLA written out plainly, one candidate at a time, as the reference for the
// optimised search.
StereoChannels reference_wsola(const std::vector<float>& l, const std::vector<float>& r,
                               std::uint32_t rate, double ratio) {
  const std::size_t n = l.size();
  // A ratio above 1 shortens the output. For example, 30000 frames at 1.25 give 24000.
  const std::size_t out_len = static_cast<std::size_t>(std::round(n / ratio));
  // The grain is 40 ms of frames, at most 4096, and is rounded up to an even count so that the hop
  // is exactly half. At 48000 Hz, g = 1920 and h = 960.
  std::size_t g = std::min<std::size_t>(rate / 25, 4096);
  g += g % 2;
  const std::size_t h = g / 2;
  // The search radius is 12 ms of frames, at most one hop. That is 576 at 48000 Hz and 529 at
  // 44100 Hz.
  const std::size_t rad = std::min<std::size_t>(h, 12 * rate / 1000);
  // w is a Hann window. mid is a mono mix used only to choose grain positions; both channels are
  // then copied from the same chosen position.
  std::vector<float> w(g), mid(n);
  for (std::size_t k = 0; k < g; ++k) {
    w[k] = 0.5f * (1.0f - std::cos(dsp::kTwoPi * static_cast<float>(k) / static_cast<float>(g)));
  }
  for (std::size_t j = 0; j < n; ++j) {
    mid[j] = (l[j] + r[j]) * 0.5f;
  }
  // The buffers are padded by one grain so the last overlap-add stays in bounds. ws collects the
  // summed window weight at each output frame.
  std::vector<float> ol(out_len + g), orr(out_len + g), ws(out_len + g);
  // Adds the input grain starting at p, windowed, into output position x on both channels and into
  // the weight sum.
  auto add = [&](std::size_t p, std::size_t x) {
    for (std::size_t k = 0; k < g; ++k) {
      ol[x + k] += l[p + k] * w[k];
      orr[x + k] += r[p + k] * w[k];
      ws[x + k] += w[k];
    }
  };
  // The first grain is copied unmoved, from input 0 to output 0.
  add(0, 0);
  std::size_t prev = 0;
  // Each output hop looks for the input position whose start best matches t, the natural
  // continuation of the previous grain. The search is centred on c, the ideal position x * ratio.
  // The code assumes n >= g, so that last does not wrap.
  for (std::size_t x = h; x < out_len; x += h) {
    const std::size_t last = n - g;
    const std::size_t t = std::min(prev + h, last);
    // Clamping both t and c to last keeps every candidate grain inside the input.
    const std::size_t c = std::min<std::size_t>(std::llround(x * ratio), last);
    const std::size_t s = c > rad ? c - rad : 0, e = std::min(c + rad, last);
    // Scores a candidate by its normalized cross-correlation with the target over the first
    // half-grain, using every second sample. The 1e-10 term keeps silence from dividing by zero.
    auto score = [&](std::size_t m) {
      float num = 0.0f, den = 0.0f;
      for (std::size_t k = 0; k < h; k += 2) {
        num += mid[t + k] * mid[m + k];
        den += mid[m + k] * mid[m + k];
      }
      return num / std::sqrt(1e-10f + den);
    };
    // A coarse pass tests every second candidate. A fine pass then tests every candidate within 2
    // of the winner, still inside [s, e]. Because the comparison is strict, ties keep the earlier
    // position.
    float best = -std::numeric_limits<float>::infinity();
    std::size_t choice = c;
    for (std::size_t m = s; m <= e; m += 2) {
      if (const float sc = score(m); sc > best) {
        best = sc;
        choice = m;
      }
    }
    const std::size_t lo = std::max(s, choice >= 2 ? choice - 2 : 0), hi = std::min(choice + 2, e);
    for (std::size_t m = lo; m <= hi; ++m) {
      if (const float sc = score(m); sc > best) {
        best = sc;
        choice = m;
      }
    }
    prev = choice;
    add(prev, x);
  }
  // Dividing by the weight sum undoes the window overlap. Frames with almost no weight are left as
  // they are. This includes frame 0, where the Hann window is 0, so the output starts at 0.
  for (std::size_t i = 0; i < out_len; ++i) {
    if (ws[i] > 1e-4f) {
      ol[i] /= ws[i];
      orr[i] /= ws[i];
    }
  }
  ol.resize(out_len);
  orr.resize(out_len);
  return {ol, orr};
}

// The ratio goes through float before reaching the reference, so 0.8 and 1.0002 round the same way
// as in time_stretch and the results can match exactly.
TEST(TimeStretch, MatchesPlainWsolaAndHasTheRoundedLength) {
  struct Case {
    std::uint32_t rate;
    double ratio;
    std::size_t n;
  };
  // The cases cover shrinking and stretching, both ratio limits 0.25 and 4, and a ratio just far
  // enough from 1 to be processed.
  const Case cases[] = {{48000, 1.25, 30000}, {48000, 0.8, 20011}, {44100, 2.0, 17000},
                        {8000, 0.25, 5000},   {22050, 4.0, 40000}, {48000, 1.0002, 9000}};
  for (const auto& c : cases) {
    const std::vector<float> l = test::uniform_noise(c.n, 1, 0.5f),
                             r = test::uniform_noise(c.n, 2, 0.5f);
    const StereoChannels got = time_stretch(l, r, c.rate, static_cast<float>(c.ratio));
    const std::size_t expected_len = static_cast<std::size_t>(std::round(c.n / c.ratio));
    ASSERT_EQ(got.first.size(), expected_len) << c.rate << " " << c.ratio;
    ASSERT_EQ(got.second.size(), expected_len);
    const StereoChannels ref =
        reference_wsola(l, r, c.rate, static_cast<double>(static_cast<float>(c.ratio)));
    EXPECT_EQ(got.first, ref.first) << c.rate << " " << c.ratio;
    EXPECT_EQ(got.second, ref.second) << c.rate << " " << c.ratio;
    EXPECT_EQ(got.first[0], 0.0f);  // the first window value is 0
  }
}

// The same 440 Hz tone is stretched by four ratios. It is measured over the middle 80% of the
// output so the edges do not count, and must stay within 1%.
TEST(TimeStretch, StretchedSineKeepsItsFrequency) {
  const double rate = 48000.0;
  const std::vector<float> x = tone(96000, 440.0, rate);
  for (float ratio : {0.5f, 0.8f, 1.25f, 2.0f}) {
    const StereoChannels out = time_stretch(x, x, 48000, ratio);
    EXPECT_EQ(out.first, out.second);
    const std::size_t len = out.first.size();
    EXPECT_NEAR(measured_frequency(out.first, len / 10, len - len / 10, rate), 440.0, 440.0 * 0.01)
        << ratio;
  }
}

// r is 100 frames longer than l. Every result must behave as if r had only its first 9000 frames.
TEST(TimeStretch, RatioClampAndCopyRules) {
  const std::vector<float> l = test::uniform_noise(9000, 3, 0.5f);
  const std::vector<float> r =
      test::uniform_noise(9100, 4, 0.5f);  // longer side: extra frames ignored
  const std::vector<float> r_common(r.begin(), r.begin() + 9000);
  // Both functions share the same rules for ratio handling, NaN handling and length mismatch.
  for (auto* fn : {&time_stretch, &varispeed_resample}) {
    const StereoChannels copy = fn(l, r, 48000, 1.00005f);
    EXPECT_EQ(copy.first, l);
    EXPECT_EQ(copy.second, r_common);
    // A NaN ratio falls back to a plain copy, the same as a ratio within 0.00005 of 1.
    EXPECT_EQ(fn(l, r, 48000, std::numeric_limits<float>::quiet_NaN()).first, l);
    EXPECT_NE(fn(l, r, 48000, 1.0002f).first.size(), 0u);
    // A ratio of 10 is clamped to 4 and a ratio of 0.1 to 0.25. Each must give exactly the same
    // output as the clamped ratio run on the truncated right channel.
    EXPECT_EQ(fn(l, r, 48000, 10.0f), fn(l, r_common, 48000, 4.0f));
    EXPECT_EQ(fn(l, r, 48000, 0.1f), fn(l, r_common, 48000, 0.25f));
    EXPECT_TRUE(fn({}, r, 48000, 2.0f).first.empty());
    EXPECT_TRUE(fn(l, {}, 48000, 2.0f).second.empty());
  }
  // A rate below 8000 is taken as 8000.
  EXPECT_EQ(time_stretch(l, r, 100, 1.5f), time_stretch(l, r, 8000, 1.5f));
}

TEST(TimeStretch, ShortInputUsesLinearInterpolation) {
  // At 48000 Hz the grain is 1920 frames: 1983 frames interpolate, 1984 run WSOLA.
  const std::vector<float> x = test::uniform_noise(1983, 5, 0.5f);
  const double ratio = static_cast<double>(0.7f);
  const StereoChannels out = time_stretch(x, x, 48000, 0.7f);
  // round(1983 / 0.7) = round(2832.86) gives 2833 output frames.
  ASSERT_EQ(out.first.size(), static_cast<std::size_t>(std::round(1983 / ratio)));
  for (std::size_t k = 0; k < out.first.size(); ++k) {
    // Rebuilds the expected interpolation: read position k * ratio, with both it and the next
    // index clamped to the last frame, 1982.
    const double p = std::min(k * ratio, 1982.0);
    const auto i = static_cast<std::size_t>(p);
    const std::size_t j = std::min<std::size_t>(i + 1, 1982);
    ASSERT_FLOAT_EQ(out.first[k], x[i] + (x[j] - x[i]) * static_cast<float>(p - i)) << k;
  }
  // Interpolation has no window, so its first frame equals x[0] and is not 0. One more input frame
  // switches to WSOLA, whose first frame is 0.
  EXPECT_NE(out.first[0], 0.0f);
  const std::vector<float> y = test::uniform_noise(1984, 5, 0.5f);
  EXPECT_EQ(time_stretch(y, y, 48000, 0.7f).first[0], 0.0f);

  // A single frame at ratio 0.5 gives round(1 / 0.5) = 2 frames. Both read frame 0 because the
  // position is clamped.
  const std::vector<float> one{0.375f};
  const StereoChannels two = time_stretch(one, one, 48000, 0.5f);
  EXPECT_EQ(two.first, (std::vector<float>{0.375f, 0.375f}));
}

TEST(Varispeed, ChangesLengthAndPitchByTheRatio) {
  const double rate = 48000.0;
  const std::vector<float> x = tone(48000, 1000.0, rate);
  const std::vector<float> y = tone(48000, 1000.0, rate, 1.0);
  struct Case {
    float ratio;
    std::size_t len;
  };
  // Length = round(n * rate / round(rate * ratio)).
  const Case cases[] = {{2.0f, 24000}, {0.5f, 96000}, {1.25f, 38400}, {0.8f, 60000}};
  // The target rate is rounded first. For 1.25, round(48000 * 1.25) = 60000, and 48000 * 48000 /
  // 60000 = 38400 frames. The tone must also scale from 1000 Hz to 1250 Hz, within 0.1%.
  for (const auto& c : cases) {
    const StereoChannels out = varispeed_resample(x, y, 48000, c.ratio);
    ASSERT_EQ(out.first.size(), c.len) << c.ratio;
    ASSERT_EQ(out.second.size(), c.len);
    const double f = measured_frequency(out.first, c.len / 10, c.len - c.len / 10, rate);
    EXPECT_NEAR(f, 1000.0 * c.ratio, 1000.0 * c.ratio * 0.001) << c.ratio;
  }
}

TEST(Varispeed, LowRateSlowDownClampsToPassThrough) {
  const std::vector<float> l = test::uniform_noise(3000, 6, 0.5f),
                           r = test::uniform_noise(3000, 7, 0.5f);
  // The requested target rate, 8000 * 0.5 = 4000, is below the 8000 Hz floor, and the output must
  // equal the input exactly.
  const StereoChannels out = varispeed_resample(l, r, 8000, 0.5f);
  EXPECT_EQ(out.first, l);
  EXPECT_EQ(out.second, r);
}

}  // namespace
}  // namespace vorlane::dsp
