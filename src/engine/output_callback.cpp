/*
 * Turns the output ring into device audio on the render thread. Each buffer first drops queued
 * frames of an older transport generation, then takes one current frame per device frame, adds the
 * test tone while it sounds, and writes left and right (or their mean for mono). Afterwards it
 * advances the ring by the frames it examined, counts underruns, moves the playhead to the last
 * played frame and stores the peak and RMS meters. While stopped with no tone, it writes silence
 * and lets the meters fall. The error callback only posts text and raises a flag for the UI
 * thread.
 */
#include "engine/output_callback.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/realtime_guard.hpp"
#include "dsp/numeric.hpp"
#include "engine/log_target.hpp"

namespace vorlane::engine {

namespace {

// Idle meters fall by this factor per buffer and read 0 below the floor.
constexpr float kIdleMeterFall = 0.82f;
constexpr float kIdleMeterFloor = 0.0001f;

// The speaker check: a low note mostly left, then a higher note mostly right.
constexpr float kToneSeconds = 0.21f;
constexpr float kToneOmegaLow = 2764.6016f;  // 2*pi*440 rad/s
constexpr float kToneOmegaHigh = 4142.19f;   // 2*pi*659.25 rad/s
constexpr float kToneStrongWeight = 0.95f;
constexpr float kToneWeakWeight = 0.22f;
constexpr float kToneLevel = 0.16f;
constexpr float kToneClamp = 0.98f;

void decay_meter(std::atomic<float>& meter) noexcept {
  const float v = meter.load(std::memory_order_relaxed);
  if (v == 0.0f) {
    return;
  }
  // Example: 0.001 becomes 0.00082; once a value drops under the floor, exactly 0 is stored, and
  // the early return then skips further stores.
  const float next = v * kIdleMeterFall;
  meter.store(next < kIdleMeterFloor ? 0.0f : next, std::memory_order_relaxed);
}

}  // namespace

std::shared_ptr<spdlog::logger> playback_logger() {
  return target_logger(kPlaybackLogTarget);
}

std::uint64_t test_tone_note_length(float rate) noexcept {
  return dsp::saturate_cast<std::uint64_t>(rate * kToneSeconds);
}

StereoSample test_tone_sample(std::uint64_t position, std::uint64_t note_length,
                              float rate) noexcept {
  // k restarts at 0 for the second note, so position 10080 with a note of 10080 is the high note's
  // first sample.
  const bool first = position < note_length;
  const std::uint64_t k = first ? position : position - note_length;
  const float omega = first ? kToneOmegaLow : kToneOmegaHigh;
  const float kf = static_cast<float>(k);
  const float nf = static_cast<float>(note_length);
  // sin squared over the note starts and ends at 0, so neither note starts or stops abruptly.
  const float shape = std::sin(dsp::kPi * kf / nf);
  const float envelope = kToneLevel * shape * shape;
  const float s = std::sin(omega * kf / rate) * envelope;
  return first ? StereoSample{s * kToneStrongWeight, s * kToneWeakWeight}
               : StereoSample{s * kToneWeakWeight, s * kToneStrongWeight};
}

void output_data_callback(OutputCallbackState& st, std::span<float> buffer) noexcept {
  const core::RealtimeGuard guard("output_data_callback");
  EngineShared& shared = *st.shared;
  // A channel count of 0 is treated as 1 so that the division cannot be by zero.
  const std::size_t channels = std::max<std::size_t>(st.channels, 1);
  const std::size_t frames = buffer.size() / channels;

  const bool playing = shared.playing.load(std::memory_order_acquire);
  const std::uint64_t generation = shared.generation.load(std::memory_order_acquire);
  const std::uint64_t requests = shared.test_tone_requests.load(std::memory_order_acquire);

  // Checked before the idle path, so a request while stopped still sounds.
  if (requests != st.last_tone_request) {
    // A request during a tone restarts it.
    st.last_tone_request = requests;
    st.tone_active = true;
    st.tone_position = 0;
  } else if (!playing && !st.tone_active) {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    decay_meter(shared.out_peak_left);
    decay_meter(shared.out_peak_right);
    decay_meter(shared.out_rms_left);
    decay_meter(shared.out_rms_right);
    return;
  }

  const std::uint64_t note = test_tone_note_length(st.rate);

  RingWindow<RingFrame> window;
  if (playing) {
    // Frames rendered for an old position never reach the device.
    for (;;) {
      // Repeats until the oldest queued frame is current or the ring is empty.
      const RingWindow<RingFrame> queued = ring_window(st.ring, st.ring.capacity());
      std::uint64_t stale = 0;
      while (stale < queued.size() && queued[stale].generation != generation) {
        ++stale;
      }
      if (stale == 0) {
        break;
      }
      ring_advance(st.ring, stale);
    }
    window = ring_window(st.ring, frames);
  }

  std::uint64_t examined = 0;
  std::uint64_t underruns = 0;
  // Missing frames count only once this generation sounded in an earlier
  // buffer: the buffer in which playback (re)starts belongs to the start.
  const bool started = st.played_generation == generation;
  bool played = false;
  std::uint64_t last_position = 0;
  float peak_l = 0.0f;
  float peak_r = 0.0f;
  float sum_l = 0.0f;
  float sum_r = 0.0f;

  for (std::size_t f = 0; f < frames; ++f) {
    float l = 0.0f;
    float r = 0.0f;
    if (playing) {
      bool found = false;
      // Frames of another generation met here are skipped, but they still count as examined and
      // are consumed.
      while (examined < window.size()) {
        const RingFrame& rf = window[examined++];
        if (rf.generation == generation) {
          l = rf.left;
          r = rf.right;
          last_position = rf.position;
          played = true;
          found = true;
          break;
        }
      }
      if (!found && started) {
        ++underruns;
      }
    }
    if (st.tone_active) {
      // The frame after the last tone sample clears the flag and gets no tone.
      if (st.tone_position < 2 * note) {
        const StereoSample t = test_tone_sample(st.tone_position, note, st.rate);
        l = std::clamp(l + t.left, -kToneClamp, kToneClamp);
        r = std::clamp(r + t.right, -kToneClamp, kToneClamp);
        ++st.tone_position;
      } else {
        st.tone_active = false;
      }
    }
    float* out = buffer.data() + f * channels;
    if (channels == 1) {
      out[0] = (l + r) * 0.5f;
    } else {
      out[0] = l;
      out[1] = r;
      std::fill(out + 2, out + channels, 0.0f);
    }
    // A NaN sample leaves the peak as it is.
    if (std::fabs(l) > peak_l) {
      peak_l = std::fabs(l);
    }
    if (std::fabs(r) > peak_r) {
      peak_r = std::fabs(r);
    }
    sum_l += l * l;
    sum_r += r * r;
  }
  // Samples past the last whole frame are zeroed.
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(frames * channels), buffer.end(), 0.0f);

