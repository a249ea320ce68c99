/*
 * These tests check the lookahead true-peak limiter. The make helper sets the rate and settings
 * and then calls limiter_prepare, which sizes the delay line and window from them. run_blocks then
 * feeds audio in place in 512-frame spans. A separate TruePeakDetector re-measures the output so
 * the ceiling can be checked from outside the limiter. The other tests pin the fixed 77-frame
 * delay at 48000 Hz, the clamps on every setting, auto-release timing, and what reset and disable
 * leave in the limiter's state.
 */
#include "dsp/true_peak_limiter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vorlane::dsp {
namespace {

// Setting fields and then calling limiter_prepare matters: the prepare step reads rate and
// settings to size the buffers, so changing rate afterwards would not resize them.
TruePeakLimiter make(float rate, float drive_db, float ceiling_dbtp, float release_ms = 80,
                     bool auto_release = true) {
  TruePeakLimiter lim;
  lim.rate = rate;
  lim.settings.enabled = true;
  lim.settings.input_drive_db = drive_db;
  lim.settings.ceiling_dbtp = ceiling_dbtp;
  lim.settings.release_ms = release_ms;
  lim.settings.auto_release = auto_release;
  limiter_prepare(lim);
  return lim;
}

// Processes the buffers in place, block by block. The last block is shorter when the length is not
// a multiple of 512, so state must carry over correctly between blocks of any size.
void run_blocks(TruePeakLimiter& lim, std::vector<float>& l, std::vector<float>& r) {
  for (std::size_t off = 0; off < l.size(); off += 512) {
    const std::size_t n = std::min<std::size_t>(512, l.size() - off);
    limiter_process(lim, std::span(l).subspan(off, n), std::span(r).subspan(off, n));
  }
}

TEST(TruePeakLimiter, LookaheadTable) {
  struct Case {
    float rate;
    std::uint64_t lookahead;
  };
  // These values fit 1.5 ms of frames with a minimum of 16 and a maximum of 256. For example,
  // 44100 * 0.0015 = 66.15 gives 66, 8000 Hz gives 12, raised to 16, and 192000 Hz gives 288,
  // capped to 256.
  for (const Case& c : {Case{8000, 16}, Case{44100, 66}, Case{48000, 72}, Case{96000, 144},
                        Case{192000, 256}, Case{384000, 256}}) {
    EXPECT_EQ(limiter_lookahead(c.rate), c.lookahead) << c.rate;
    TruePeakLimiter lim = make(c.rate, 0, -1);
    // Each delay line holds lookahead + 5 frames. At 48000 Hz that is 77, which matches the delay
    // seen in the later tests.
    EXPECT_EQ(lim.line_left.size(), c.lookahead + 5);
    EXPECT_EQ(lim.window.size(), c.lookahead);
  }
}

TEST(TruePeakLimiter, NeverExceedsTheCeilingOnLoudRandomInput) {
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.5f);
  std::uniform_real_distribution<float> pick(0.0f, 1.0f);
  // Each trial picks a drive from 0 to 24 dB, a ceiling from -6 to -0.1 dBTP and a release from 10
  // to 210 ms, and alternates auto-release on and off.
  for (int trial = 0; trial < 12; ++trial) {
    const float drive = 24.0f * pick(rng);
    const float ceiling_dbtp = -6.0f + 5.9f * pick(rng);
    TruePeakLimiter lim = make(48000, drive, ceiling_dbtp, 10 + 200 * pick(rng), trial % 2 == 0);
    // Noise with bursts and a few isolated spikes, the hard case for a limiter.
    std::vector<float> l(24000), r(24000);
    for (std::size_t i = 0; i < l.size(); ++i) {
      const float burst = (i / 3000) % 2 ? 2.0f : 0.3f;
      l[i] = burst * noise(rng);
      r[i] = burst * noise(rng);
      // Every 4999th frame gets a ±4 spike between the bursts, so isolated peaks are tested as
      // well as dense ones.
      if (i % 4999 == 0) {
        l[i] = 4.0f;
        r[i] = -4.0f;
      }
    }
    run_blocks(lim, l, r);
    // A new detector measures the output from outside the limiter, so the check does not rely on
    // the limiter's own readings.
    TruePeakDetector measure;
    float tp = 0;
    for (std::size_t i = 0; i < l.size(); ++i) {
      tp = std::max(tp, true_peak_detect(measure, l[i], r[i]));
    }
    EXPECT_LE(20 * std::log10(tp), ceiling_dbtp) << trial << " drive " << drive;
  }
}

