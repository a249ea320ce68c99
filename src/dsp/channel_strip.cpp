/*
 * Builds, supplies memory to, configures and runs the per-track effect chain. strip_make_room
 * allocates parts ahead of time, and strip_take_room swaps that memory into the strip by swapping
 * or moving ownership. strip_set_params pushes the settings into every effect and builds the noise
 * reducer itself if none was handed over. strip_process then runs the effects in a fixed order.
 * The borrowed noise profile pointer is kept in the strip, so that a reducer arriving later still
 * receives it.
 */
#include "dsp/channel_strip.hpp"

#include <utility>

namespace vorlane::dsp {

ChannelStrip channel_strip_new(float rate) {
  ChannelStrip strip;
  // Delay and reverb are built before strip_set_params so that it can configure them.
  strip.delay = stereo_delay_new(rate);
  strip.reverb = stereo_reverb_new(rate);
  // A default config leaves every effect off.
  strip_set_params(strip, rate, TrackFxConfig{});
  return strip;
}

std::uint8_t strip_parts_on(const TrackFxConfig& config) noexcept {
  std::uint8_t parts = 0;
  // Example: delay and reverb on with noise reduction off gives 2 | 4 = 6.
  parts |= config.noise_reduction.enabled ? kStripNoiseReducer : 0;
  parts |= config.delay.enabled ? kStripDelay : 0;
  parts |= config.reverb.enabled ? kStripReverb : 0;
  return parts;
}

void strip_make_room(StripRoom& room, float rate, std::uint8_t parts) {
  // Skipped when the room already holds a reducer, so repeated calls do not rebuild it.
  if ((parts & kStripNoiseReducer) != 0 && !room.noise_reducer) {
    // A new reducer's buffers are all written (zeros, unit gains).
    room.noise_reducer = std::make_unique<NoiseReducer>(kStripNoiseFftSize);
  }
  if ((parts & kStripDelay) != 0) {
    delay_reserve(room.delay, rate);
  }
  if ((parts & kStripReverb) != 0) {
    reverb_reserve(room.reverb, rate);
  }
}

void strip_take_room(ChannelStrip& strip, StripRoom& room, const TrackFxConfig& config) noexcept {
  // The room's reducer was built without a profile, so the strip's borrowed one is installed on it
  // here.
  if (config.noise_reduction.enabled && !strip.noise_reducer && room.noise_reducer) {
    strip.noise_reducer = std::move(room.noise_reducer);
    strip.noise_reducer->profile = strip.noise_profile;
  }
  // Swaps only when the room's lines are larger. The strip's smaller lines go back to the room, so
  // nothing is released on this thread.
  if (config.delay.enabled && strip.delay.line_left.capacity() < room.delay.line_left.capacity()) {
    strip.delay.line_left.swap(room.delay.line_left);
    strip.delay.line_right.swap(room.delay.line_right);
  }
  // Only on first enabling: the strip's comb lines must still be empty.
  if (config.reverb.enabled && strip.reverb.combs_left.empty() && !room.reverb.combs_left.empty()) {
    strip.reverb.combs_left.swap(room.reverb.combs_left);
    strip.reverb.combs_right.swap(room.reverb.combs_right);
    strip.reverb.allpasses_left.swap(room.reverb.allpasses_left);
    strip.reverb.allpasses_right.swap(room.reverb.allpasses_right);
    strip.reverb.pre_delay.swap(room.reverb.pre_delay);
  }
}

void strip_set_noise_profile(ChannelStrip& strip, const NoiseProfile* profile) noexcept {
  strip.noise_profile = profile;
  // An existing reducer is updated too; a later one receives the pointer in strip_take_room or
  // strip_set_params.
  if (strip.noise_reducer) {
    strip.noise_reducer->profile = profile;
  }
}

void strip_set_params(ChannelStrip& strip, float rate, const TrackFxConfig& config) {
  // Allocates here when no room was taken beforehand.
  if (config.noise_reduction.enabled && !strip.noise_reducer) {
    strip.noise_reducer = std::make_unique<NoiseReducer>(kStripNoiseFftSize);
    strip.noise_reducer->profile = strip.noise_profile;
  }
  // Copied whenever a reducer exists, including when noise reduction has just been switched off,
  // so the reducer receives the off setting too.
  if (strip.noise_reducer) {
    strip.noise_reducer->settings = config.noise_reduction;
  }
  gate_set_params(strip.gate, rate, config.gate);
  eq_set_params(strip.eq, rate, config.eq);
  deesser_set_params(strip.deesser, rate, config.deesser);
  compressor_set_params(strip.compressor, rate, config.compressor);
  delay_set_params(strip.delay, rate, config.delay);
  reverb_set_params(strip.reverb, rate, config.reverb);
}

void strip_process(ChannelStrip& strip, std::span<float> left, std::span<float> right) noexcept {
  // Runs whenever a reducer exists; its own settings decide what it does to the audio.
  if (strip.noise_reducer) {
    noise_reduction_process(*strip.noise_reducer, left, right);
  }
  gate_process(strip.gate, left, right);
  eq_process(strip.eq, left, right);
  deesser_process(strip.deesser, left, right);
  compressor_process(strip.compressor, left, right);
  delay_process(strip.delay, left, right);
  reverb_process(strip.reverb, left, right);
}

std::uint64_t strip_latency(const ChannelStrip& strip) noexcept {
  // Example: an active reducer reports its fft_size, 2048 for a strip-built one; otherwise the
  // strip adds 0 samples.
  return strip.noise_reducer && noise_reducer_active(*strip.noise_reducer)
             ? strip.noise_reducer->fft_size
             : 0;
}

float strip_gain_reduction_db(const ChannelStrip& strip) noexcept {
  return strip.compressor.settings.enabled ? strip.compressor.gain_reduction_db : 0.0f;
}

void strip_reset(ChannelStrip& strip) noexcept {
  if (strip.noise_reducer) {
    noise_reducer_reset(*strip.noise_reducer);
  }
  gate_reset(strip.gate);
  eq_reset(strip.eq);
  deesser_reset(strip.deesser);
  compressor_reset(strip.compressor);
  delay_reset(strip.delay);
  reverb_reset(strip.reverb);
}

}  // namespace vorlane::dsp
