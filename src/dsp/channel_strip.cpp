#include "dsp/channel_strip.hpp"

namespace vorlane::dsp {

ChannelStrip channel_strip_new(float rate) {
  ChannelStrip strip;
  strip.delay = stereo_delay_new(rate);
  strip.reverb = stereo_reverb_new(rate);
  strip_set_params(strip, rate, TrackFxConfig{});
  return strip;
}

void strip_reserve_lines(ChannelStrip& strip, float rate) {
  delay_reserve(strip.delay, rate);
  reverb_reserve(strip.reverb, rate);
}

void strip_set_noise_profile(ChannelStrip& strip, const NoiseProfile* profile) noexcept {
  strip.noise_reducer.profile = profile;
}

void strip_set_params(ChannelStrip& strip, float rate, const TrackFxConfig& config) {
  strip.noise_reducer.settings = config.noise_reduction;
  gate_set_params(strip.gate, rate, config.gate);
  eq_set_params(strip.eq, rate, config.eq);
  deesser_set_params(strip.deesser, rate, config.deesser);
  compressor_set_params(strip.compressor, rate, config.compressor);
  delay_set_params(strip.delay, rate, config.delay);
  reverb_set_params(strip.reverb, rate, config.reverb);
}

void strip_process(ChannelStrip& strip, std::span<float> left, std::span<float> right) noexcept {
  noise_reduction_process(strip.noise_reducer, left, right);
  gate_process(strip.gate, left, right);
  eq_process(strip.eq, left, right);
  deesser_process(strip.deesser, left, right);
  compressor_process(strip.compressor, left, right);
  delay_process(strip.delay, left, right);
  reverb_process(strip.reverb, left, right);
}

std::uint64_t strip_latency(const ChannelStrip& strip) noexcept {
  return noise_reducer_active(strip.noise_reducer) ? strip.noise_reducer.fft_size : 0;
}

float strip_gain_reduction_db(const ChannelStrip& strip) noexcept {
  return strip.compressor.settings.enabled ? strip.compressor.gain_reduction_db : 0.0f;
}

void strip_reset(ChannelStrip& strip) noexcept {
  noise_reducer_reset(strip.noise_reducer);
  gate_reset(strip.gate);
  eq_reset(strip.eq);
  deesser_reset(strip.deesser);
  compressor_reset(strip.compressor);
  delay_reset(strip.delay);
  reverb_reset(strip.reverb);
}

}  // namespace vorlane::dsp
