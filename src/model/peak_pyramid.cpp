// Index: bin rules; level-0 kernels (scalar, stereo, mono); coarser levels;
// build_peak_pyramid; PeakPyramidBuilder; RecordingSink.

#include "model/peak_pyramid.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlane::model {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::size_t kBinFrames = kPeakBaseFrames;
// Level-0 bins computed by one parallel task (16384 frames). A power of four
// at least 4^4, so each task also owns whole bins of every coarser level.
constexpr std::size_t kBinsPerTask = 256;

// ---- bin rules --------------------------------------------------------------------

inline float finite_or_zero(float v) noexcept {
  return std::isfinite(v) ? v : 0.0f;
}

// Comparisons with NaN are false, so a NaN sample never becomes min or max.
// The vector kernels below use the same selection (minps/maxps return their
// second operand when either is NaN), and every bin adds its squares in frame
// order in one lane, so all paths give the same bits.
inline void take(float s, float& mn, float& mx, float& sq) noexcept {
  mn = s < mn ? s : mn;
  mx = s > mx ? s : mx;
  sq += s * s;
}

inline PeakBin finish_bin(float mn, float mx, float sq, std::size_t n) noexcept {
  return {finite_or_zero(mn), finite_or_zero(mx), std::sqrt(sq / static_cast<float>(n))};
}

// ---- bin storage ----------------------------------------------------------------

// Makes room for n bins. A pyramid of an hour of audio holds tens of MB of
// bins, and faulting them in 4 KiB pages costs more than computing them:
// large arrays ask for huge pages first (a hint the system may ignore). The
// room is not written here (see BinAllocator): the parallel tasks fault in
// the pages as they write their own bins.
void reserve_bins(PeakBins& bins, std::size_t n) {
  if (n <= bins.capacity()) {
    return;
  }
  bins.reserve(n);
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::size_t kHugeBytes = std::size_t{2} << 20;
  const std::size_t bytes = bins.capacity() * sizeof(PeakBin);
  if (bytes >= 2 * kHugeBytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(bins.data());
    const std::uintptr_t lo = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t hi = (start + bytes) & ~(kPage - 1);
    ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
  }
#endif
}

// Sizes `bins` to n bins, growing the room geometrically.
void resize_bins(PeakBins& bins, std::size_t n) {
  if (n > bins.capacity()) {
    reserve_bins(bins, std::max(n, bins.capacity() * 2));
  }
  bins.resize(n);
}

// ---- level-0 kernels ----------------------------------------------------------------

// Bins [b0, b1) of channel c, read with a stride of `ch`; the last bin may be
// shorter than 64 frames.
void bins_scalar(const float* s, std::size_t frames, std::size_t ch, std::size_t c, std::size_t b0,
                 std::size_t b1, PeakBin* out) {
  for (std::size_t b = b0; b < b1; ++b) {
    const std::size_t f0 = b * kBinFrames;
    const std::size_t f1 = std::min(f0 + kBinFrames, frames);
    float mn = kInf;
    float mx = -kInf;
    float sq = 0.0f;
    for (std::size_t f = f0; f < f1; ++f) {
      take(s[f * ch + c], mn, mx, sq);
    }
    out[b] = finish_bin(mn, mx, sq, f1 - f0);
  }
}

#if defined(__SSE2__)

// Four full stereo bins b..b+3. Lane layout: a = (L b, R b, L b+1, R b+1),
// c = (L b+2, R b+2, L b+3, R b+3); each lane is one bin of one channel.
inline void stereo_group(const float* s, std::size_t b, PeakBin* l, PeakBin* r) {
  const float* p0 = s + 2 * b * kBinFrames;
  const float* p1 = p0 + 2 * kBinFrames;
  const float* p2 = p1 + 2 * kBinFrames;
  const float* p3 = p2 + 2 * kBinFrames;
  __m128 mn_a = _mm_set1_ps(kInf);
  __m128 mn_c = mn_a;
  __m128 mx_a = _mm_set1_ps(-kInf);
  __m128 mx_c = mx_a;
  __m128 sq_a = _mm_setzero_ps();
  __m128 sq_c = sq_a;
  for (std::size_t f = 0; f < 2 * kBinFrames; f += 2) {
    const __m128 a =
        _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double*>(p0 + f)),
                                   reinterpret_cast<const double*>(p1 + f)));
    const __m128 c =
        _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double*>(p2 + f)),
                                   reinterpret_cast<const double*>(p3 + f)));
    mn_a = _mm_min_ps(a, mn_a);
    mx_a = _mm_max_ps(a, mx_a);
    sq_a = _mm_add_ps(sq_a, _mm_mul_ps(a, a));
    mn_c = _mm_min_ps(c, mn_c);
    mx_c = _mm_max_ps(c, mx_c);
    sq_c = _mm_add_ps(sq_c, _mm_mul_ps(c, c));
  }
  alignas(16) float mn[8];
  alignas(16) float mx[8];
  alignas(16) float sq[8];
  _mm_store_ps(mn, mn_a);
  _mm_store_ps(mn + 4, mn_c);
  _mm_store_ps(mx, mx_a);
  _mm_store_ps(mx + 4, mx_c);
  _mm_store_ps(sq, sq_a);
  _mm_store_ps(sq + 4, sq_c);
  for (std::size_t k = 0; k < 4; ++k) {
    l[b + k] = finish_bin(mn[2 * k], mx[2 * k], sq[2 * k], kBinFrames);
    r[b + k] = finish_bin(mn[2 * k + 1], mx[2 * k + 1], sq[2 * k + 1], kBinFrames);
  }
}

