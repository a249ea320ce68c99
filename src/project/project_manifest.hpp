#pragma once
// The project file's manifest: the records stored as JSON at the head of a
// `.vorlane` file, and their mapping to and from the project in memory.
//
// The saved records differ from the in-memory ones in one point: a saved clip
// names its audio by asset id, and the assets travel as `SavedAssetMeta`
// entries whose samples follow the manifest. Markers, automation points, the
// noise profile and the effect settings are the in-memory records themselves.
// Defaults of keys that may be absent are the member initialisers below.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_reader.hpp"
#include "model/timeline.hpp"

namespace vorlane::project {
using model::AutomationPoint;
using model::LoopRange;
using model::Marker;
using model::MasterBusConfig;
using model::NoiseProfile;
using model::Rgb;
using model::TrackFxConfig;
using model::TrackViewMode;

struct SavedAssetMeta {
  std::uint64_t id = 0;  // the asset's id when saved; links clips to payloads
  std::string name;
  std::uint32_t sample_rate = 0;   // in Hz
  std::uint16_t channels = 0;      // interleaved channels in the payload
  std::uint64_t total_frames = 0;  // frames in the payload
  std::uint64_t byte_len = 0;      // bytes of the payload: channels x frames x 4
  bool operator==(const SavedAssetMeta&) const = default;
};

struct SavedClip {
  std::uint64_t id = 0;
  std::string name;
  std::uint64_t asset_id = 0;
  std::uint64_t timeline_start = 0;  // in frames at the project rate
  std::uint64_t source_offset = 0;   // first asset frame used
  std::uint64_t length = 0;          // in frames
  float gain_db = 0.0f;
  std::uint64_t fade_in_frames = 0;
  std::uint64_t fade_out_frames = 0;
  bool muted = false;
  bool operator==(const SavedClip&) const = default;
};

struct SavedTrack {
  std::uint64_t id = 0;
  std::string name;
  Rgb color;
  float gain_db = 0.0f;
  float pan = 0.0f;
  bool muted = false;
  bool solo = false;
  bool armed = false;
  float height = 136.0f;  // in pixels; clamped to [68, 360] on load
  TrackViewMode view_mode = TrackViewMode::Waveform;
  TrackFxConfig fx;
  std::vector<AutomationPoint> volume_automation;
  bool show_automation = false;
  std::vector<SavedClip> clips;
  bool operator==(const SavedTrack&) const = default;
};

struct ProjectManifest {
  std::uint32_t version = 0;  // the format version: 1
  std::string name;
  std::uint32_t sample_rate = 0;  // in Hz
  float master_gain_db = 0.0f;
  MasterBusConfig master_fx;
  bool loop_enabled = false;
  std::optional<LoopRange> loop_range;
  bool auto_crossfade = true;
  bool snap_zero_crossing = true;
  std::optional<NoiseProfile> noise_profile;
  std::vector<Marker> markers;
  std::vector<SavedAssetMeta> assets;
  std::vector<SavedTrack> tracks;
  bool operator==(const ProjectManifest&) const = default;
};

/// The format version this program writes and reads.
inline constexpr std::uint32_t kProjectFileVersion = 1;
/// Row heights a loaded track is clamped to, in pixels.
inline constexpr float kMinTrackHeight = 68.0f;
inline constexpr float kMaxTrackHeight = 360.0f;

/// Reads manifest bytes under the strict reading rules.
core::json::JsonResult<ProjectManifest> read_project_manifest(std::string_view bytes);
/// Compact JSON, every key of every record in field order.
std::string write_project_manifest(const ProjectManifest& manifest);

/// A noise profile the noise reducer can use as it is: a power-of-two FFT
/// size from 256 to 65536 and exactly fft_size / 2 + 1 bins. Others are
/// dropped on load, since they would size the reducer's buffers.
bool noise_profile_is_usable(const NoiseProfile& profile) noexcept;

}  // namespace vorlane::project
