/*
 * Checks a release manifest for a newer version of the program. The manifest address comes from
 * the VORLANE_UPDATE_URL environment variable, used only when it is valid UTF-8 and not blank,
 * else from the platform default. The caller's `get` fetches it with a timeout; the body is parsed
 * and turned into a result keyed by this platform. `check_for_update` runs the check, always sends
 * one message through `send`, then asks for a repaint.
 */
#include "core/update_check.hpp"

#include <cstdlib>
#include <exception>

#include <fmt/format.h>

#include "core/update_platform.hpp"

namespace vorlane::core {

namespace {

// Strict UTF-8. Lead bytes C0, C1 and F5 and above are refused outright. Overlong forms,
// surrogates and code points past 0x10FFFF are refused too. For example, E0 80 80 decodes to 0,
// which is below 0x800, so it is refused.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // This catches a truncated sequence: with size 2, i=0 and n=2, the last continuation byte
    // would lie past the end.
    if (i + n >= s.size()) {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) {
        return false;
      }
      cp = (cp << 6) | (t & 0x3F);
    }
    const std::uint32_t min = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

std::string update_manifest_address() {
  if (const char* v = std::getenv("VORLANE_UPDATE_URL")) {
    const std::string_view value(v);
    if (valid_utf8(value) && !trim_white_space(value).empty()) {
      return std::string(value);
    }
  }
  return default_manifest_url();
}

UpdateCheckResult make_update_check_result(const AppUpdateManifest& manifest) {
  UpdateCheckResult r;
  r.current_version = std::string(app_version);
  r.latest_version = manifest.version;
  r.min_supported_version = std::string(trim_white_space(manifest.min_supported_version));
  r.published_at = manifest.published_at;
  r.notes_en = manifest.notes_en;
  r.notes_vi = manifest.notes_vi;
  r.platform = std::string(update_platform_key);
  if (const auto it = manifest.platforms.find(std::string(update_platform_key));
      it != manifest.platforms.end()) {
    r.download_url = it->second.url;
    r.sha256 = it->second.sha256;
    r.size_bytes = it->second.size_bytes;
  }
  const VersionTriple running = parse_version(app_version);
  // There is no update without a download for this platform, however new the manifest's version.
  r.update_available = !r.download_url.empty() && parse_version(r.latest_version) > running;
  // An update is required only when it is also available.
  r.update_required = r.update_available && !r.min_supported_version.empty() &&
                      parse_version(r.min_supported_version) > running;
  return r;
}

std::expected<UpdateCheckResult, std::string> run_update_check(const HttpGetFn& get) {
  auto response = get(update_manifest_address(), update_check_timeout_ms);
  if (!response) {
    return std::unexpected(std::move(response.error()));
  }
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
  // Starts as an error with empty text, so a message exists even if the check throws before
  // assigning.
  UpdateCheckMessage message{std::unexpected(std::string()), user_initiated};
  try {
    message.result = run_update_check(get);
  } catch (const std::exception& e) {
    // The thread must end with a message on every path.
    message.result = std::unexpected(fmt::format("Update check failed: {}", e.what()));
  }
  try {
    send(std::move(message));
  } catch (...) {
    // The UI has gone; nobody is left to tell.
  }
  // Runs even when `send` threw; an empty function is skipped.
  if (repaint) {
    repaint();
  }
}

}  // namespace vorlane::core
