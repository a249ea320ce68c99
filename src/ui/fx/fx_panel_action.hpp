#pragma once
// What the effects side panel hands back to the App update (one request per
// frame), and the analyser readings it is given to draw.

#include <array>
#include <cstdint>

namespace vorlane::ui::fx {

/// The panel's one request; `code` 255 asks for nothing.
struct FxPanelAction {
  std::uint8_t code = 255;      ///< an FxPanelCode
  std::int32_t delta = 0;       ///< step of a plug-in slot move
  std::uint64_t target_id = 0;  ///< slot id (codes 7..10) or track id (6, 11)
  std::uint64_t on_track = 0;   ///< low bit: 1 = a track's slot or target, 0 = master bus
  std::uint64_t track_id = 0;   ///< the track holding the slot (codes 7..10)
};

/// Request codes. 13 asks the App to clear the spectrogram tiles because a
/// view setting changed.
enum class FxPanelCode : std::uint8_t {
  CaptureNoiseProfile = 0,
  ApplyNoiseReduction = 1,
  RenderEq = 2,
  RenderCompressor = 3,
  RenderDelay = 4,
  RenderReverb = 5,
  OpenPluginBrowser = 6,
  OpenPluginWindow = 7,
  LookUpPluginInstance = 8,
  RemovePluginSlot = 9,
  MovePluginSlot = 10,
  RenderPluginChain = 11,
  ResetMeters = 12,
  ClearSpectrogramCache = 13,
  None = 255,
};

inline constexpr std::size_t kAnalyserBands = 64;
inline constexpr std::size_t kAnalyserScopePoints = 96;
inline constexpr std::size_t kMasterReadings = 9;

/// A copy of the engine's analyser words taken once per frame.
struct AnalyserSnapshot {
  std::array<float, kAnalyserBands> spectrum_db{};                        ///< dB per band
  std::array<std::array<float, 2>, kAnalyserScopePoints> scope_points{};  ///< left, right in -1..1
  /// Gain reductions of the analysed track, the master compressor and the
  /// limiter (dB), short-term and integrated loudness (LUFS), true peak and
  /// its hold (dBTP), correlation, plug-in latency (ms).
  std::array<float, kMasterReadings> master_readings{};

  // The readings by name (the order above is the shared block's).
  float track_comp_gr_db() const noexcept { return master_readings[0]; }
  float master_comp_gr_db() const noexcept { return master_readings[1]; }
  float limiter_gr_db() const noexcept { return master_readings[2]; }
  float short_term_lufs() const noexcept { return master_readings[3]; }
  float integrated_lufs() const noexcept { return master_readings[4]; }
  float true_peak_db() const noexcept { return master_readings[5]; }
  float true_peak_hold_db() const noexcept { return master_readings[6]; }
  float correlation() const noexcept { return master_readings[7]; }
  float latency_ms() const noexcept { return master_readings[8]; }
};

}  // namespace vorlane::ui::fx