  if (examined > 0) {
    // Only examined frames are consumed; the rest stay queued for the next buffer.
    ring_advance(st.ring, examined);
  }
  if (underruns > 0) {
    shared.underrun_frames.fetch_add(underruns, std::memory_order_relaxed);
  }
  // A buffer with no current frame leaves the playhead and `played_generation` unchanged.
  if (played) {
    shared.playhead.store(last_position, std::memory_order_relaxed);
    st.played_generation = generation;
  }
  // With 0 frames the sums are 0, so the RMS meters read 0.
  const float denom = static_cast<float>(std::max<std::size_t>(frames, 1));
  shared.out_peak_left.store(peak_l, std::memory_order_relaxed);
  shared.out_peak_right.store(peak_r, std::memory_order_relaxed);
  shared.out_rms_left.store(std::sqrt(sum_l / denom), std::memory_order_relaxed);
  shared.out_rms_right.store(std::sqrt(sum_r / denom), std::memory_order_relaxed);
}

void output_error_callback(EngineShared& shared, std::string_view text) noexcept {
  const core::RealtimeGuard guard("output_error_callback");
  // The text is posted before the flag is raised with release order.
  shared.output_error.post(text);
  shared.output_failed.store(true, std::memory_order_release);
}

void log_posted_output_error(EngineShared& shared) {
  if (const std::optional<std::string> text = shared.output_error.take()) {
    playback_logger()->error("CoreAudio output stream error: {}", *text);
  }
}

}  // namespace vorlane::engine
