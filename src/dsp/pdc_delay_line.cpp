/*
 * Keeps one ring buffer per channel. set_pdc_delay sizes and clears both rings, pdc_process swaps
 * each input sample with the sample stored d frames earlier, and pdc_reset zeroes the rings.
 */
#include "dsp/pdc_delay_line.hpp"

#include <algorithm>
#include <utility>

#include "dsp/line_room.hpp"

namespace vorlane::dsp {

void set_pdc_delay(PdcDelayLine& line, std::uint64_t n) {
  if (n == line.delay) {
    return;
  }
  line.delay = n;
  // Rewinds so that the cleared rings are read from their start.
  line.position = 0;
  // The lines keep their room: a delay that comes back needs no allocation.
  line.left.assign(n, 0.0f);
  line.right.assign(n, 0.0f);
}

void pdc_reserve(PdcDelayLine& line, std::uint64_t n) {
  reserve_written(line.left, n);
  reserve_written(line.right, n);
}

void pdc_process(PdcDelayLine& line, std::span<float> left, std::span<float> right) noexcept {
  const std::uint64_t d = line.delay;
  // A zero delay, or rings whose length differs from it, leaves the audio unchanged.
  if (d == 0 || line.left.size() != d || line.right.size() != d) {
    return;
  }
  const std::size_t n = std::min(left.size(), right.size());
  float* sl = line.left.data();
  float* sr = line.right.data();
  std::uint64_t p = line.position;
  for (std::size_t i = 0; i < n; ++i) {
    // One swap both hands out the old sample and stores the new one. With d = 3, input frame 0
    // comes out at frame 3.
    std::swap(sl[p], left[i]);
    std::swap(sr[p], right[i]);
    p = p + 1 == d ? 0 : p + 1;
  }
  line.position = p;
}

void pdc_reset(PdcDelayLine& line) noexcept {
  std::fill(line.left.begin(), line.left.end(), 0.0f);
  std::fill(line.right.begin(), line.right.end(), 0.0f);
  line.position = 0;
}

}  // namespace vorlane::dsp
