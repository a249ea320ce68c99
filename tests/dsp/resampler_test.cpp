/*
 * These tests drive the resampler through the `run_stream` helper, which feeds input in chunks of
 * chosen sizes and then flushes, so streamed output can be compared with one-shot output. Input
 * comes from `sine`, which interleaves a tone with a per-channel phase offset, and `channel_of`
 * pulls one channel back out. The cases check several things: pass-through for equal rates, exact
 * output length, identical results across call sizes and instruction sets, and removal of the
 * converter delay. They also cover partial-frame handling, flush and reset reuse, channel
 * independence, and pass-band accuracy with stop-band rejection.
 */
#include "dsp/resampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace vorlane::dsp {
namespace {

// Feeds `input` in calls of the given sizes (in frames, cycling through the
// list), then flushes; returns everything produced.
std::vector<float> run_stream(Resampler& r, const std::vector<float>& input,
                              const std::vector<std::size_t>& call_frames) {
  // `out` is reused for every call; each `process` and `flush` replaces its contents, so every
  // result is appended to `all` at once.
  std::vector<float> all;
  std::vector<float> out;
  const std::size_t ch = r.channels();
  std::size_t pos = 0;
  std::size_t i = 0;
  while (pos < input.size()) {
    // Call sizes are counted in frames, so they are scaled by the channel count; with 2 channels a
    // size of 7 takes 14 samples, and the last call takes whatever remains, which may be a partial
    // frame.
    const std::size_t n = std::min(call_frames[i++ % call_frames.size()] * ch, input.size() - pos);
    r.process(std::span<const float>(input.data() + pos, n), out);
    all.insert(all.end(), out.begin(), out.end());
    pos += n;
  }
  // The flush delivers the tail the filter still holds, so the returned stream is complete.
  r.flush(out);
  all.insert(all.end(), out.begin(), out.end());
  return all;
}

std::vector<float> sine(std::size_t frames, std::size_t ch, double freq, double rate,
                        double amp = 0.5) {
  std::vector<float> v(frames * ch);
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::size_t c = 0; c < ch; ++c) {
      // Each channel is shifted by 0.3 rad, so a swapped or mixed-up channel gives different
      // numbers.
      v[i * ch + c] = static_cast<float>(
          amp * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate +
                         0.3 * static_cast<double>(c)));
    }
  }
  return v;
}

// This steps through the interleaved data with stride `ch`, starting at channel `c`.
std::vector<float> channel_of(const std::vector<float>& v, std::size_t ch, std::size_t c) {
  std::vector<float> out;
  for (std::size_t i = c; i < v.size(); i += ch) {
    out.push_back(v[i]);
  }
  return out;
}

TEST(Resampler, CutoffFactorsAndTaps) {
  // The values are compared exactly, so the cutoff must be reproduced to the last bit.
  EXPECT_EQ(resampler_cutoff(128), 0.8947277f);
  EXPECT_EQ(resampler_cutoff(256), 0.9470547f);
  EXPECT_EQ(resampler_sinc_len(ResamplerMode::Fast), 128u);
  EXPECT_EQ(resampler_sinc_len(ResamplerMode::Quality), 256u);
}

