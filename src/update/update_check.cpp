/*
 * Runs the update check. The manifest address comes from `VORLANE_UPDATE_URL` or the built-in
 * default, and it is fetched through the injected getter with a 10 s limit and a 1 MiB cap. Only a
 * 2xx answer is parsed. A parsed manifest becomes a record comparing its versions with the running
 * one. `check_for_update` wraps the whole run so that its result, success or error text, is sent
 * as one message tagged with `user_initiated`.
 */
#include "update/update_check.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "update/update_platform.hpp"
#include "update/updater.hpp"

namespace vorlane::update {
using core::is_valid_utf8;

std::string update_manifest_address() {
  if (const char* v = std::getenv("VORLANE_UPDATE_URL")) {
    const std::string_view value(v);
    // Invalid UTF-8 or a blank value falls back to the default. A value that passes is returned
    // untrimmed.
    if (is_valid_utf8(value) && !trim_white_space(value).empty()) {
      return std::string(value);
    }
  }
  return default_manifest_url();
}

UpdateCheckResult make_update_check_result(const AppUpdateManifest& manifest) {
  UpdateCheckResult r;
  r.current_version = std::string(app_version);
  r.latest_version = manifest.version;
  // Trimmed, so a whitespace-only minimum counts as absent below.
  r.min_supported_version = std::string(trim_white_space(manifest.min_supported_version));
  r.published_at = manifest.published_at;
  r.notes_en = manifest.notes_en;
  r.notes_vi = manifest.notes_vi;
  r.platform = std::string(update_platform_key);
  // Only the entry for this build's platform key is read; other platforms are ignored.
  if (const auto it = manifest.platforms.find(std::string(update_platform_key));
      it != manifest.platforms.end()) {
    r.download_url = it->second.url;
    r.sha256 = it->second.sha256;
    r.size_bytes = it->second.size_bytes;
  }
  const VersionTriple running = parse_version(app_version);
  // Running 1.2.0 against a manifest at 1.3.0 with a package for this platform gives true. Without
  // a package for this platform, it stays false however new the version is.
  r.update_available = !r.download_url.empty() && parse_version(r.latest_version) > running;
  // The comparison is strict. With running 1.2.0, a minimum of 1.2.0 is not required, but 1.2.1
  // is.
  r.update_required = r.update_available && !r.min_supported_version.empty() &&
                      parse_version(r.min_supported_version) > running;
  return r;
}

std::expected<UpdateCheckResult, std::string> run_update_check(const HttpGetFn& get) {
  // Transport errors are passed through with the HTTP client's own text.
  auto response = get(update_manifest_address(), update_check_timeout_ms, update_manifest_body_cap);
  if (!response) {
    return std::unexpected(std::move(response.error()));
  }
  // 3xx is a failure here too, since the client never follows redirects.
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(fmt::format("Update server returned HTTP {}", response->status));
  }
  auto manifest = read_update_manifest(response->body);
  if (!manifest) {
    return std::unexpected(fmt::format("Invalid update manifest JSON: {}", manifest.error()));
  }
  return make_update_check_result(*manifest);
}

void check_for_update(const UpdateCheckSink& send, const RepaintFn& repaint, bool user_initiated,
                      const HttpGetFn& get) {
  report_update_result(
      "Update check failed", [&] { return run_update_check(get); },
      [&](std::expected<UpdateCheckResult, std::string> result) {
        // The result is moved into a single message along with whether the user asked for this
        // check.
        send(UpdateCheckMessage{std::move(result), user_initiated});
      },
      repaint);
}

}  // namespace vorlane::update
