/*
 * Builds the project's noise profile from the time selection. The selected tracks' clips are
 * rendered and summed over at most 15 seconds, and the sum is averaged to mono. It is then cut
 * into Hann-windowed frames of kNoiseFftSize with a hop of kNoiseHop, and each frequency bin keeps
 * one order statistic of its magnitudes. Every check runs before the project is touched, and the
 * profile is stored only once the whole analysis has succeeded.
 */
#include "media/noise_profile_learner.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "dsp/fft.hpp"
#include "dsp/hann_window.hpp"
#include "dsp/numeric.hpp"
#include "model/clip_render.hpp"

namespace vorlane::media {
using model::render_clip_block;
using model::Selection;
using model::SelectionKind;
using model::Track;

namespace {

constexpr const char* kNoSelection = "Hãy bôi đen một vùng nhiễu trước!";
constexpr const char* kTooShort = "Vùng chọn quá ngắn (cần tối thiểu ~25ms)";
constexpr std::uint64_t kMinFrames = 1024;
constexpr std::uint64_t kMaxSeconds = 15;

}  // namespace

std::expected<void, std::string> learn_noise_profile(Timeline& tl) {
  const Selection sel = tl.selection;
  if (sel.kind == SelectionKind::None || sel.start >= sel.end) {
    return std::unexpected(kNoSelection);
  }
  // The cap counts from sel.start, so a longer selection analyses only its first 15 s. At 48000 Hz
  // that is 720000 frames.
  const std::uint64_t count =
      std::min(sel.end - sel.start, std::uint64_t{tl.sample_rate} * kMaxSeconds);
  // The minimum applies after the cap, so a sample rate of 0 caps every selection at 0 frames and
  // it is always too short.
  if (count < kMinFrames) {
    return std::unexpected(kTooShort);
  }
  // Allocation failure leaves the project as it was, because noise_profile is assigned only after
  // the last allocation.
  try {
    const auto n = static_cast<std::size_t>(count);
    std::vector<float> mix_l(n, 0.0f);
    std::vector<float> mix_r(n, 0.0f);
    std::vector<float> tmp_l(n);
    std::vector<float> tmp_r(n);
    for (const Track& t : tl.tracks) {
      // A OneTrack selection reads only its own track; an all-track selection reads every unmuted
      // track.
      if (sel.kind == SelectionKind::OneTrack && t.id != sel.track_id) {
        continue;
      }
      if (t.muted) {
        continue;  // solo does not matter here
      }
      render_clip_block(t.clips, sel.start, tmp_l, tmp_r);
      for (std::size_t i = 0; i < n; ++i) {
        mix_l[i] += tmp_l[i];
        mix_r[i] += tmp_r[i];
      }
    }

    constexpr std::size_t kBins = kNoiseFftSize / 2 + 1;
    const std::vector<float> window = dsp::periodic_hann(kNoiseFftSize);
    const dsp::RealFft fft(kNoiseFftSize);
    dsp::FftBuffer<float> frame(kNoiseFftSize);
    dsp::FftBuffer<dsp::Complex> spectrum(kBins);
    std::vector<std::vector<float>> mags(kBins);
    // The last frame may run past n and is zero-padded. For n = 4096 the frames start at 0, 1024
    // and 2048, and the third ends exactly at n, so the loop stops there. For n = 1024 there is a
    // single frame, half of it zeros.
    for (std::size_t off = 0;; off += kNoiseHop) {
      for (std::size_t k = 0; k < kNoiseFftSize; ++k) {
        const std::size_t i = off + k;
        // The two channels are averaged to one signal before windowing.
        const float x = i < n ? (mix_l[i] + mix_r[i]) * 0.5f : 0.0f;
        frame[k] = x * window[k];
      }
      fft.forward(frame.data(), spectrum.data());
      for (std::size_t k = 0; k < kBins; ++k) {
        mags[k].push_back(std::abs(spectrum[k]));
      }
      if (off + kNoiseFftSize >= n) {
        break;  // this frame reached (or ran past) the end
      }
    }

    auto profile = std::make_shared<dsp::NoiseProfile>();
    profile->fft_size = kNoiseFftSize;
    profile->sample_rate = tl.sample_rate;
    profile->bin_floor.resize(kBins, 0.0f);
    for (std::size_t k = 0; k < kBins; ++k) {
      auto& list = mags[k];
      if (list.empty()) {
        continue;
      }
      std::sort(list.begin(), list.end(), dsp::float_total_less);
      // This index is the element three quarters of the way up the sorted list, rounded down. With
      // 3 frames it is 3*2/4 = 1, the middle value; with 5 frames it is 3.
      profile->bin_floor[k] = list[3 * (list.size() - 1) / 4];
    }
    tl.noise_profile = std::move(profile);
  } catch (const std::bad_alloc&) {
    return std::unexpected("out of memory");
  }
  // Reached only on success, so a failed attempt does not mark the project edited.
  tl.mark_edited();
  return {};
}

}  // namespace vorlane::media
