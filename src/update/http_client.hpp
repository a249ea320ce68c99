#pragma once
// The updater's one HTTP operation: a blocking GET with an overall time
// limit and a body cap, over libcurl with its OpenSSL TLS. Called only on
// updater threads.
//
// Only http and https are spoken and redirects are never followed: the
// callers check an address before fetching it, and a redirect would take the
// request to a host nobody checked.

#include <cstdint>
#include <expected>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::update {

struct HttpResponse {
  std::uint16_t status = 0;
  /// Empty when the status is 400 or above.
  std::vector<std::uint8_t> body;
};

using HttpResult = std::expected<HttpResponse, std::string>;

/// Largest body of a package download (128 MiB).
inline constexpr std::size_t http_body_cap = std::size_t{128} << 20;

/// GET `url` with "Cache-Control: no-cache" and the updater's User-Agent,
/// the whole exchange bounded by `timeout_ms`. Error texts:
/// "TLS initialization failed: {}", "Could not reach Telquin update server
/// ({})" when no response arrived, "Interrupted while downloading update: {}"
/// when the body could not be read to its end, including a body longer than
/// `body_cap` bytes: a body is never cut short and passed on as if whole.
/// Once `stop` is requested the exchange gives up at curl's next progress
/// callback (at least about once a second, often more) with one of the
/// errors above.
HttpResult http_get_bytes(std::string_view url, std::uint32_t timeout_ms,
                          std::size_t body_cap = http_body_cap, std::stop_token stop = {});

/// How the updater threads fetch, with the largest body they accept; tests
/// may hand in their own.
using HttpGetFn =
    std::function<HttpResult(std::string_view url, std::uint32_t timeout_ms, std::size_t body_cap)>;

/// `http_get_bytes` as an `HttpGetFn`, giving up once `stop` is requested.
HttpGetFn default_http_get(std::stop_token stop = {});

}  // namespace vorlane::update