// Four full mono bins b..b+3, one per lane: four samples of each bin are
// loaded side by side and transposed, so each lane still takes its bin's
// samples in frame order.
inline void mono_group(const float* s, std::size_t b, PeakBin* out) {
  const float* p = s + b * kBinFrames;
  __m128 mn = _mm_set1_ps(kInf);
  __m128 mx = _mm_set1_ps(-kInf);
  __m128 sq = _mm_setzero_ps();
  for (std::size_t f = 0; f < kBinFrames; f += 4) {
    __m128 r0 = _mm_loadu_ps(p + f);
    __m128 r1 = _mm_loadu_ps(p + kBinFrames + f);
    __m128 r2 = _mm_loadu_ps(p + 2 * kBinFrames + f);
    __m128 r3 = _mm_loadu_ps(p + 3 * kBinFrames + f);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    for (const __m128 x : {r0, r1, r2, r3}) {
      mn = _mm_min_ps(x, mn);
      mx = _mm_max_ps(x, mx);
      sq = _mm_add_ps(sq, _mm_mul_ps(x, x));
    }
  }
  alignas(16) float vmn[4];
  alignas(16) float vmx[4];
  alignas(16) float vsq[4];
  _mm_store_ps(vmn, mn);
  _mm_store_ps(vmx, mx);
  _mm_store_ps(vsq, sq);
  for (std::size_t k = 0; k < 4; ++k) {
    out[b + k] = finish_bin(vmn[k], vmx[k], vsq[k], kBinFrames);
  }
}

#else

// Without SSE2: four bins side by side in plain code, the same lanes.
inline void stereo_group(const float* s, std::size_t b, PeakBin* l, PeakBin* r) {
  float mn[8];
  float mx[8];
  float sq[8];
  std::fill_n(mn, 8, kInf);
  std::fill_n(mx, 8, -kInf);
  std::fill_n(sq, 8, 0.0f);
  const float* p = s + 2 * b * kBinFrames;
  for (std::size_t f = 0; f < 2 * kBinFrames; f += 2) {
    for (std::size_t k = 0; k < 4; ++k) {
      take(p[2 * k * kBinFrames + f], mn[2 * k], mx[2 * k], sq[2 * k]);
      take(p[2 * k * kBinFrames + f + 1], mn[2 * k + 1], mx[2 * k + 1], sq[2 * k + 1]);
    }
  }
  for (std::size_t k = 0; k < 4; ++k) {
    l[b + k] = finish_bin(mn[2 * k], mx[2 * k], sq[2 * k], kBinFrames);
    r[b + k] = finish_bin(mn[2 * k + 1], mx[2 * k + 1], sq[2 * k + 1], kBinFrames);
  }
}

inline void mono_group(const float* s, std::size_t b, PeakBin* out) {
  float mn[4] = {kInf, kInf, kInf, kInf};
  float mx[4] = {-kInf, -kInf, -kInf, -kInf};
  float sq[4] = {0, 0, 0, 0};
  const float* p = s + b * kBinFrames;
  for (std::size_t f = 0; f < kBinFrames; ++f) {
    for (std::size_t k = 0; k < 4; ++k) {
      take(p[k * kBinFrames + f], mn[k], mx[k], sq[k]);
    }
  }
  for (std::size_t k = 0; k < 4; ++k) {
    out[b + k] = finish_bin(mn[k], mx[k], sq[k], kBinFrames);
  }
}

#endif

