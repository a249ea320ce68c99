/*
 * Performs a blocking HTTP GET through libcurl. Global initialisation runs once, then TLS support
 * is confirmed and an easy handle is configured. `on_body` appends each chunk to a capped
 * `BodySink`, and `on_progress` polls the caller's stop token. After the transfer, the curl
 * result, the sink's flags and the response code are turned into either a response (status plus
 * body, or status alone for HTTP errors) or one English error text.
 */
#include "update/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include <fmt/format.h>

#include "update/update_platform.hpp"

namespace vorlane::update {

namespace {

// curl_global_init is not thread-safe; both updater threads may be the first.
CURLcode global_init() {
  static std::once_flag once;
  static CURLcode rc = CURLE_OK;
  // The result of the first call is kept, so a failed initialisation is reported to every later
  // caller and never retried.
  std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return rc;
}

// `cap` is the most bytes accepted. `capped` and `out_of_memory` record why `on_body` refused a
// chunk, so the error text can say so.
struct BodySink {
  std::vector<std::uint8_t> body;
  std::size_t cap = 0;
  bool capped = false;
  bool out_of_memory = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t n = size * count;
  // Each insert is checked against the cap first, so the body never exceeds `cap` and this
  // subtraction cannot wrap. With cap 10, 8 bytes held and a 3-byte chunk, room is 2 and the chunk
  // is refused.
  const std::size_t room = sink->cap - sink->body.size();
  // No exception may cross back into curl's C frames.
  try {
    if (n > room) {
      // More than the caller accepts: stop reading; the body is refused, not
      // cut short and passed on as if it were whole.
      sink->capped = true;
      // Returning a count other than `n` makes curl abort the transfer with a write error.
      return 0;
    }
    sink->body.insert(sink->body.end(), data, data + n);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;
    return 0;
  }
  return n;
}

// Curl's progress callback: non-zero ends the transfer (the owner of the
// thread asked it to stop).
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // `user` points at the stop token held by `http_get_bytes`, which outlives `curl_easy_perform`.
  return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

HttpGetFn default_http_get(std::stop_token stop) {
  // The token is captured by value, and every copy observes the same stop state, so each fetch
  // made through this function stops together.
  return [stop = std::move(stop)](std::string_view url, std::uint32_t timeout_ms,
                                  std::size_t body_cap) {
    return http_get_bytes(url, timeout_ms, body_cap, stop);
  };
}

HttpResult http_get_bytes(std::string_view url, std::uint32_t timeout_ms, std::size_t body_cap,
                          std::stop_token stop) {
  if (const CURLcode rc = global_init(); rc != CURLE_OK) {
    return std::unexpected(fmt::format("TLS initialization failed: {}", curl_easy_strerror(rc)));
  }
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // A libcurl built without TLS is refused up front, so the failure names TLS rather than
  // surfacing later as a protocol error on an https address.
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
    return std::unexpected("TLS initialization failed: the HTTP client has no TLS support");
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    return std::unexpected("TLS initialization failed: could not create the HTTP client");
  }
  // The header list stays owned here until return, because curl keeps only a pointer to it for the
  // duration of the transfer.
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, "Cache-Control: no-cache"));
  if (!headers) {
    return std::unexpected("TLS initialization failed: out of memory");
  }

  const std::string address(url);
  const std::string agent = update_user_agent();
  // Zero-filled, so a leading NUL after the transfer means curl wrote no message.
  char error_text[CURL_ERROR_SIZE] = {};
  BodySink sink;
  sink.cap = body_cap;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 0L);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // A limit of 0 would mean "none" to curl.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<std::uint32_t>(timeout_ms, 1)));
  // Tells curl not to use signals for its timeouts, as required when transfers run on threads
  // other than the main one.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // Requires a valid certificate chain and a host name that matches the certificate.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // A status of 400 or more ends the exchange after the headers; the body of
  // an error page is of no use.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
  // Points at this function's own `stop` parameter, not at the caller's token.
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop);

  const CURLcode rc = curl_easy_perform(c);
  long code = 0;
  // `code` stays 0 when no response line arrived at all.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  // Clamped before narrowing, so an out-of-range code saturates at 0 or 65535 instead of wrapping.
  const auto status = static_cast<std::uint16_t>(
      std::clamp<long>(code, 0, std::numeric_limits<std::uint16_t>::max()));
  // The reason is picked by priority: stop request, then memory, then cap, then curl's own
  // message, then the generic text for the code. For example, a 2 MiB answer under a 1 MiB cap
  // reads "the server sent more than 1048576 bytes".
  const std::string why = rc == CURLE_ABORTED_BY_CALLBACK ? std::string("stopped")
                          : sink.out_of_memory            ? std::string("out of memory")
                          : sink.capped
                              ? fmt::format("the server sent more than {} bytes", body_cap)
                          : error_text[0] != '\0' ? std::string(error_text)
                                                  : std::string(curl_easy_strerror(rc));

  if (rc == CURLE_OK) {
    // Any non-error status, including 3xx (redirects are not followed), is returned with its body,
    // so callers check for 2xx themselves.
    return HttpResponse{status, std::move(sink.body)};
  }
  // An HTTP error status comes back as a response with an empty body, so the caller can name the
  // status.
  if (rc == CURLE_HTTP_RETURNED_ERROR && code >= 400) {
    return HttpResponse{status, {}};
  }
  // No status was received, which is reported as the server being unreachable.
  if (code == 0) {
    return std::unexpected(fmt::format("Could not reach Telquin update server ({})", why));
  }
  // A status arrived, but the body was not read to its end.
  return std::unexpected(fmt::format("Interrupted while downloading update: {}", why));
}

}  // namespace vorlane::update
