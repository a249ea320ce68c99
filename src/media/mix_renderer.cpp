#include "media/mix_renderer.hpp"

#include <algorithm>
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

constexpr std::size_t kWorkFrames = 4096;

void soft_clip_all(std::span<float> left, std::span<float> right) noexcept {
  for (float& x : left) {
    x = dsp::soft_clip(x);
  }
  for (float& x : right) {
    x = dsp::soft_clip(x);
  }
}

}  // namespace

std::pair<float, float> track_pan_factors(float gain_db, float pan) noexcept {
  const float g = dsp::db_to_gain(gain_db);
  const float q = std::clamp(pan, -1.0f, 1.0f);
  constexpr float kHalfPi = 1.5707964f;
  if (q > 0.0f) {
    return {g * std::cos(q * kHalfPi), g};
  }
  if (q < 0.0f) {
    return {g, g * std::cos(-q * kHalfPi)};
  }
  return {g, g};
}

Mixdown::Mixdown(const Timeline& tl, std::uint64_t start, std::uint64_t end)
    : tl_(tl), master_(dsp::master_bus_new(static_cast<float>(tl.sample_rate))) {
  const auto rate = static_cast<float>(tl.sample_rate);
  any_solo_ =
      std::any_of(tl.tracks.begin(), tl.tracks.end(), [](const Track& t) { return t.solo; });
  master_gain_ = dsp::db_to_gain(tl.master_gain_db);
  tracks_.reserve(tl.tracks.size());
  for (const Track& t : tl.tracks) {
    TrackState s{dsp::channel_strip_new(rate), 0, {}};
    dsp::strip_set_noise_profile(s.strip, tl.noise_profile);
    dsp::strip_set_params(s.strip, rate, t.fx);
    s.latency = dsp::strip_latency(s.strip);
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
  preroll_total_ = dsp::master_bus_latency(master_) + max_latency_;
  preroll_remaining_ = preroll_total_;
  position_ = start;
  range_end_ = end;
  work_l_.assign(kWorkFrames, 0.0f);
  work_r_.assign(kWorkFrames, 0.0f);
}

void Mixdown::mix_timeline_block(std::uint64_t p, std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  std::fill_n(left.begin(), n, 0.0f);
  std::fill_n(right.begin(), n, 0.0f);
  const std::uint64_t r = range_end_ > p ? range_end_ - p : 0;
  const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(r, n));
  for (std::size_t i = 0; i < tl_.tracks.size() && i < tracks_.size(); ++i) {
    const Track& t = tl_.tracks[i];
    if (!track_audible(t, any_solo_)) {
      continue;
    }
    TrackState& s = tracks_[i];
    std::span<float> wl(work_l_.data(), n);
    std::span<float> wr(work_r_.data(), n);
    render_clip_block(t.clips, p, wl.first(m), wr.first(m));
    std::fill(wl.begin() + static_cast<std::ptrdiff_t>(m), wl.end(), 0.0f);
    std::fill(wr.begin() + static_cast<std::ptrdiff_t>(m), wr.end(), 0.0f);
    dsp::strip_process(s.strip, wl, wr);
    dsp::pdc_process(s.line, wl, wr);
    apply_volume_automation(t.volume_automation, p > max_latency_ ? p - max_latency_ : 0, wl, wr);
    const auto [lf, rf] = track_pan_factors(t.gain_db, t.pan);
    for (std::size_t j = 0; j < n; ++j) {
      left[j] += wl[j] * lf;
      right[j] += wr[j] * rf;
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    left[j] *= master_gain_;
    right[j] *= master_gain_;
  }
  dsp::master_bus_process(master_, left.first(n), right.first(n));
  soft_clip_all(left.first(n), right.first(n));
}

void Mixdown::fill(std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  while (preroll_remaining_ > 0) {
    const auto k =
        static_cast<std::size_t>(std::min<std::uint64_t>(preroll_remaining_, kWorkFrames));
    if (pre_l_.size() < k) {
      pre_l_.resize(k);
      pre_r_.resize(k);
    }
    mix_timeline_block(position_, std::span(pre_l_.data(), k), std::span(pre_r_.data(), k));
    position_ += k;
    preroll_remaining_ -= k;
  }
  // The writer asks for at most 4096 frames; larger requests go in pieces so
  // the work buffers never overflow.
  std::size_t done = 0;
  while (done < n) {
    const std::size_t k = std::min(kWorkFrames, n - done);
    mix_timeline_block(position_, left.subspan(done, k), right.subspan(done, k));
    position_ += k;
    done += k;
  }
}

CoreResult<void> render_mixdown(const Timeline& tl, const std::filesystem::path& path,
                                const ExportFormat& format, std::uint64_t start,
                                std::uint64_t end) {
  if (start >= end) {
    return std::unexpected(CoreError::no_frames());
  }
  try {
    Mixdown mix(tl, start, end);
    return write_export_file(path, format, tl.sample_rate, end - start, mix);
  } catch (const std::bad_alloc&) {
    return std::unexpected(CoreError::encode("out of memory"));
  }
}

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
