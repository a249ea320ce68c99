#pragma once
// The parameters each tool window edits in place (a copy of the App's open
// modal, handed to its content every frame), the onboarding wizard's state,
// and what the windows' contents report back. The start values of the fields
// are those a window opens with from the menu.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/audio_devices.hpp"
#include "engine/recording_channels.hpp"
#include "media/export_writer.hpp"
#include "media/silence_truncation.hpp"

namespace vorlane::ui::tools {

/// The language onboarding wizard's state, eight bytes in this order.
struct OnboardingState {
  std::uint8_t theme_at_open = 0;     ///< dark flag when the wizard opened
  std::uint8_t dismiss_result = 0;    ///< what Escape gives
  std::uint8_t follow_with_tour = 0;  ///< start the tour after a blank or demo start
  std::uint8_t keymap_at_open = 0;
  std::uint8_t language = 0;  ///< the choice so far
  std::uint8_t language_at_open = 0;
  std::uint8_t system_language = 255;  ///< detected from the environment; 255: none
  std::uint8_t step = 0;               ///< 0..2
  bool operator==(const OnboardingState&) const = default;
};

struct GenerateToneModal {
  float frequency_hz = 440.0f;
  float amplitude = 0.4f;
  float duration_s = 4.0f;
  std::uint8_t waveform = 0;  ///< generator shape, 0 sine
  bool operator==(const GenerateToneModal&) const = default;
};

struct GenerateChirpModal {
  float start_hz = 150.0f;
  float end_hz = 6000.0f;
  float amplitude = 0.4f;
  float duration_s = 5.0f;
  bool operator==(const GenerateChirpModal&) const = default;
};

struct GenerateWhiteNoiseModal {
  float amplitude = 0.15f;
  float duration_s = 4.0f;
  bool operator==(const GenerateWhiteNoiseModal&) const = default;
};

struct AmplifySelectionModal {
  float gain_db = 3.0f;
  bool operator==(const AmplifySelectionModal&) const = default;
};

struct PeakNormalizeModal {
  float peak_dbfs = -1.0f;
  bool operator==(const PeakNormalizeModal&) const = default;
};

struct LoudnessNormalizeModal {
  /// Integrated loudness (LUFS) and sample peak (dBFS) of the selection when
  /// the window opened; none when there was nothing to measure.
  std::optional<std::pair<float, float>> measured;
  float target_lufs = -14.0f;
  float max_peak_db = -1.0f;
  /// `measured` waits for the measurement of the project (made off the UI
  /// thread); the window shows that it is measuring meanwhile.
  bool measuring = false;
  bool operator==(const LoudnessNormalizeModal&) const = default;
};

struct TruncateSilenceModal {
  media::SilenceReport preview;  ///< what the truncation would do, at opening
  float threshold_db = -35.0f;
  float min_silence_s = 0.45f;
  float keep_gap_s = 0.15f;
  /// `preview` waits for the silence levels of the project as it stands
  /// (measured off the UI thread); the window shows that it is measuring.
  bool measuring = true;
  bool operator==(const TruncateSilenceModal&) const = default;
};

struct AudioDevicesModal {
  std::vector<engine::AudioDeviceInfo> outputs;
  std::vector<engine::AudioDeviceInfo> inputs;
  bool operator==(const AudioDevicesModal&) const = default;
};

/// The marker editor, preset with a copy of the marker.
struct EditMarkerModal {
  std::string name;
  std::uint64_t marker_id = 0;
  std::uint64_t frame = 0;
  bool operator==(const EditMarkerModal&) const = default;
};

/// Same container and the same settings of it.
inline bool same_export_format(const media::ExportFormat& a,
                               const media::ExportFormat& b) noexcept {
  if (a.index() != b.index()) {
    return false;
  }
  if (const auto* wa = std::get_if<media::ExportWav>(&a)) {
    return wa->sample_type == std::get<media::ExportWav>(b).sample_type;
  }
  if (const auto* ma = std::get_if<media::ExportM4a>(&a)) {
    return ma->aac_kbps == std::get<media::ExportM4a>(b).aac_kbps;
  }
  return true;
}

struct ExportByMarkersModal {
  media::ExportFormat format = media::ExportWav{media::WavSampleType::Int24};
  bool include_before_first_marker = true;
  bool operator==(const ExportByMarkersModal& o) const noexcept {
    return same_export_format(format, o.format) &&
           include_before_first_marker == o.include_before_first_marker;
  }
};

struct TimePitchModal {
  float tempo_ratio = 1.0f;
  float semitones = 0.0f;
  float speed_ratio = 1.0f;
  std::uint8_t mode = 0;  ///< 0 tempo, 1 pitch, 2 speed
  bool operator==(const TimePitchModal&) const = default;
};

/// Where the plug-in browser inserts: the master bus or one track.
struct PluginTarget {
  bool on_track = false;  ///< false: the master bus
  std::uint64_t track_id = 0;
  bool operator==(const PluginTarget&) const = default;
};

/// The plug-in browser, with the start values of an opening.
struct AudioUnitBrowserModal {
  PluginTarget target;
  std::string search;
  std::uint64_t selected_row = 0;  ///< highlighted row of the filtered list
  bool focus_search = true;        ///< the search field takes the focus next frame
  bool open_ui_on_add = true;      ///< open the plug-in's window after inserting it
  std::uint8_t source_filter = 0;  ///< 0 all, 1 other makers', 2 the platform maker's
  /// 0 all, 1 EQ, 2 dynamics, 3 reverb and space, 4 voice and effects.
  std::uint8_t purpose_filter = 0;
  bool operator==(const AudioUnitBrowserModal&) const = default;
};

struct ShortcutsCheatSheetModal {
  bool operator==(const ShortcutsCheatSheetModal&) const = default;
};

// ---- what the windows' contents report ------------------------------------------

/// The plug-in browser's request to insert a plug-in.
struct PluginPick {
  PluginTarget target;
  std::string name;
  std::string manufacturer_name;
  std::uint32_t component_type = 0;
  std::uint32_t component_subtype = 0;
  std::uint32_t component_manufacturer = 0;
  bool open_ui_on_add = false;  ///< open its window; else instantiate in the background
  bool operator==(const PluginPick&) const = default;
};

/// What a tool window's content raised this frame. The shell carries the
/// requests (`output_device` to `keymap_preset`, in that order) out first,
/// right after the window, so they land in the frame of the click; then
/// `apply` runs the window's action and closes it, `close` closes it without
/// one, and otherwise the edited copy is written back; last, whichever of
/// those happened, `rescan` starts a new plug-in scan and `plugin_pick`
/// inserts a plug-in.
struct ToolWindowReport {
  bool apply = false;
  bool close = false;
  bool rescan = false;
  std::optional<PluginPick> plugin_pick;

