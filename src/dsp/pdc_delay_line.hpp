#pragma once
// Per-track delay-compensation line: delays a stereo signal by a whole number
// of samples so that tracks whose effect chains add different latencies stay
// aligned.
//
// Real-time contract: set_pdc_delay allocates only when the delay grows past
// the room the lines had (reserve it with pdc_reserve); pdc_process never
// allocates.

#include <cstdint>
#include <span>
#include <vector>

namespace vorlane::dsp {

struct PdcDelayLine {
  std::vector<float> left;  // both of length `delay`
  std::vector<float> right;
  std::uint64_t delay = 0;     // in samples
  std::uint64_t position = 0;  // read/write position
};

/// Sets the delay to n samples. The same value keeps the line contents; any
/// other value clears them (a short gap of silence on that track).
void set_pdc_delay(PdcDelayLine& line, std::uint64_t n);

/// Makes room for delays up to n samples, written so that its pages are
/// resident, without changing the delay.
void pdc_reserve(PdcDelayLine& line, std::uint64_t n);

/// Delays min(left.size(), right.size()) frames in place by `delay` samples.
void pdc_process(PdcDelayLine& line, std::span<float> left, std::span<float> right) noexcept;

/// Zeroes the stored samples and rewinds; the delay stays.
void pdc_reset(PdcDelayLine& line) noexcept;

}  // namespace vorlane::dsp
