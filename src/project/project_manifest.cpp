/*
 * Maps the manifest records to and from JSON by specialising the JSON library's traits: an enum
 * name table for the view mode, a three-number array for colours, and a field list for each
 * record. `read_project_manifest` and `write_project_manifest` pass a whole `ProjectManifest` to
 * the generic document reader and writer, which follow these lists down through nested records and
 * vectors. Only keys marked `Presence::Defaulted` may be missing; a missing one keeps its member
 * initialiser. `noise_profile_is_usable` is a separate check on a profile that has already been
 * read.
 */
#include "project/project_manifest.hpp"

#include <bit>

#include "core/json_record.hpp"
#include "project/fx_config_json.hpp"

namespace vorlane::core::json {

template <>
struct JsonEnum<model::TrackViewMode> {
  static constexpr std::array<std::string_view, 3> names = {"Waveform", "Spectrogram", "Split"};
  static constexpr std::string_view expecting = "one of `Waveform`, `Spectrogram`, `Split`";
};

// A colour is stored as [red, green, blue].
template <>
struct JsonValue<model::Rgb> {
  // `v` is assigned only when the array read succeeds, so a failed read leaves the colour as it
  // was and passes the failing status on.
  static JsonStatus read(JsonReader& r, model::Rgb& v) {
    std::array<std::uint8_t, 3> c{};
    auto st = JsonValue<std::array<std::uint8_t, 3>>::read(r, c);
    if (st) {
      v = {c[0], c[1], c[2]};
    }
    return st;
  }
  static void write(JsonWriter& w, const model::Rgb& v) {
    JsonValue<std::array<std::uint8_t, 3>>::write(w, {v.r, v.g, v.b});
  }
};

template <>
struct JsonRecord<model::NoiseProfile> {
  static constexpr std::string_view name = "NoiseProfile";
  // The reader accepts any `fft_size` and any number of bins here. Whether the profile is usable
  // is decided afterwards by `noise_profile_is_usable`.
  static constexpr std::array fields = {
      field<&model::NoiseProfile::fft_size, UsizeKind>("fft_size"),
      field<&model::NoiseProfile::sample_rate>("sample_rate"),
      field<&model::NoiseProfile::bin_floor>("bin_floor"),
  };
};

template <>
struct JsonRecord<model::Marker> {
  static constexpr std::string_view name = "Marker";
  static constexpr std::array fields = {
      field<&model::Marker::id>("id"),
      field<&model::Marker::frame>("frame"),
      field<&model::Marker::name>("name"),
      field<&model::Marker::color_idx>("color_idx"),
  };
};

template <>
struct JsonRecord<model::AutomationPoint> {
  static constexpr std::string_view name = "AutomationPoint";
  static constexpr std::array fields = {
      field<&model::AutomationPoint::frame>("frame"),
      field<&model::AutomationPoint::gain_db>("gain_db"),
  };
};

template <>
struct JsonRecord<project::SavedAssetMeta> {
  static constexpr std::string_view name = "SavedAssetMeta";
  // `byte_len` is stored as read, next to `channels` and `total_frames`. The record itself does
  // not check it against channels × frames × 4.
  static constexpr std::array fields = {
      field<&project::SavedAssetMeta::id>("id"),
      field<&project::SavedAssetMeta::name>("name"),
      field<&project::SavedAssetMeta::sample_rate>("sample_rate"),
      field<&project::SavedAssetMeta::channels>("channels"),
      field<&project::SavedAssetMeta::total_frames, UsizeKind>("total_frames"),
      field<&project::SavedAssetMeta::byte_len>("byte_len"),
  };
};

template <>
struct JsonRecord<project::SavedClip> {
  static constexpr std::string_view name = "SavedClip";
  static constexpr std::array fields = {
      field<&project::SavedClip::id>("id"),
      field<&project::SavedClip::name>("name"),
      field<&project::SavedClip::asset_id>("asset_id"),
      field<&project::SavedClip::timeline_start>("timeline_start"),
      field<&project::SavedClip::source_offset>("source_offset"),
      field<&project::SavedClip::length>("length"),
      field<&project::SavedClip::gain_db>("gain_db"),
      field<&project::SavedClip::fade_in_frames>("fade_in_frames"),
      field<&project::SavedClip::fade_out_frames>("fade_out_frames"),
      field<&project::SavedClip::muted>("muted"),
  };
};

template <>
struct JsonRecord<project::SavedTrack> {
  static constexpr std::string_view name = "SavedTrack";
  // `volume_automation` and `show_automation` are Defaulted, so a track without them reads with no
  // automation points and the automation hidden.
  static constexpr std::array fields = {
      field<&project::SavedTrack::id>("id"),
      field<&project::SavedTrack::name>("name"),
      field<&project::SavedTrack::color>("color"),
      field<&project::SavedTrack::gain_db>("gain_db"),
      field<&project::SavedTrack::pan>("pan"),
      field<&project::SavedTrack::muted>("muted"),
      field<&project::SavedTrack::solo>("solo"),
      field<&project::SavedTrack::armed>("armed"),
      field<&project::SavedTrack::height>("height"),
      field<&project::SavedTrack::view_mode>("view_mode"),
      field<&project::SavedTrack::fx>("fx"),
      field<&project::SavedTrack::volume_automation>("volume_automation", Presence::Defaulted),
      field<&project::SavedTrack::show_automation>("show_automation", Presence::Defaulted),
      field<&project::SavedTrack::clips>("clips"),
  };
};

template <>
struct JsonRecord<project::ProjectManifest> {
  static constexpr std::string_view name = "ProjectManifest";
  // The writer emits the keys in this array's order, so reordering the entries changes the bytes
  // of every saved manifest. The Defaulted keys read as their initialisers when missing: no master
  // effects, loop off, no loop range, auto-crossfade and zero-crossing snap on, no noise profile,
  // no markers.
  static constexpr std::array fields = {
      field<&project::ProjectManifest::version>("version"),
      field<&project::ProjectManifest::name>("name"),
      field<&project::ProjectManifest::sample_rate>("sample_rate"),
      field<&project::ProjectManifest::master_gain_db>("master_gain_db"),
      field<&project::ProjectManifest::master_fx>("master_fx", Presence::Defaulted),
      field<&project::ProjectManifest::loop_enabled>("loop_enabled", Presence::Defaulted),
      field<&project::ProjectManifest::loop_range>("loop_range", Presence::Defaulted),
      field<&project::ProjectManifest::auto_crossfade>("auto_crossfade", Presence::Defaulted),
      field<&project::ProjectManifest::snap_zero_crossing>("snap_zero_crossing",
                                                           Presence::Defaulted),
      field<&project::ProjectManifest::noise_profile>("noise_profile", Presence::Defaulted),
      field<&project::ProjectManifest::markers>("markers", Presence::Defaulted),
      field<&project::ProjectManifest::assets>("assets"),
      field<&project::ProjectManifest::tracks>("tracks"),
  };
};

}  // namespace vorlane::core::json

namespace vorlane::project {

core::json::JsonResult<ProjectManifest> read_project_manifest(std::string_view bytes) {
  return core::json::read_document<ProjectManifest>(bytes);
}

std::string write_project_manifest(const ProjectManifest& manifest) {
  return core::json::write_document(manifest);
}

// `fft_size` is widened to 64 bits so `std::has_single_bit` gets an unsigned type and `n / 2 + 1`
// cannot overflow. Examples: 1024 needs exactly 513 bins; 1000 fails the power-of-two test; 131072
// is above the 65536 limit; 128 is below 256.
bool noise_profile_is_usable(const NoiseProfile& profile) noexcept {
  const std::uint64_t n = profile.fft_size;
  return n >= 256 && n <= 65536 && std::has_single_bit(n) && profile.bin_floor.size() == n / 2 + 1;
}

}  // namespace vorlane::project