  /// Switch the output: a device name, or none to follow the system default.
  std::optional<std::optional<std::string>> output_device;
  /// The input device for recording.
  std::optional<std::string> input_device;
  /// The input channels the next recording takes.
  std::optional<engine::RecordingChannels> recording_channels;
  /// Play the left-to-right test chime (only while an output stream is open).
  bool test_tone = false;
  /// List the devices afresh into the audio devices window (the App's own
  /// lists stay as the device watch left them).
  bool refresh_devices = false;
  /// Move the playhead here, in frames (only while an output stream is open).
  std::optional<std::uint64_t> seek_frame;
  /// Delete every marker of this id (reported even when none has it).
  std::optional<std::uint64_t> delete_marker;
  /// Make this keymap preset the active one, and save it.
  std::optional<std::uint8_t> keymap_preset;
  /// Measure the silence levels, or the loudness, of the project as it
  /// stands (unless done or under way).
  bool measure_silence = false;
  bool measure_loudness = false;
};

/// The onboarding's result byte: 0 cancel, 1 blank start, 2 demo project,
/// 3 open audio files; anything else: still open.
inline constexpr std::uint8_t kOnboardingCancel = 0;
inline constexpr std::uint8_t kOnboardingBlank = 1;
inline constexpr std::uint8_t kOnboardingDemo = 2;
inline constexpr std::uint8_t kOnboardingOpenFiles = 3;
inline constexpr std::uint8_t kOnboardingOpen = 255;
/// Theme choice of the onboarding: 0 light, 1 dark, 2 none.
inline constexpr std::uint8_t kThemeChoiceNone = 2;

struct OnboardingReport {
  std::uint8_t result = kOnboardingOpen;
  std::uint8_t theme_request = kThemeChoiceNone;
};

/// The update window's requests.
struct UpdateWindowReport {
  bool close = false;
  bool check_again = false;
  bool install = false;
};

}  // namespace vorlane::ui::tools
