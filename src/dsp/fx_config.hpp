#pragma once
// Effect-settings records: plain values held by each track and by the master
// bus, read every block by the channel strip and the master bus. Field order is
// the order the project file writes them in; the defaults are those of a new
// track or a new project. Their JSON form lives with the project file in core.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::dsp {

struct NoiseReductionConfig {
  bool enabled = false;
  float reduction_db = 12.0f;             // in dB
  float sensitivity = 2.0f;               // factor
  std::uint64_t freq_smoothing_bins = 2;  // in frequency bins
  bool operator==(const NoiseReductionConfig&) const = default;
};

struct NoiseGateConfig {
  bool enabled = false;
  float threshold_db = -42.0f;  // in dB
  float range_db = -36.0f;      // in dB
  float attack_ms = 4.0f;       // in ms
  float hold_ms = 90.0f;        // in ms
  float release_ms = 160.0f;    // in ms
  bool operator==(const NoiseGateConfig&) const = default;
};

struct ParametricEqConfig {
  bool enabled = false;
  float high_pass_hz = 20.0f;
  float low_freq_hz = 120.0f;
  float low_gain_db = 0.0f;
  float mid_freq_hz = 1000.0f;
  float mid_gain_db = 0.0f;
  float mid_q = 1.0f;
  float high_freq_hz = 8000.0f;
  float high_gain_db = 0.0f;
  float low_pass_hz = 20000.0f;
  bool operator==(const ParametricEqConfig&) const = default;
};

struct DeEsserConfig {
  bool enabled = false;
  float freq_hz = 6500.0f;
  float threshold_db = -24.0f;
  float max_reduction_db = 9.0f;
  bool operator==(const DeEsserConfig&) const = default;
};

struct CompressorConfig {
  bool enabled = false;
  float threshold_db = -18.0f;
  float ratio = 4.0f;
  float attack_ms = 10.0f;
  float release_ms = 120.0f;
  float knee_db = 6.0f;
  float makeup_gain_db = 0.0f;
  bool operator==(const CompressorConfig&) const = default;
};

struct DelayConfig {
  bool enabled = false;
  float delay_ms = 320.0f;
  float feedback = 0.35f;
  float mix = 0.22f;
  bool ping_pong = true;
  float tone_hz = 6500.0f;
  bool operator==(const DelayConfig&) const = default;
};

struct ReverbConfig {
  bool enabled = false;
  float room_size = 0.58f;
  float damping = 0.45f;
  float pre_delay_ms = 18.0f;
  float width = 0.85f;
  float mix = 0.22f;
  bool operator==(const ReverbConfig&) const = default;
};

struct TruePeakLimiterConfig {
  bool enabled = false;
  float input_drive_db = 0.0f;
  float ceiling_dbtp = -1.0f;
  float release_ms = 80.0f;
  bool auto_release = true;
  bool operator==(const TruePeakLimiterConfig&) const = default;
};

/// One plug-in slot of a track or of the master bus. The component codes are
/// four-character codes with the first character in the most significant byte.
struct AuPluginSlot {
  std::uint64_t id = 0;
  std::uint32_t component_type = 0;
  std::uint32_t component_subtype = 0;
  std::uint32_t component_manufacturer = 0;
  std::string name;
  std::string manufacturer_name;
  bool enabled = false;
  std::optional<std::string> state_plist_b64;  // base64 property list
  std::uint64_t state_revision = 0;
  bool operator==(const AuPluginSlot&) const = default;
};

struct TrackFxConfig {
  NoiseReductionConfig noise_reduction;
  NoiseGateConfig gate;
  ParametricEqConfig eq;
  DeEsserConfig deesser;
  CompressorConfig compressor;
  DelayConfig delay;
  ReverbConfig reverb;
  std::vector<AuPluginSlot> au_plugins;
  bool operator==(const TrackFxConfig&) const = default;
};

struct MasterBusConfig {
  ParametricEqConfig eq;
  CompressorConfig compressor;
  TruePeakLimiterConfig limiter;
  std::vector<AuPluginSlot> au_plugins;
  bool mono_monitor = false;
  bool operator==(const MasterBusConfig&) const = default;
};

/// A learned noise floor per frequency bin; immutable once built and shared by
/// reference between the project, its copies and the noise reducers.
struct NoiseProfile {
  std::uint64_t fft_size = 0;     // transform length it was learned with
  std::uint32_t sample_rate = 0;  // in Hz
  std::vector<float> bin_floor;   // fft_size / 2 + 1 magnitudes
  bool operator==(const NoiseProfile&) const = default;
};

}  // namespace vorlane::dsp
