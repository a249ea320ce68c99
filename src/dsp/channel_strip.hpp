#pragma once
// The per-track effect chain: spectral noise reduction, noise gate, parametric
// EQ, de-esser, compressor, stereo delay and stereo reverb, always in this
// order, run in place on two planar buffers.
//
// Design notes:
// - The owner (the mixer thread, or an offline render) installs the project's
//   noise profile and applies the track's settings before every block; each
//   effect's update skips unchanged settings, so that costs comparisons. The
//   profile stays the owner's (the mixer's playback snapshot holds it).
// - Allocation: a new strip holds no memory of its own beyond its fixed
//   state. strip_set_params allocates the noise reducer (buffers and FFT
//   plans) when noise reduction is first enabled, and the delay and reverb
//   lines when those are first enabled or the rate moves, unless the owner
//   handed over room made beforehand (`StripRoom`, strip_take_room);
//   strip_take_room, strip_process and strip_reset never allocate.
// - Plug-in slots, gain, pan and automation belong to the owner.

#include <cstdint>
#include <memory>
#include <span>

#include "dsp/compressor.hpp"
#include "dsp/de_esser.hpp"
#include "dsp/fx_config.hpp"
#include "dsp/noise_gate.hpp"
#include "dsp/noise_reducer.hpp"
#include "dsp/parametric_eq.hpp"
#include "dsp/stereo_delay.hpp"
#include "dsp/stereo_reverb.hpp"

namespace vorlane::dsp {

/// Transform size of the strip's noise reducer (matches learned profiles).
inline constexpr std::uint64_t kStripNoiseFftSize = 2048;

struct ChannelStrip {
  std::unique_ptr<NoiseReducer> noise_reducer;  // none until first enabled
  const NoiseProfile* noise_profile = nullptr;  // borrowed (strip_set_noise_profile)
  StereoDelay delay;
  StereoReverb reverb;
  NoiseGate gate;
  DeEsser deesser;
  Compressor compressor;
  ParametricEq eq;
};

/// A strip with every effect off, updated for `rate` Hz.
ChannelStrip channel_strip_new(float rate);

/// The parts of a strip that need memory of their own, as bits.
enum StripPart : std::uint8_t {
  kStripNoiseReducer = 1,
  kStripDelay = 2,
  kStripReverb = 4,
};

/// The parts that `config` switches on (bits of StripPart).
std::uint8_t strip_parts_on(const TrackFxConfig& config) noexcept;

/// Memory for the parts of a strip, made before the strip needs it by an
/// owner that must not allocate while processing (the mixer thread's), and
/// written there so that its pages are resident.
struct StripRoom {
  std::unique_ptr<NoiseReducer> noise_reducer;  // a built reducer, or none
  StereoDelay delay;                            // room for its lines, or none
  StereoReverb reverb;                          // room for its lines, or none
};

/// Makes room for `parts` (bits of StripPart) at `rate` Hz. Allocates.
void strip_make_room(StripRoom& room, float rate, std::uint8_t parts);

/// Moves into the strip the room of every part that `config` switches on and
/// the strip has no memory for yet. Touches no room of the parts `config`
/// leaves off, so another thread may be making those meanwhile. Never
/// allocates or releases (what the strip gives back stays in the room).
void strip_take_room(ChannelStrip& strip, StripRoom& room, const TrackFxConfig& config) noexcept;

/// Installs the project's profile (or none). The strip only borrows it: the
/// caller keeps it alive until the next install or until the strip's last
/// processing call, so the previous one is never released here.
void strip_set_noise_profile(ChannelStrip& strip, const NoiseProfile* profile) noexcept;

/// Applies a track's settings (the plug-in slots are not the strip's);
/// builds the noise reducer when noise reduction is on and it has none.
void strip_set_params(ChannelStrip& strip, float rate, const TrackFxConfig& config);

/// Runs the chain over min(left.size(), right.size()) frames in place.
void strip_process(ChannelStrip& strip, std::span<float> left, std::span<float> right) noexcept;

/// Samples of delay the strip adds: 2048 while the noise reducer is active.
std::uint64_t strip_latency(const ChannelStrip& strip) noexcept;

/// The compressor's gain reduction in dB (0 while it is off).
float strip_gain_reduction_db(const ChannelStrip& strip) noexcept;

/// Every processing state back to silence (on a reposition of playback);
/// settings, coefficients and line sizes stay.
void strip_reset(ChannelStrip& strip) noexcept;

}  // namespace vorlane::dsp
