/*
 * Renders a timeline into a stereo mix and streams it to the export writer through `fill`. A
 * Mixdown gives each track its own channel strip and a delay line that aligns it to the highest
 * audible latency, then renders and discards a preroll of master plus track latency so output
 * starts aligned at `start`. Sequential mode renders each request block by block into shared work
 * buffers. Parallel mode double-buffers two chunks: workers render one ahead, one task per audible
 * track, while the caller drains the other, and the master bus always runs on the calling thread.
 * StemBlockSource renders one track with no master bus.
 */
#include "media/mix_renderer.hpp"

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "dsp/numeric.hpp"
#include "dsp/soft_clip.hpp"
#include "model/clip_render.hpp"

namespace vorlane::media {
using core::CoreError;
using model::apply_volume_automation;
using model::render_clip_block;

namespace {

// Block size of the mix: the sequential work buffers hold this many frames, and every request is
// cut into pieces of at most this size.
constexpr std::size_t kWorkFrames = 4096;
// Blocks per chunk of the parallel mixdown, and blocks of all tracks together.
constexpr std::size_t kMaxChunkBlocks = 16;
// 512 blocks of 4096 frames are 2,097,152 floats, 8 MiB per channel, so the per-track buffers of a
// chunk total 16 MiB at most.
constexpr std::size_t kMaxChunkTrackBlocks = 512;

void soft_clip_all(std::span<float> left, std::span<float> right) noexcept {
  for (float& x : left) {
    x = dsp::soft_clip(x);
  }
  for (float& x : right) {
    x = dsp::soft_clip(x);
  }
}

}  // namespace

// Pan only attenuates the far side, so centre keeps both channels at full gain. Example: 0 dB and
// pan 0.5 give left cos(π/4) ≈ 0.707 and right 1.0; pan 1 silences the left.
std::pair<float, float> track_pan_factors(float gain_db, float pan) noexcept {
  const float g = dsp::db_to_gain(gain_db);
  const float q = std::clamp(pan, -1.0f, 1.0f);
  constexpr float kHalfPi = dsp::kPi / 2.0f;
  if (q > 0.0f) {
    return {g * std::cos(q * kHalfPi), g};
  }
  if (q < 0.0f) {
    return {g, g * std::cos(-q * kHalfPi)};
  }
  return {g, g};
}

Mixdown::Mixdown(const Timeline& tl, std::uint64_t start, std::uint64_t end, MixdownThreads threads)
    : tl_(tl), master_(dsp::master_bus_new(static_cast<float>(tl.sample_rate))) {
  const auto rate = static_cast<float>(tl.sample_rate);
  any_solo_ =
      std::any_of(tl.tracks.begin(), tl.tracks.end(), [](const Track& t) { return t.solo; });
  master_gain_ = dsp::db_to_gain(tl.master_gain_db);
  threads_ = threads;
  tracks_.reserve(tl.tracks.size());
  for (const Track& t : tl.tracks) {
    TrackState s{dsp::channel_strip_new(rate), 0, {}};
    dsp::strip_set_noise_profile(s.strip, tl_.noise_profile.get());
    dsp::strip_set_params(s.strip, rate, t.fx);
    s.latency = dsp::strip_latency(s.strip);
    // Only audible tracks set the compensation target, so a muted high-latency effect does not
    // delay the whole mix.
    if (track_audible(t, any_solo_)) {
      max_latency_ = std::max(max_latency_, s.latency);
    }
    tracks_.push_back(std::move(s));
  }
  // An inaudible track may have more latency than every audible one; its
  // compensation is then 0, never a wrapped-around huge delay.
  for (TrackState& s : tracks_) {
    dsp::set_pdc_delay(s.line, max_latency_ > s.latency ? max_latency_ - s.latency : 0);
  }
  dsp::master_bus_set_params(master_, rate, tl.master_fx);
  // Frames rendered and discarded before the first output. Example: master latency 128 with track
  // maximum 256 gives 384 preroll frames.
  preroll_total_ = dsp::master_bus_latency(master_) + max_latency_;
  preroll_remaining_ = preroll_total_;
  position_ = start;
  range_end_ = end;
  work_l_.assign(kWorkFrames, 0.0f);
  work_r_.assign(kWorkFrames, 0.0f);
  if (threads_ == MixdownThreads::Parallel) {
    for (std::size_t i = 0; i < tl.tracks.size(); ++i) {
      if (track_audible(tl.tracks[i], any_solo_)) {
        audible_.push_back(i);
      }
    }
    // Chunks of up to 16 blocks, fewer with many tracks so the track buffers
    // stay within 16 MiB.
    chunk_blocks_ = std::clamp<std::size_t>(
        kMaxChunkTrackBlocks / std::max<std::size_t>(1, audible_.size()), 1, kMaxChunkBlocks);
    const std::size_t frames = chunk_blocks_ * kWorkFrames;
    track_l_.assign(audible_.size(), std::vector<float>(frames));
    track_r_.assign(audible_.size(), std::vector<float>(frames));
    for (Chunk& c : chunks_) {
      c.left.assign(frames, 0.0f);
      c.right.assign(frames, 0.0f);
    }
    render_position_ = start;
    render_preroll_ = preroll_total_;
    // The render cursor also covers the preroll frames, so rendering stops that many frames past
    // `end`.
    stream_end_ = end + preroll_total_;
  }
}

// A chunk still rendering uses this object's buffers and track states, so it must finish before
// they are destroyed.
Mixdown::~Mixdown() noexcept {
  if (in_flight_) {
    try {
      workers_.wait();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the render is being abandoned
    }
  }
}

void Mixdown::render_track_block(std::size_t i, std::uint64_t p, std::span<float> wl,
                                 std::span<float> wr) {
  const std::size_t n = std::min(wl.size(), wr.size());
  // Clips are read only up to `range_end_`. Example: end 10000, p 8192 and n 4096 give m 1808; the
  // other 2288 frames are zeroed but still go through the strip and delay line, so effect tails
  // flush.
  const std::uint64_t r = range_end_ > p ? range_end_ - p : 0;
  const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(r, n));
  const Track& t = tl_.tracks[i];
  TrackState& s = tracks_[i];
  render_clip_block(t.clips, p, wl.first(m), wr.first(m));
  std::fill(wl.begin() + static_cast<std::ptrdiff_t>(m), wl.end(), 0.0f);
  std::fill(wr.begin() + static_cast<std::ptrdiff_t>(m), wr.end(), 0.0f);
  dsp::strip_process(s.strip, wl, wr);
  dsp::pdc_process(s.line, wl, wr);
  // Audio leaving the delay line at p entered it max_latency_ frames earlier, so automation is
  // read there, clamped to 0.
  apply_volume_automation(t.volume_automation, p > max_latency_ ? p - max_latency_ : 0, wl, wr);
  const auto [lf, rf] = track_pan_factors(t.gain_db, t.pan);
  for (std::size_t j = 0; j < n; ++j) {
    wl[j] *= lf;
    wr[j] *= rf;
  }
}

