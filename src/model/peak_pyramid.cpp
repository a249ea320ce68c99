#include "model/peak_pyramid.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace vorlane::model {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Level-0 bins computed by one parallel task (16384 frames).
constexpr std::size_t kBinsPerTask = 256;

inline float finite_or_zero(float v) noexcept {
  return std::isfinite(v) ? v : 0.0f;
}

// Comparisons with NaN are false, so a NaN sample never becomes min or max.
inline void take(float s, float& mn, float& mx, float& sq) noexcept {
  mn = s < mn ? s : mn;
  mx = s > mx ? s : mx;
  sq += s * s;
}

inline PeakBin finish_bin(float mn, float mx, float sq, std::size_t n) noexcept {
  return {finite_or_zero(mn), finite_or_zero(mx), std::sqrt(sq / static_cast<float>(n))};
}

// Bins [b0, b1) of one channel read with a stride of `stride` samples.
void bins_strided(const float* s, std::size_t frames, std::size_t stride, std::size_t b0,
                  std::size_t b1, PeakBin* out) {
  for (std::size_t b = b0; b < b1; ++b) {
    const std::size_t f0 = b * kPeakBaseFrames;
    const std::size_t f1 = std::min(f0 + kPeakBaseFrames, frames);
    float mn = kInf;
    float mx = -kInf;
    float sq = 0.0f;
    for (std::size_t f = f0; f < f1; ++f) {
      take(s[f * stride], mn, mx, sq);
    }
    out[b] = finish_bin(mn, mx, sq, f1 - f0);
  }
}

// Bins [b0, b1) of both channels of interleaved stereo, in one pass. Four
// full bins are summed side by side: each bin still adds its squares in frame
// order (so results match the streaming sink bit for bit), but the four
// independent chains keep the floating-point adder busy.
void bins_stereo(const float* s, std::size_t frames, std::size_t b0, std::size_t b1, PeakBin* l,
                 PeakBin* r) {
  constexpr std::size_t kLanes = 4;
  std::size_t b = b0;
  for (; b + kLanes <= b1 && (b + kLanes) * kPeakBaseFrames <= frames; b += kLanes) {
    float mnl[kLanes];
    float mxl[kLanes];
    float sql[kLanes];
    float mnr[kLanes];
    float mxr[kLanes];
    float sqr[kLanes];
    for (std::size_t k = 0; k < kLanes; ++k) {
      mnl[k] = kInf;
      mxl[k] = -kInf;
      sql[k] = 0.0f;
      mnr[k] = kInf;
      mxr[k] = -kInf;
      sqr[k] = 0.0f;
    }
    const float* base = s + 2 * b * kPeakBaseFrames;
    for (std::size_t f = 0; f < kPeakBaseFrames; ++f) {
      for (std::size_t k = 0; k < kLanes; ++k) {
        const float* p = base + 2 * (k * kPeakBaseFrames + f);
        take(p[0], mnl[k], mxl[k], sql[k]);
        take(p[1], mnr[k], mxr[k], sqr[k]);
      }
    }
    for (std::size_t k = 0; k < kLanes; ++k) {
      l[b + k] = finish_bin(mnl[k], mxl[k], sql[k], kPeakBaseFrames);
      r[b + k] = finish_bin(mnr[k], mxr[k], sqr[k], kPeakBaseFrames);
    }
  }
  for (; b < b1; ++b) {
    const std::size_t f0 = b * kPeakBaseFrames;
    const std::size_t f1 = std::min(f0 + kPeakBaseFrames, frames);
    float mnl = kInf;
    float mxl = -kInf;
    float sql = 0.0f;
    float mnr = kInf;
    float mxr = -kInf;
    float sqr = 0.0f;
    for (std::size_t f = f0; f < f1; ++f) {
      take(s[2 * f], mnl, mxl, sql);
      take(s[2 * f + 1], mnr, mxr, sqr);
    }
    l[b] = finish_bin(mnl, mxl, sql, f1 - f0);
    r[b] = finish_bin(mnr, mxr, sqr, f1 - f0);
  }
}

template <typename Body>
void for_each_task(std::size_t bins, Body&& body) {
  const std::size_t tasks = (bins + kBinsPerTask - 1) / kBinsPerTask;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, tasks, 1),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t t = r.begin(); t != r.end(); ++t) {
                        const std::size_t b0 = t * kBinsPerTask;
                        body(b0, std::min(b0 + kBinsPerTask, bins));
                      }
                    });
}