TEST(TruePeakLimiter, QuietSignalPassesBitExactDelayed) {
  TruePeakLimiter lim = make(48000, 0, -1);
  std::vector<float> in(3000);
  for (std::size_t i = 0; i < in.size(); ++i) {
    in[i] = 0.3f * std::sin(0.031f * float(i)) + 0.1f * std::sin(0.7f * float(i));
  }
  std::vector<float> l = in, r = in;
  run_blocks(lim, l, r);
  for (std::size_t i = 0; i < in.size(); ++i) {
    // The signal peaks near 0.4, well under the -1 dBTP ceiling of about 0.891, so no gain is
    // applied. The output is the input delayed by 77 frames, with zeros for the first 77.
    ASSERT_EQ(l[i], i < 77 ? 0.0f : in[i - 77]) << i;
  }
  EXPECT_EQ(lim.gain_reduction_db, 0.0f);
  // 20 * log10(0.4) is about -7.96 dB.
  EXPECT_NEAR(lim.output_true_peak_db, 20 * std::log10(0.4f), 0.2f);
}

TEST(TruePeakLimiter, GainFallsBeforeASinglePeakLeaves) {
  TruePeakLimiter lim = make(48000, 0, -1);
  std::vector<float> l(2048, 0.5f), r(2048, 0.5f);
  l[1000] = 1.0f;
  run_blocks(lim, l, r);
  // The limiter aims 0.05 dB below the set ceiling: 10^(-1.05 / 20) is about 0.886.
  const float ceiling = std::pow(10.0f, -1.05f / 20.0f);
  // The peak entered at frame 1000 and leaves at 1077. The gain is still unity 73 frames before it
  // leaves and has dropped 70 frames before, so the gain ramp spans the lookahead.
  EXPECT_EQ(l[1077 - 73], 0.5f);  // untouched until the peak is detected
  EXPECT_LT(l[1077 - 70], 0.5f);  // then the gain falls, ahead of the peak
  EXPECT_LE(l[1077], ceiling);
  EXPECT_GT(l[1077], 0.8f);
  EXPECT_LT(lim.gain_reduction_db, -0.5f);
  EXPECT_GE(lim.gain_reduction_db, -80.0f);
}

TEST(TruePeakLimiter, SettingClamps) {
  auto render = [](float drive, float ceiling, float release, float amp) {
    TruePeakLimiter lim = make(48000, drive, ceiling, release);
    std::vector<float> l(4096), r(4096);
    for (std::size_t i = 0; i < l.size(); ++i) {
      l[i] = amp * std::sin(0.05f * float(i));
      r[i] = -l[i];
    }
    run_blocks(lim, l, r);
    return std::pair{l, lim};
  };
  // Drive is clamped to the range 0 to 24 dB.
  EXPECT_EQ(render(30, -1, 80, 0.9f).first, render(24, -1, 80, 0.9f).first);
  EXPECT_EQ(render(-5, -1, 80, 0.9f).first, render(0, -1, 80, 0.9f).first);
  // Release is clamped to the range 10 to 500 ms.
  EXPECT_EQ(render(3, -1, 5, 0.9f).first, render(3, -1, 10, 0.9f).first);
  EXPECT_EQ(render(3, -1, 1000, 0.9f).first, render(3, -1, 500, 0.9f).first);
  // Ceiling -0.1 or above limits at -0.15 dBTP; -10 at -6.05 dBTP.
  struct Case {
    float ceiling_dbtp, limit_db;
  };
  // The ceiling is clamped to the range -6 to -0.1 dBTP before the 0.05 dB margin is taken off,
  // which gives -0.15 and -6.05.
  for (const Case& c : {Case{0.0f, -0.15f}, Case{-0.1f, -0.15f}, Case{-10.0f, -6.05f}}) {
    auto [out, lim] = render(12, c.ceiling_dbtp, 80, 1.0f);
    float peak = 0;
    for (float x : out) {
      peak = std::max(peak, std::fabs(x));
    }
    // The sample peak must lie within the target and no more than 0.5 dB below it, so the limiter
    // neither overshoots nor over-reduces.
    EXPECT_LE(peak, std::pow(10.0f, c.limit_db / 20.0f) * 1.000001f) << c.ceiling_dbtp;
    EXPECT_GT(peak, std::pow(10.0f, (c.limit_db - 0.5f) / 20.0f)) << c.ceiling_dbtp;
  }
  // Huge input: the gain floor keeps the reading at -80 dB.
  auto [huge, lim] = render(24, -1, 80, 1e6f);
  // With a 1e6 input the gain hits its floor, so the reported reduction reads exactly -80 dB.
  EXPECT_FLOAT_EQ(lim.gain_reduction_db, -80.0f);
}