// Master gain comes before the master bus, and soft clipping always comes last.
void Mixdown::master_block(std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j) {
    left[j] *= master_gain_;
    right[j] *= master_gain_;
  }
  dsp::master_bus_process(master_, left.first(n), right.first(n));
  soft_clip_all(left.first(n), right.first(n));
}

// The work buffers hold kWorkFrames, so n must not exceed it; `fill` cuts requests to ensure this.
void Mixdown::mix_timeline_block(std::uint64_t p, std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  std::fill_n(left.begin(), n, 0.0f);
  std::fill_n(right.begin(), n, 0.0f);
  for (std::size_t i = 0; i < tl_.tracks.size() && i < tracks_.size(); ++i) {
    if (!track_audible(tl_.tracks[i], any_solo_)) {
      continue;
    }
    std::span<float> wl(work_l_.data(), n);
    std::span<float> wr(work_r_.data(), n);
    render_track_block(i, p, wl, wr);
    for (std::size_t j = 0; j < n; ++j) {
      left[j] += wl[j];
      right[j] += wr[j];
    }
  }
  master_block(left.first(n), right.first(n));
}

void Mixdown::fill(std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  // Runs only on the first call: the preroll goes through the same path as real output, so every
  // effect and delay line is primed, and the result is thrown away.
  while (preroll_remaining_ > 0) {
    const auto k =
        static_cast<std::size_t>(std::min<std::uint64_t>(preroll_remaining_, kWorkFrames));
    if (pre_l_.size() < k) {
      pre_l_.resize(k);
      pre_r_.resize(k);
    }
    mix_piece(std::span(pre_l_.data(), k), std::span(pre_r_.data(), k));
    preroll_remaining_ -= k;
  }
  // The writer asks for at most 4096 frames; larger requests go in pieces so
  // the work buffers never overflow.
  std::size_t done = 0;
  while (done < n) {
    const std::size_t k = std::min(kWorkFrames, n - done);
    mix_piece(left.subspan(done, k), right.subspan(done, k));
    done += k;
  }
}

// Sequential mode advances `position_`; parallel mode advances its own render cursor inside
// render_chunk.
void Mixdown::mix_piece(std::span<float> left, std::span<float> right) {
  if (threads_ == MixdownThreads::Parallel) {
    pull_parallel(left, right);
  } else {
    mix_timeline_block(position_, left, right);
    position_ += left.size();
  }
}

