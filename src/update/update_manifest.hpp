#pragma once
// The update manifest: the JSON document on the update server that names the
// newest build and its package for each platform. It is outside input and is
// read strictly: exact field names and types, a listed field given twice is
// refused, unknown keys are skipped whatever they hold, records may also come
// as arrays of their values in field order, nothing may follow the document.

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>

namespace vorlane::update {

struct UpdatePlatformAsset {
  std::string url;               ///< required
  std::string sha256;            ///< required; checked only when downloading
  std::uint64_t size_bytes = 0;  ///< in bytes; shown, never compared

  bool operator==(const UpdatePlatformAsset&) const = default;
};

struct AppUpdateManifest {
  std::string app;
  std::string version;  ///< required
  std::string min_supported_version;
  std::string published_at;
  std::string notes_en;
  std::string notes_vi;
  /// By platform key; a key given twice keeps its later value.
  std::map<std::string, UpdatePlatformAsset> platforms;

  bool operator==(const AppUpdateManifest&) const = default;
};

/// Reads a whole manifest document. The error is the reader's description of
/// the first fault, with its line and column.
std::expected<AppUpdateManifest, std::string> read_update_manifest(
    std::span<const std::uint8_t> bytes);

}  // namespace vorlane::update
