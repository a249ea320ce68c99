#include "core/project_manifest.hpp"

#include <bit>

#include "core/fx_config_json.hpp"
#include "core/json_record.hpp"

namespace vorlane::core::json {

template <>
struct JsonEnum<TrackViewMode> {
  static constexpr std::array<std::string_view, 3> names = {"Waveform", "Spectrogram", "Split"};
  static constexpr std::string_view expecting = "one of `Waveform`, `Spectrogram`, `Split`";
};

// A colour is stored as [red, green, blue].
template <>
struct JsonValue<Rgb> {
  static JsonStatus read(JsonReader& r, Rgb& v) {
    std::array<std::uint8_t, 3> c{};
    auto st = JsonValue<std::array<std::uint8_t, 3>>::read(r, c);
    if (st) {
      v = {c[0], c[1], c[2]};
    }
    return st;
  }
  static void write(JsonWriter& w, const Rgb& v) {
    JsonValue<std::array<std::uint8_t, 3>>::write(w, {v.r, v.g, v.b});
  }
};

template <>
struct JsonRecord<NoiseProfile> {
  static constexpr std::string_view name = "NoiseProfile";
  static constexpr std::array fields = {
      field<&NoiseProfile::fft_size, UsizeKind>("fft_size"),
      field<&NoiseProfile::sample_rate>("sample_rate"),
      field<&NoiseProfile::bin_floor>("bin_floor"),
  };
};

template <>
struct JsonRecord<Marker> {
  static constexpr std::string_view name = "Marker";
  static constexpr std::array fields = {
      field<&Marker::id>("id"),
      field<&Marker::frame>("frame"),
      field<&Marker::name>("name"),
      field<&Marker::color_idx>("color_idx"),
  };
};

template <>
struct JsonRecord<AutomationPoint> {
  static constexpr std::string_view name = "AutomationPoint";
  static constexpr std::array fields = {
      field<&AutomationPoint::frame>("frame"),
      field<&AutomationPoint::gain_db>("gain_db"),
  };
};

template <>
struct JsonRecord<SavedAssetMeta> {
  static constexpr std::string_view name = "SavedAssetMeta";
  static constexpr std::array fields = {
      field<&SavedAssetMeta::id>("id"),
      field<&SavedAssetMeta::name>("name"),
      field<&SavedAssetMeta::sample_rate>("sample_rate"),
      field<&SavedAssetMeta::channels>("channels"),
      field<&SavedAssetMeta::total_frames, UsizeKind>("total_frames"),
      field<&SavedAssetMeta::byte_len>("byte_len"),
  };
};

template <>
struct JsonRecord<SavedClip> {
  static constexpr std::string_view name = "SavedClip";
  static constexpr std::array fields = {
      field<&SavedClip::id>("id"),
      field<&SavedClip::name>("name"),
      field<&SavedClip::asset_id>("asset_id"),
      field<&SavedClip::timeline_start>("timeline_start"),
      field<&SavedClip::source_offset>("source_offset"),
      field<&SavedClip::length>("length"),
      field<&SavedClip::gain_db>("gain_db"),
      field<&SavedClip::fade_in_frames>("fade_in_frames"),
      field<&SavedClip::fade_out_frames>("fade_out_frames"),
      field<&SavedClip::muted>("muted"),
  };
};

template <>
struct JsonRecord<SavedTrack> {
  static constexpr std::string_view name = "SavedTrack";
  static constexpr std::array fields = {
      field<&SavedTrack::id>("id"),
      field<&SavedTrack::name>("name"),
      field<&SavedTrack::color>("color"),
      field<&SavedTrack::gain_db>("gain_db"),
      field<&SavedTrack::pan>("pan"),
      field<&SavedTrack::muted>("muted"),
      field<&SavedTrack::solo>("solo"),
      field<&SavedTrack::armed>("armed"),
      field<&SavedTrack::height>("height"),
      field<&SavedTrack::view_mode>("view_mode"),
      field<&SavedTrack::fx>("fx"),
      field<&SavedTrack::volume_automation>("volume_automation", Presence::Defaulted),
      field<&SavedTrack::show_automation>("show_automation", Presence::Defaulted),
      field<&SavedTrack::clips>("clips"),
  };
};

template <>
struct JsonRecord<ProjectManifest> {
  static constexpr std::string_view name = "ProjectManifest";
  static constexpr std::array fields = {
      field<&ProjectManifest::version>("version"),
      field<&ProjectManifest::name>("name"),
      field<&ProjectManifest::sample_rate>("sample_rate"),
      field<&ProjectManifest::master_gain_db>("master_gain_db"),
      field<&ProjectManifest::master_fx>("master_fx", Presence::Defaulted),
      field<&ProjectManifest::loop_enabled>("loop_enabled", Presence::Defaulted),
      field<&ProjectManifest::loop_range>("loop_range", Presence::Defaulted),
      field<&ProjectManifest::auto_crossfade>("auto_crossfade", Presence::Defaulted),
      field<&ProjectManifest::snap_zero_crossing>("snap_zero_crossing", Presence::Defaulted),
      field<&ProjectManifest::noise_profile>("noise_profile", Presence::Defaulted),
      field<&ProjectManifest::markers>("markers", Presence::Defaulted),
      field<&ProjectManifest::assets>("assets"),
      field<&ProjectManifest::tracks>("tracks"),
  };
};

}  // namespace vorlane::core::json

namespace vorlane::core {

json::JsonResult<ProjectManifest> read_project_manifest(std::string_view bytes) {
  return json::read_document<ProjectManifest>(bytes);
}

std::string write_project_manifest(const ProjectManifest& manifest) {
  return json::write_document(manifest);
}

bool noise_profile_is_usable(const NoiseProfile& profile) noexcept {
  const std::uint64_t n = profile.fft_size;
  return n >= 256 && n <= 65536 && std::has_single_bit(n) && profile.bin_floor.size() == n / 2 + 1;
}

}  // namespace vorlane::core