// Level-0 bins [b0, b1) of every channel of interleaved audio of `frames`
// frames; out[c] is channel c's bin array.
void level0_bins(const float* s, std::size_t frames, std::size_t ch, std::size_t b0, std::size_t b1,
                 PeakBin* const* out) {
  const std::size_t full = std::min(b1, frames / kBinFrames);  // bins of 64 frames
  std::size_t b = b0;
  if (ch == 2) {
    for (; b + 4 <= full; b += 4) {
      stereo_group(s, b, out[0], out[1]);
    }
  } else if (ch == 1) {
    for (; b + 4 <= full; b += 4) {
      mono_group(s, b, out[0]);
    }
  }
  for (std::size_t c = 0; c < ch; ++c) {
    bins_scalar(s, frames, ch, c, b, b1, out[c]);
  }
}

// ---- coarser levels -------------------------------------------------------------------

// Bins [g0, g1) of the level above `fine`, each from up to four children.
void coarser_bins(const PeakBins& fine, std::size_t g0, std::size_t g1, PeakBin* out) {
  for (std::size_t g = g0; g < g1; ++g) {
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
}

// Empty levels 0 to 4 sized for `bins` level-0 bins per channel.
PeakPyramid sized_pyramid(std::size_t ch, std::size_t bins) {
  PeakPyramid pyr;
  pyr.levels.resize(kPeakLevelCount);
  std::uint64_t fpb = kBinFrames;
  for (PeakLevel& level : pyr.levels) {
    level.frames_per_bin = fpb;
    level.channels.resize(ch);
    for (PeakBins& c : level.channels) {
      resize_bins(c, bins);
    }
    fpb *= 4;
    bins = (bins + 3) / 4;
  }
  return pyr;
}

// Bins of levels 1-4 that lie over level-0 bins [b0, b1); b0 is a multiple of
// 4^4, so the ranges of different callers never overlap.
void coarser_levels(PeakPyramid& pyr, std::size_t b0, std::size_t b1) {
  for (std::size_t lv = 1; lv < kPeakLevelCount; ++lv) {
    b0 /= 4;
    b1 = (b1 + 3) / 4;
    for (std::size_t c = 0; c < pyr.levels[lv].channels.size(); ++c) {
      coarser_bins(pyr.levels[lv - 1].channels[c], b0, b1, pyr.levels[lv].channels[c].data());
    }
  }
}

}  // namespace

// ---- build_peak_pyramid ------------------------------------------------------------------

PeakPyramid build_peak_pyramid(std::span<const float> samples, std::uint16_t channels) {
  const std::size_t ch = channels == 0 ? 1 : channels;
  if (samples.empty() || samples.size() < ch) {
    return {};
  }
  const std::size_t frames = samples.size() / ch;
  const std::size_t bins = (frames + kBinFrames - 1) / kBinFrames;
  PeakPyramid pyr = sized_pyramid(ch, bins);
  std::vector<PeakBin*> out(ch);
  for (std::size_t c = 0; c < ch; ++c) {
    out[c] = pyr.levels[0].channels[c].data();
  }
  // Each task owns its level-0 bins and every coarser bin above them, and
  // computes each in a fixed order: the result does not depend on how tasks
  // are spread over threads.
  const std::size_t tasks = (bins + kBinsPerTask - 1) / kBinsPerTask;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, tasks, 1),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t t = r.begin(); t != r.end(); ++t) {
                        const std::size_t b0 = t * kBinsPerTask;
                        const std::size_t b1 = std::min(b0 + kBinsPerTask, bins);
                        level0_bins(samples.data(), frames, ch, b0, b1, out.data());
                        coarser_levels(pyr, b0, b1);
                      }
                    });
  return pyr;
}

// ---- PeakPyramidBuilder --------------------------------------------------------------------

PeakPyramidBuilder::PeakPyramidBuilder(std::uint16_t channels)
    : channels_(channels == 0 ? std::uint16_t{1} : channels),
      level0_(channels_),
      pending_(channels_, 0.0f),
      run_min_(channels_, kInf),
      run_max_(channels_, -kInf),
      run_sumsq_(channels_, 0.0f) {}

void PeakPyramidBuilder::take_sample(float s) {
  pending_[in_frame_++] = s;
  if (in_frame_ < channels_) {
    return;
  }
  in_frame_ = 0;
  ++frames_;
  for (std::size_t c = 0; c < channels_; ++c) {
    take(pending_[c], run_min_[c], run_max_[c], run_sumsq_[c]);
  }
  if (++in_bin_ == kBinFrames) {
    close_bin();
  }
}

void PeakPyramidBuilder::close_bin() {
  for (std::size_t c = 0; c < channels_; ++c) {
    level0_[c].push_back(finish_bin(run_min_[c], run_max_[c], run_sumsq_[c], in_bin_));
    run_min_[c] = kInf;
    run_max_[c] = -kInf;
    run_sumsq_[c] = 0.0f;
  }
  in_bin_ = 0;
}

