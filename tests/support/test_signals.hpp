#pragma once
// Test signals several suites feed their processors: seeded noise, the same
// samples on every machine for a seed.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vorlane::test {

/// `n` samples uniform in [-amp, amp) from mt19937(seed).
inline std::vector<float> uniform_noise(std::size_t n, unsigned seed, float amp) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amp, amp);
  std::vector<float> v(n);
  for (float& x : v) {
    x = d(rng);
  }
  return v;
}

/// `n` samples of Gaussian noise (mean 0, deviation `amp`) from mt19937(seed).
inline std::vector<float> gaussian_noise(std::size_t n, unsigned seed, float amp) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0.0f, amp);
  std::vector<float> v(n);
  for (float& x : v) {
    x = d(rng);
  }
  return v;
}

/// `n` samples in [-amp, amp) from a 32-bit linear congruential generator
/// started at `seed`: the top 24 bits of each state, scaled.
inline std::vector<float> lcg_noise(std::size_t n, std::uint32_t seed, float amp) {
  std::vector<float> v(n);
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / 16777216.0f * (2.0f * amp) - amp;
  }
  return v;
}

}  // namespace vorlane::test
