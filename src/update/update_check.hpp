#pragma once
// The update check: fetch the manifest, read it, compare versions, and hand
// one result to the shell. `check_for_update` is the body of the check thread
// (started by `spawn_update_check`, updater.hpp); everything it does is a
// plain function here so tests run it without a thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "update/http_client.hpp"
#include "update/update_manifest.hpp"
#include "update/update_platform.hpp"
#include "update/update_version.hpp"

namespace vorlane::update {

/// Time limit of the manifest fetch.
inline constexpr std::uint32_t update_check_timeout_ms = 10'000;
/// Largest update manifest accepted (1 MiB); a longer answer is an error.
inline constexpr std::size_t update_manifest_body_cap = std::size_t{1} << 20;

struct UpdateCheckResult {
  std::string current_version;
  std::string latest_version;
  std::string min_supported_version;  ///< trimmed
  std::string published_at;
  std::string notes_en;
  std::string notes_vi;
  std::string download_url;  ///< empty when the manifest names no package for us
  std::string sha256;        ///< as read; checked only when downloading
  std::string platform;
  std::uint64_t size_bytes = 0;  ///< in bytes, as the manifest says
  bool update_available = false;
  bool update_required = false;

  bool operator==(const UpdateCheckResult&) const = default;
};

/// What the check thread sends: the record or an English error text, and
/// whether the user asked for this check.
struct UpdateCheckMessage {
  std::expected<UpdateCheckResult, std::string> result;
  bool user_initiated = false;
};

using UpdateCheckSink = std::function<void(UpdateCheckMessage)>;

/// `VORLANE_UPDATE_URL` when it is set and not blank (used untrimmed), else
/// the built-in manifest address.
std::string update_manifest_address();

/// The record for a manifest that was read successfully.
UpdateCheckResult make_update_check_result(const AppUpdateManifest& manifest);

/// What the invalid-manifest error says of a `version` that is not a plain
/// version (`is_plain_version`).
inline constexpr std::string_view not_a_plain_version = "`version` is not a plain version number";

/// Fetches and reads the manifest; the record or the error text. A `version`
/// that is not a plain version is an invalid manifest.
std::expected<UpdateCheckResult, std::string> run_update_check(const HttpGetFn& get);

/// Body of the check thread: one message to `send` (a throwing sender is
/// ignored), then one repaint request.
void check_for_update(const UpdateCheckSink& send, const RepaintFn& repaint, bool user_initiated,
                      const HttpGetFn& get = default_http_get());

}  // namespace vorlane::update
