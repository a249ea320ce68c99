/*
 * Describes the manifest's two records to the generic JSON record reader, then reads a whole
 * document through it. Each record lists its fields in the order used when a record comes as an
 * array of values. Fields marked Defaulted may be absent and keep their member defaults; the
 * others must be present. read_update_manifest views the bytes as text and turns a read failure
 * into the reader's displayed message.
 */
#include "update/update_manifest.hpp"

#include <array>
#include <string_view>

#include "core/json_record.hpp"

namespace vorlane::core::json {

template <>
struct JsonRecord<update::UpdatePlatformAsset> {
  static constexpr std::string_view name = "UpdatePlatformAsset";
  // url and sha256 are required, while a missing size_bytes stays 0.
  static constexpr std::array fields = {
      field<&update::UpdatePlatformAsset::url>("url"),
      field<&update::UpdatePlatformAsset::sha256>("sha256"),
      field<&update::UpdatePlatformAsset::size_bytes>("size_bytes", Presence::Defaulted),
  };
};

template <>
struct JsonRecord<update::AppUpdateManifest> {
  static constexpr std::string_view name = "AppUpdateManifest";
  // Only version is required here, so a manifest without platforms still reads, with an empty map.
  static constexpr std::array fields = {
      field<&update::AppUpdateManifest::app>("app", Presence::Defaulted),
      field<&update::AppUpdateManifest::version>("version"),
      field<&update::AppUpdateManifest::min_supported_version>("min_supported_version",
                                                               Presence::Defaulted),
      field<&update::AppUpdateManifest::published_at>("published_at", Presence::Defaulted),
      field<&update::AppUpdateManifest::notes_en>("notes_en", Presence::Defaulted),
      field<&update::AppUpdateManifest::notes_vi>("notes_vi", Presence::Defaulted),
      field<&update::AppUpdateManifest::platforms>("platforms", Presence::Defaulted),
  };
};

}  // namespace vorlane::core::json

namespace vorlane::update {

std::expected<AppUpdateManifest, std::string> read_update_manifest(
    std::span<const std::uint8_t> bytes) {
  // The bytes are viewed in place, not copied, so the span must stay alive for the whole read.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto manifest = core::json::read_document<AppUpdateManifest>(text);
  if (!manifest) {
    return std::unexpected(manifest.error().display());
  }
  return std::move(*manifest);
}

}  // namespace vorlane::update
