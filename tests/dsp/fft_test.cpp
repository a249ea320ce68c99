/*
 * Tests RealFft and ComplexFft. A real forward then inverse transform returns the input scaled by
 * n, with bin 0 holding the sum. A complex exponential at bin 5 puts magnitude n in bin 5 and
 * nothing in bin 6. Transforms built on separate threads give equal results.
 */
#include "dsp/fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

TEST(Fft, RealRoundTripIsUnnormalised) {
  // 1000 is not a power of two, so the round trip must hold for such sizes too.
  for (std::size_t n : {8u, 1000u, 2048u}) {
    RealFft fft(n);
    FftBuffer<float> in(n), out(n);
    FftBuffer<Complex> spec(fft.bins());
    for (std::size_t i = 0; i < n; ++i) {
      in[i] = std::sin(0.1f * static_cast<float>(i)) + 0.25f;
    }
    fft.forward(in.data(), spec.data());
    EXPECT_NEAR(
        spec[0].real(),
        [&] {
          double s = 0;
          for (std::size_t i = 0; i < n; ++i)
            s += in[i];
          return s;
        }(),
        1e-2);
    fft.inverse(spec.data(), out.data());
    for (std::size_t i = 0; i < n; ++i) {
      // The inverse is unnormalised, so out = n·in, and the tolerance grows with n.
      ASSERT_NEAR(out[i], in[i] * static_cast<float>(n), 1e-3 * n) << n << " " << i;
    }
  }
}

TEST(Fft, SineLandsInItsBin) {
  const std::size_t n = 256;
  ComplexFft fft(n);
  FftBuffer<Complex> in(n), out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float ph = dsp::kTwoPi * 5.0f * static_cast<float>(i) / static_cast<float>(n);
    in[i] = {std::cos(ph), std::sin(ph)};
  }
  fft.forward(in.data(), out.data());
  EXPECT_NEAR(std::abs(out[5]), static_cast<float>(n), 1e-2);
  EXPECT_NEAR(std::abs(out[6]), 0.0f, 1e-2);
}

TEST(Fft, PlansAreSharedAcrossThreads) {
  std::vector<std::thread> threads;
  std::vector<float> results(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &results] {
      // 512 + 0·t is always 512, so every thread plans the same size.
      RealFft fft(512 + 0 * t);
      FftBuffer<float> in(512);
      FftBuffer<Complex> spec(fft.bins());
      // All threads transform the same unit impulse, so their spec[3] values must be exactly
      // equal.
      in[1] = 1.0f;
      fft.forward(in.data(), spec.data());
      results[static_cast<std::size_t>(t)] = spec[3].imag();
    });
  }
  for (auto& th : threads)
    th.join();
  for (float r : results)
    EXPECT_EQ(r, results[0]);
}

}  // namespace
}  // namespace vorlane::dsp
