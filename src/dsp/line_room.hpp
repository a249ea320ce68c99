#pragma once
// Room for a sample line that real-time code will fill later: reserved and
// written once by the owner that makes it, off the real-time thread. Reserved
// pages that were never written are not backed yet; the first write on the
// real-time thread would fault each of them in and zero it there.

#include <cstddef>
#include <vector>

namespace vorlane::dsp {

/// Makes room for `n` samples in `line` and writes all of it, so that its
/// pages are resident; the line's size and contents stay.
inline void reserve_written(std::vector<float>& line, std::size_t n) {
  const std::size_t size = line.size();
  if (n > size) {
    line.resize(n, 0.0f);
    line.resize(size);
  }
}

}  // namespace vorlane::dsp