void PeakPyramidBuilder::add(std::span<const float> samples) {
  const std::size_t ch = channels_;
  const std::size_t bin_samples = kBinFrames * ch;
  std::size_t i = 0;
  while (i < samples.size()) {
    if (in_frame_ == 0 && in_bin_ == 0 && samples.size() - i >= bin_samples) {
      // At a bin boundary with whole bins ahead: the fast path, straight from
      // the caller's samples.
      const std::size_t whole = (samples.size() - i) / bin_samples;
      std::vector<PeakBin*> out(ch);
      for (std::size_t c = 0; c < ch; ++c) {
        resize_bins(level0_[c], level0_[c].size() + whole);
        out[c] = level0_[c].data() + level0_[c].size() - whole;
      }
      // The kernel indexes bins from 0 over this piece.
      level0_bins(samples.data() + i, whole * kBinFrames, ch, 0, whole, out.data());
      frames_ += whole * kBinFrames;
      i += whole * bin_samples;
      continue;
    }
    take_sample(samples[i]);
    ++i;
  }
}

void PeakPyramidBuilder::reserve(std::uint64_t frames) {
  const std::uint64_t bins = (frames + kBinFrames - 1) / kBinFrames;
  if (bins > std::numeric_limits<std::size_t>::max() / sizeof(PeakBin)) {
    return;
  }
  for (PeakBins& c : level0_) {
    reserve_bins(c, static_cast<std::size_t>(bins));
  }
}

PeakPyramid PeakPyramidBuilder::finish() && {
  if (in_bin_ > 0) {
    close_bin();
  }
  if (frames_ == 0) {
    return {};
  }
  PeakPyramid pyr;
  pyr.levels.resize(kPeakLevelCount);
  pyr.levels[0].frames_per_bin = kBinFrames;
  pyr.levels[0].channels = std::move(level0_);
  for (std::size_t lv = 1; lv < kPeakLevelCount; ++lv) {
    const PeakLevel& prev = pyr.levels[lv - 1];
    PeakLevel& next = pyr.levels[lv];
    next.frames_per_bin = prev.frames_per_bin * 4;
    next.channels.resize(channels_);
    for (std::size_t c = 0; c < channels_; ++c) {
      const std::size_t n = (prev.channels[c].size() + 3) / 4;
      resize_bins(next.channels[c], n);
      coarser_bins(prev.channels[c], 0, n, next.channels[c].data());
    }
  }
  return pyr;
}

// ---- RecordingSink ------------------------------------------------------------------------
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

void RecordingSink::add_to_live_bins(std::span<const float> whole, std::uint64_t frames) {
  const std::size_t ch = channels_;
  std::unique_lock lock(peaks_mutex_);
  const float n = static_cast<float>(frames_per_bin_);
  for (std::uint64_t f = 0; f < frames; ++f) {
    for (std::size_t c = 0; c < ch; ++c) {
      // No samples: the frames are silence.
      take(whole.empty() ? 0.0f : whole[f * ch + c], run_min_[c], run_max_[c], run_sumsq_[c]);
    }
    if (++in_bin_ == frames_per_bin_) {
      for (std::size_t c = 0; c < ch; ++c) {
        bins_[c].push_back({finite_or_zero(run_min_[c]), finite_or_zero(run_max_[c]),
                            std::sqrt(run_sumsq_[c] / n)});
        run_min_[c] = kInf;
        run_max_[c] = -kInf;
        run_sumsq_[c] = 0.0f;
      }
      in_bin_ = 0;
    }
  }
}

CoreResult<void> write_recording_block(RecordingSink& sink, std::span<const float> block) {
  const std::size_t ch = sink.channels_;
  if (block.size() < ch) {
    return {};
  }
  const std::size_t frames = block.size() / ch;
  const std::span<const float> whole = block.first(frames * ch);
  // A block that does not fit goes out with the buffer in one call rather
  // than after it in the next: storage that charges by the call (network
  // disks) then takes more audio per call than the stream brings.
  if (auto r = sink.writer_.append_joined(whole); !r) {
    return r;
  }
  sink.frames_written_.fetch_add(frames, std::memory_order_acq_rel);
  sink.add_to_live_bins(whole, frames);
  return {};
}

CoreResult<void> write_recording_silence(RecordingSink& sink, std::uint64_t frames) {
  if (frames == 0) {
    return {};
  }
  if (auto r = sink.writer_.skip(frames * sink.channels_); !r) {
    return r;
  }
  sink.frames_written_.fetch_add(frames, std::memory_order_acq_rel);
  sink.add_to_live_bins({}, frames);
  return {};
}

}  // namespace vorlane::model