// Each call runs a loud burst, then 4800 frames (100 ms) of quiet input, and returns the gain at
// the end of the quiet part.
TEST(TruePeakLimiter, AutoReleaseIsFastAfterBriefPeaksAndSlowAfterDenseLimiting) {
  auto gain_after = [](std::size_t burst_frames) {
    TruePeakLimiter lim = make(48000, 0, -1, 200, true);
    std::vector<float> l(burst_frames, 0.0f), r(burst_frames, 0.0f);
    for (std::size_t i = 0; i < burst_frames; ++i) {
      l[i] = r[i] = 2.0f * std::sin(0.2f * float(i));
    }
    run_blocks(lim, l, r);
    std::vector<float> q(4800, 0.01f), q2(4800, 0.01f);
    run_blocks(lim, q, q2);
    return lim.gain;
  };
  const float brief = gain_after(256), dense = gain_after(96000);
  // After a 256-frame burst the gain recovers at least 0.2 more than after 96000 frames of
  // limiting. After the long run it stays below 0.7, so auto-release slows after sustained
  // limiting.
  EXPECT_GT(brief, dense + 0.2f);
  EXPECT_LT(dense, 0.7f);
}

TEST(TruePeakLimiter, DisabledAndReset) {
  TruePeakLimiter lim = make(48000, 6, -1);
  std::vector<float> l(1024, 0.9f), r(1024, 0.9f);
  run_blocks(lim, l, r);
  EXPECT_LT(lim.gain_reduction_db, 0.0f);
  // Reset returns the gain and the average gain to 1, rewinds the write index and the input
  // detector, and sets the output reading to its -120 dB floor. It keeps the 77-frame line but
  // fills it with zeros.
  limiter_reset(lim);
  EXPECT_EQ(lim.gain, 1.0f);
  EXPECT_EQ(lim.average_gain, 1.0f);
  EXPECT_EQ(lim.write_index, 0u);
  EXPECT_EQ(lim.input_detector.position, 0u);
  EXPECT_EQ(lim.output_true_peak_db, -120.0f);
  EXPECT_EQ(lim.line_left.size(), 77u);
  for (float v : lim.line_left) {
    ASSERT_EQ(v, 0.0f);
  }
  // When disabled, processing leaves the samples untouched and clears a stale gain-reduction
  // reading to 0.
  lim.settings.enabled = false;
  lim.gain_reduction_db = -3;
  std::vector<float> a{2.0f, -3.0f}, b{1.0f, 1.0f};
  limiter_process(lim, a, b);
  EXPECT_EQ(a, (std::vector<float>{2.0f, -3.0f}));
  EXPECT_EQ(lim.gain_reduction_db, 0.0f);
}

}  // namespace
}  // namespace vorlane::dsp