TEST(Resampler, EqualOrFlooredEqualRatesPassThroughBitIdentical) {
  struct Case {
    std::uint32_t in, out;
  };
  // Every pair here, including the unequal ones, must report pass-through with no delay to skip.
  const Case cases[] = {{48000, 48000}, {44100, 44100}, {4000, 6000}, {0, 8000}, {8000, 7999}};
  std::vector<float> input = sine(3001, 2, 440.0, 48000.0);
  input[17] = std::numeric_limits<float>::quiet_NaN();  // copied, not filtered
  // With 2 channels this makes 6003 samples: 3001 whole frames plus one lone sample, which must be
  // dropped.
  input.push_back(0.25f);                               // trailing partial frame
  for (const auto& c : cases) {
    for (auto mode : {ResamplerMode::Fast, ResamplerMode::Quality}) {
      Resampler r = resampler_new(2, c.in, c.out, 512, mode);
      EXPECT_TRUE(r.is_passthrough());
      EXPECT_EQ(r.delay_to_skip(), 0u);
      std::vector<float> out;
      resampler_process(r, input, out);
      ASSERT_EQ(out.size(), input.size() - 1) << c.in << "->" << c.out;
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (std::isnan(input[i])) {
          EXPECT_TRUE(std::isnan(out[i]));
        } else {
          ASSERT_EQ(out[i], input[i]) << i;
        }
      }
      // Pass-through holds nothing back, so the flush must produce nothing.
      resampler_flush(r, out);
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(Resampler, StreamLengthIsExactWhateverTheCallSizes) {
  struct Case {
    std::uint32_t in, out;
    std::size_t frames, expected;
  };
  // Output length is the input length scaled by out/in and rounded: 1000 frames at 44100 to 48000
  // give 1088.4, so 1088; 3 frames at 8000 to 44100 give 16.5, so 17; and one frame at 48000 to
  // 44100 gives 0.92, so 1.
  const Case cases[] = {
      {44100, 48000, 44100, 48000}, {48000, 44100, 48000, 44100}, {44100, 48000, 1000, 1088},
      {22050, 48000, 777, 1691},    {96000, 44100, 5000, 2297},   {8000, 44100, 3, 17},
      {48000, 8000, 5, 1},          {44100, 52917, 4410, 5292},   {768000, 8000, 100000, 1042},
      {8000, 768000, 100, 9600},    {48000, 44100, 1, 1},
  };
  // `1u << 30` means the whole input in one call; 511, 512 and 513 sit on either side of the
  // 512-frame chunk, and the mixed list varies the size from call to call.
  const std::vector<std::vector<std::size_t>> chunkings = {
      {1u << 30}, {1}, {7}, {511}, {512}, {513}, {1024, 3, 1500}, {4410}};
  for (const auto& c : cases) {
    const std::vector<float> input = sine(c.frames, 2, 997.0, c.in);
    for (auto mode : {ResamplerMode::Fast, ResamplerMode::Quality}) {
      const std::size_t chunk = mode == ResamplerMode::Fast ? 512 : 1024;
      Resampler ref(2, c.in, c.out, chunk, mode);
      // The reference is the whole input in a single call.
      const std::vector<float> expected = run_stream(ref, input, {1u << 30});
      ASSERT_EQ(expected.size(), 2 * c.expected) << c.in << "->" << c.out << " " << c.frames;
      for (const auto& calls : chunkings) {
        Resampler r(2, c.in, c.out, chunk, mode);
        const std::vector<float> got = run_stream(r, input, calls);
        // The fixed internal chunking makes the values independent of call sizes.
        ASSERT_EQ(got, expected) << c.in << "->" << c.out << " calls of " << calls[0];
      }
    }
  }
}

// Every inner loop this CPU runs gives the portable loop's output bit for bit:
// rate pairs with a kernel per phase and pairs that interpolate one per frame
// (44100 -> 52917 has 17639 phases), both modes, one to three channels.
TEST(Resampler, EveryInstructionSetMatchesThePortableLoop) {
  struct Case {
    std::uint32_t in, out;
    std::size_t frames;
  };
  const Case cases[] = {
      {44100, 48000, 20000}, {48000, 44100, 20000},  {22050, 48000, 777},
      {96000, 44100, 5000},  {8000, 44100, 3},       {48000, 8000, 5},
      {44100, 52917, 4410},  {768000, 8000, 100000}, {8000, 768000, 100},
  };
  // A fixed seed makes any mismatch reproducible.
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> noise(-0.4f, 0.4f);
  // Portable must come first, so it is the baseline every other entry is compared against.
  ASSERT_EQ(sinc_supported_isas().front(), SincIsa::Portable);
  for (const auto& c : cases) {
    for (std::size_t ch : {1u, 2u, 3u}) {
      std::vector<float> input = sine(c.frames, ch, 997.0, c.in);
      for (float& v : input) {
        // The noise makes the input broadband, so a difference in any kernel tap changes some
        // output bits.
        v += noise(gen);
      }
      for (auto mode : {ResamplerMode::Fast, ResamplerMode::Quality}) {
        const std::size_t chunk = mode == ResamplerMode::Fast ? 512 : 1024;
        Resampler ref(ch, c.in, c.out, chunk, mode, SincIsa::Portable);
        const std::vector<float> expected = run_stream(ref, input, {700});
        for (SincIsa isa : sinc_supported_isas()) {
          Resampler r(ch, c.in, c.out, chunk, mode, isa);
          ASSERT_EQ(run_stream(r, input, {700}), expected)
              << sinc_isa_name(isa) << " " << c.in << "->" << c.out << " ch " << ch << " mode "
              << int(mode);
        }
      }
    }
  }
}

// An impulse comes out at its scaled position: the converter's delay is gone.
TEST(Resampler, ImpulseLandsAtScaledPosition) {
  struct Case {
    std::uint32_t in, out;
  };
  const Case cases[] = {{44100, 48000}, {48000, 44100}, {22050, 48000}, {44100, 52917}};
  for (const auto& c : cases) {
    for (auto mode : {ResamplerMode::Fast, ResamplerMode::Quality}) {
      std::vector<float> input(4000, 0.0f);
      const std::size_t at = 1000;
      input[at] = 1.0f;
      Resampler r(1, c.in, c.out, 512, mode);
      const std::vector<float> out = run_stream(r, input, {300});
      // This finds the index of the largest output sample.
      std::size_t best = 0;
      for (std::size_t i = 1; i < out.size(); ++i) {
        if (out[i] > out[best]) {
          best = i;
        }
      }
      // Sub-frame peak by a parabola through the three highest points.
      const double ym = out[best - 1], y0 = out[best], yp = out[best + 1];
      // The vertex of the parabola through the three points lies `0.5*(ym-yp)/(ym-2*y0+yp)` frames
      // from `best`; for ym=yp=0.5 and y0=1 the offset is 0.
      const double peak = static_cast<double>(best) + 0.5 * (ym - yp) / (ym - 2.0 * y0 + yp);
      // For 44100 to 48000 the impulse at 1000 should land at 1088.44 output frames.
      const double expected = static_cast<double>(at) * c.out / c.in;
      EXPECT_NEAR(peak, expected, 0.25) << c.in << "->" << c.out;
    }
  }
}

TEST(Resampler, ShortCallsWaitAndPartialFramesAreIgnored) {
  Resampler r(2, 44100, 48000, 512, ResamplerMode::Fast);
  // `out` is pre-filled, so the test also shows that `process` clears it.
  std::vector<float> out{1.0f, 2.0f};
  const std::vector<float> five{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  // With 2 channels, five samples are two whole frames plus one sample that is not counted.
  r.process(five, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(r.input_frames_total(), 2u);
  r.flush(out);
  EXPECT_EQ(out.size(), 2u * 2u);  // round(2 * 48000 / 44100) = 2 frames
  // The flush empties the pending input, so the input count drops back to 0.
  EXPECT_EQ(r.input_frames_total(), 0u);
}

TEST(Resampler, FlushWithoutInputAndSecondFlushAreEmpty) {
  Resampler r(2, 48000, 44100, 1024, ResamplerMode::Quality);
  // `out` is pre-filled, so the test shows that a flush with nothing fed clears it.
  std::vector<float> out{1.0f};
  r.flush(out);
  EXPECT_TRUE(out.empty());
  const std::vector<float> input = sine(3000, 2, 500.0, 48000.0);
  r.process(input, out);
  r.flush(out);
  EXPECT_FALSE(out.empty());
  // The first flush consumed everything, so a second one has nothing left and the output total is
  // back at 0.
  r.flush(out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(r.output_frames_total(), 0u);
}

TEST(Resampler, ReuseAfterFlushOrResetEqualsFreshConverter) {
  const std::vector<float> a = sine(5000, 2, 3000.0, 44100.0, 0.9);
  const std::vector<float> b = sine(7000, 2, 440.0, 44100.0);
  for (auto mode : {ResamplerMode::Fast, ResamplerMode::Quality}) {
    Resampler fresh(2, 44100, 48000, 512, mode);
    const std::vector<float> expected = run_stream(fresh, b, {1000});

    Resampler reused(2, 44100, 48000, 512, mode);
    // After a full stream ending in a flush, the same object must behave exactly like a new one.
    run_stream(reused, a, {333});
    EXPECT_EQ(run_stream(reused, b, {1000}), expected);

    Resampler reset(2, 44100, 48000, 512, mode);
    std::vector<float> out;
    reset.process(a, out);  // leaves pending input and history behind
    resampler_reset(reset);
    EXPECT_EQ(reset.delay_to_skip(), fresh.delay_to_skip());
    EXPECT_EQ(run_stream(reset, b, {1000}), expected);
  }
}

TEST(Resampler, DelayToSkipIsHalfTheSincInOutputFrames) {
  // The delay is half the sinc length, in input frames, converted to output frames and floored:
  // Fast has 128 taps, so 64 × 48000/44100 = 69.7, giving 69; Quality 48000 to 44100 gives 128 ×
  // 0.91875 = 117.6, giving 117; and 8000 to 768000 gives 128 × 96 = 12288.
  EXPECT_EQ(Resampler(2, 44100, 48000, 512, ResamplerMode::Fast).delay_to_skip(), 69u);
  EXPECT_EQ(Resampler(2, 44100, 48000, 1024, ResamplerMode::Quality).delay_to_skip(), 139u);
  EXPECT_EQ(Resampler(2, 48000, 44100, 1024, ResamplerMode::Quality).delay_to_skip(), 117u);
  EXPECT_EQ(Resampler(2, 8000, 768000, 1024, ResamplerMode::Quality).delay_to_skip(), 12288u);
}

// Channels are converted independently: every layout gives the mono result.
TEST(Resampler, ChannelLayoutsMatchMono) {
  const std::size_t frames = 6000;
  // The three channels of this source differ in phase; the layouts below use the first two or all
  // three.
  const std::vector<float> x = sine(frames, 3, 1234.0, 48000.0);
  for (std::size_t ch : {2u, 3u}) {
    std::vector<float> inter(frames * ch);
    for (std::size_t i = 0; i < frames; ++i) {
      for (std::size_t c = 0; c < ch; ++c) {
        inter[i * ch + c] = x[i * 3 + c];
      }
    }
    Resampler multi(ch, 48000, 44100, 512, ResamplerMode::Fast);
    const std::vector<float> out = run_stream(multi, inter, {700});
    for (std::size_t c = 0; c < ch; ++c) {
      Resampler mono(1, 48000, 44100, 512, ResamplerMode::Fast);
      // Each channel of the interleaved result must equal, bit for bit, a mono run on that channel
      // alone.
      EXPECT_EQ(channel_of(out, ch, c), run_stream(mono, channel_of(x, 3, c), {700}));
    }
  }
  // A channel count of zero is raised to one.
  Resampler zero(0, 48000, 44100, 512, ResamplerMode::Fast);
  EXPECT_EQ(zero.channels(), 1u);
}

// A pass-band tone keeps its amplitude and phase (compared with the ideal tone
// at the output rate); a tone above the cutoff is strongly attenuated.
TEST(Resampler, PassBandToneIsCleanAndStopBandToneIsRemoved) {
  struct Case {
    std::uint32_t in, out;
    ResamplerMode mode;
    double max_error_db;
  };
  const Case cases[] = {
      {44100, 48000, ResamplerMode::Quality, -120.0},
      {48000, 44100, ResamplerMode::Quality, -120.0},
      {44100, 48000, ResamplerMode::Fast, -120.0},
      {48000, 44100, ResamplerMode::Fast, -120.0},
      {44100, 52917, ResamplerMode::Quality, -120.0},
  };
  for (const auto& c : cases) {
    // The input is half a second at the input rate.
    const std::size_t frames = c.in / 2;
    const std::vector<float> in = sine(frames, 1, 1000.0, c.in);
    Resampler r(1, c.in, c.out, 1024, c.mode);
    const std::vector<float> out = run_stream(r, in, {1u << 30});
    // The ideal tone starts at phase 0 at the output rate; the match works only because the
    // converter delay is already removed.
    const std::vector<float> ideal = sine(out.size(), 1, 1000.0, c.out);
    double err = 0.0, sig = 0.0, peak = 0.0;
    // Skip the edges, where the sinc sees the silence around the stream.
    for (std::size_t i = 300; i + 300 < out.size(); ++i) {
      err += (out[i] - ideal[i]) * (out[i] - ideal[i]);
      sig += ideal[i] * ideal[i];
      peak = std::max(peak, std::fabs(static_cast<double>(out[i])));
    }
    // The amplitude of 0.5 must survive within ±0.0005.
    EXPECT_NEAR(peak, 0.5, 0.0005) << c.in << "->" << c.out;
    // The ratio of error energy to signal energy, in dB, must fall below the case's limit.
    EXPECT_LT(10.0 * std::log10(err / sig), c.max_error_db) << c.in << "->" << c.out;

    // 23 kHz lies above both the cutoff and the 22.05 kHz output Nyquist.
    if (c.in == 48000) {
      const std::vector<float> high = sine(frames, 1, 23000.0, c.in);
      Resampler h(1, c.in, c.out, 1024, c.mode);
      const std::vector<float> hout = run_stream(h, high, {1u << 30});
      double e = 0.0;
      for (std::size_t i = 300; i + 300 < hout.size(); ++i) {
        e += hout[i] * hout[i];
      }
      // The RMS is taken over the same span, trimmed by 300 samples at each end, so the divisor is
      // the length minus 600.
      const double rms = std::sqrt(e / static_cast<double>(hout.size() - 600));
      // The reference is the RMS of a 0.5-amplitude sine, 0.5/√2 ≈ 0.354; the residue must lie at
      // least 60 dB below it.
      EXPECT_LT(20.0 * std::log10(rms / (0.5 / std::sqrt(2.0))), -60.0) << "mode " << int(c.mode);
    }
  }
}

TEST(Resampler, DropReleasesAndIgnoresNone) {
  std::optional<Resampler> r = resampler_new(2, 44100, 48000, 512, ResamplerMode::Fast);
  drop_resampler(r);
  EXPECT_FALSE(r.has_value());
  // Dropping an already empty optional leaves it empty and does nothing else.
  drop_resampler(r);
  EXPECT_FALSE(r.has_value());
}

}  // namespace
}  // namespace vorlane::dsp