std::vector<PeakBin> coarser(const std::vector<PeakBin>& fine) {
  std::vector<PeakBin> out((fine.size() + 3) / 4);
  for (std::size_t g = 0; g < out.size(); ++g) {
    const std::size_t c0 = g * 4;
    const std::size_t c1 = std::min(c0 + 4, fine.size());
    float mn = kInf;
    float mx = -kInf;
    float sq = 0.0f;
    for (std::size_t c = c0; c < c1; ++c) {
      mn = fine[c].min < mn ? fine[c].min : mn;
      mx = fine[c].max > mx ? fine[c].max : mx;
      sq += fine[c].rms * fine[c].rms;
    }
    // Every child counts equally, the shorter last one included.
    out[g] = finish_bin(mn, mx, sq, c1 - c0);
  }
  return out;
}

}  // namespace

PeakPyramid build_peak_pyramid(std::span<const float> samples, std::uint16_t channels) {
  const std::size_t ch = channels == 0 ? 1 : channels;
  PeakPyramid pyr;
  if (samples.empty() || samples.size() < ch) {
    return pyr;
  }
  const std::size_t frames = samples.size() / ch;
  const std::size_t bins = (frames + kPeakBaseFrames - 1) / kPeakBaseFrames;
  const float* s = samples.data();

  PeakLevel level0;
  level0.frames_per_bin = kPeakBaseFrames;
  level0.channels.assign(ch, std::vector<PeakBin>(bins));
  if (ch == 2) {
    PeakBin* l = level0.channels[0].data();
    PeakBin* r = level0.channels[1].data();
    for_each_task(bins,
                  [&](std::size_t b0, std::size_t b1) { bins_stereo(s, frames, b0, b1, l, r); });
  } else {
    for (std::size_t c = 0; c < ch; ++c) {
      PeakBin* out = level0.channels[c].data();
      for_each_task(bins, [&](std::size_t b0, std::size_t b1) {
        bins_strided(s + c, frames, ch, b0, b1, out);
      });
    }
  }
  pyr.levels.reserve(kPeakLevelCount);
  pyr.levels.push_back(std::move(level0));
  for (std::size_t lv = 1; lv < kPeakLevelCount; ++lv) {
    const PeakLevel& prev = pyr.levels.back();
    PeakLevel next;
    next.frames_per_bin = prev.frames_per_bin * 4;
    next.channels.reserve(ch);
    for (std::size_t c = 0; c < ch; ++c) {
      next.channels.push_back(coarser(prev.channels[c]));
    }
    pyr.levels.push_back(std::move(next));
  }
  return pyr;
}

RecordingSink::RecordingSink(std::uint16_t channels, std::unique_ptr<ByteSink> sink,
                             std::uint64_t frames_per_bin, std::size_t write_buffer_bytes)
    : channels_(channels == 0 ? std::uint16_t{1} : channels),
      writer_(std::move(sink), write_buffer_bytes),
      run_min_(channels_, kInf),
      run_max_(channels_, -kInf),
      run_sumsq_(channels_, 0.0f),
      bins_(channels_),
      frames_per_bin_(frames_per_bin == 0 ? kPeakBaseFrames : frames_per_bin) {}

std::vector<std::vector<PeakBin>> RecordingSink::live_bins() const {
  std::shared_lock lock(peaks_mutex_);
  return bins_;
}

std::uint64_t RecordingSink::pending_frames() const {
  std::shared_lock lock(peaks_mutex_);
  return in_bin_;
}

RecordingSink::Running RecordingSink::running(std::uint16_t channel) const {
  std::shared_lock lock(peaks_mutex_);
  if (channel >= channels_) {
    return {kInf, -kInf, 0.0f};
  }
  return {run_min_[channel], run_max_[channel], run_sumsq_[channel]};
}

CoreResult<void> write_recording_block(RecordingSink& sink, std::span<const float> block) {
  const std::size_t ch = sink.channels_;
  if (block.size() < ch) {
    return {};
  }
  const std::size_t frames = block.size() / ch;
  const std::span<const float> whole = block.first(frames * ch);
  if (auto r = sink.writer_.append(whole); !r) {
    return r;
  }
  sink.frames_written_.fetch_add(frames, std::memory_order_acq_rel);

  std::unique_lock lock(sink.peaks_mutex_);
  const float n = static_cast<float>(sink.frames_per_bin_);
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t c = 0; c < ch; ++c) {
      take(whole[f * ch + c], sink.run_min_[c], sink.run_max_[c], sink.run_sumsq_[c]);
    }
    if (++sink.in_bin_ == sink.frames_per_bin_) {
      for (std::size_t c = 0; c < ch; ++c) {
        sink.bins_[c].push_back({finite_or_zero(sink.run_min_[c]), finite_or_zero(sink.run_max_[c]),
                                 std::sqrt(sink.run_sumsq_[c] / n)});
        sink.run_min_[c] = kInf;
        sink.run_max_[c] = -kInf;
        sink.run_sumsq_[c] = 0.0f;
      }
      sink.in_bin_ = 0;
    }
  }
  return {};
}

}  // namespace vorlane::model