void Mixdown::render_chunk(Chunk& c) {
  // The blocks of this chunk: the preroll in blocks of up to kWorkFrames and
  // then whole blocks, the boundaries the sequential mixdown uses.
  std::array<std::pair<std::uint64_t, std::size_t>, kMaxChunkBlocks> blocks{};
  std::size_t count = 0;
  std::size_t frames = 0;
  // Example: 5000 preroll frames and 3 blocks per chunk give blocks of 4096, 904 and 4096, 9096
  // frames in all.
  while (count < chunk_blocks_) {
    std::size_t k = kWorkFrames;
    if (render_preroll_ > 0) {
      k = static_cast<std::size_t>(std::min<std::uint64_t>(render_preroll_, kWorkFrames));
      render_preroll_ -= k;
    }
    blocks[count++] = {render_position_, frames};
    render_position_ += k;
    frames += k;
  }
  c.frames = frames;
  c.read = 0;
  // Tracks run concurrently, since each writes only its own buffers and TrackState; a track's
  // blocks stay in order because strip state carries from block to block.
  oneapi::tbb::parallel_for(std::size_t{0}, audible_.size(), [&](std::size_t a) {
    for (std::size_t b = 0; b < count; ++b) {
      const std::size_t from = blocks[b].second;
      const std::size_t to = b + 1 < count ? blocks[b + 1].second : frames;
      render_track_block(audible_[a], blocks[b].first,
                         std::span(track_l_[a].data() + from, to - from),
                         std::span(track_r_[a].data() + from, to - from));
    }
  });
  // Each frame is the sum in track order, as in the sequential mixdown.
  constexpr std::size_t kSumGrain = 2048;
  // Work is split by frame range rather than by track, so each frame adds its tracks in order and
  // matches the sequential float result.
  oneapi::tbb::parallel_for(std::size_t{0}, (frames + kSumGrain - 1) / kSumGrain,
                            [&](std::size_t g) {
                              const std::size_t from = g * kSumGrain;
                              const std::size_t to = std::min(frames, from + kSumGrain);
                              std::fill(c.left.begin() + static_cast<std::ptrdiff_t>(from),
                                        c.left.begin() + static_cast<std::ptrdiff_t>(to), 0.0f);
                              std::fill(c.right.begin() + static_cast<std::ptrdiff_t>(from),
                                        c.right.begin() + static_cast<std::ptrdiff_t>(to), 0.0f);
                              for (std::size_t a = 0; a < audible_.size(); ++a) {
                                const float* tl = track_l_[a].data();
                                const float* tr = track_r_[a].data();
                                for (std::size_t j = from; j < to; ++j) {
                                  c.left[j] += tl[j];
                                  c.right[j] += tr[j];
                                }
                              }
                            });
}

void Mixdown::pull_parallel(std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  std::size_t done = 0;
  while (done < n) {
    Chunk& c = chunks_[current_];
    if (c.read == c.frames) {
      // The current chunk is used up: take the one rendering ahead (or render
      // it now), and start the one after it while the master bus works.
      Chunk& next = chunks_[1 - current_];
      if (in_flight_) {
        in_flight_ = false;
        workers_.wait();
      } else {
        render_chunk(next);
      }
      current_ = 1 - current_;
      if (render_position_ < stream_end_) {
        in_flight_ = true;
        // The drained chunk is refilled in the background. Only render_chunk moves the render
        // cursor and preroll, and the caller reads the cursor only after waiting.
        workers_.run([this, &c] { render_chunk(c); });
      }
      continue;
    }
    const std::size_t k = std::min(n - done, c.frames - c.read);
    std::copy_n(c.left.begin() + static_cast<std::ptrdiff_t>(c.read), k,
                left.begin() + static_cast<std::ptrdiff_t>(done));
    std::copy_n(c.right.begin() + static_cast<std::ptrdiff_t>(c.read), k,
                right.begin() + static_cast<std::ptrdiff_t>(done));
    c.read += k;
    done += k;
  }
  // The master bus keeps running state, so it runs once per request, in order, on the calling
  // thread and never inside workers.
  master_block(left.first(n), right.first(n));
}

CoreResult<void> render_mixdown(const Timeline& tl, const std::filesystem::path& path,
                                const ExportFormat& format, std::uint64_t start,
                                std::uint64_t end) {
  // An empty or reversed range yields NoFrames before any allocation.
  if (start >= end) {
    return std::unexpected(CoreError::no_frames());
  }
  try {
    Mixdown mix(tl, start, end);
    return write_export_file(path, format, tl.sample_rate, end - start, mix);
  } catch (const std::bad_alloc&) {
    // Buffer allocation failure in the Mixdown or during writing becomes an encode error instead
    // of escaping.
    return std::unexpected(CoreError::encode("out of memory"));
  }
}

// A stem has no master gain, master bus or delay compensation, so automation is read at the
// unshifted position; each block is soft-clipped on its own.
void StemBlockSource::fill(std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  left = left.first(n);
  right = right.first(n);
  render_clip_block(track_.clips, position_, left, right);
  dsp::strip_process(strip_, left, right);
  apply_volume_automation(track_.volume_automation, position_, left, right);
  for (std::size_t j = 0; j < n; ++j) {
    left[j] *= lf_;
    right[j] *= rf_;
  }
  soft_clip_all(left, right);
  position_ += n;
}

}  // namespace vorlane::media
