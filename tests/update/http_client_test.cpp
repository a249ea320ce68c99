/*
 * Drives http_get_bytes against a scripted loopback server and checks both what comes back and
 * what was sent. Each test clears the proxy variables through NoProxy, starts a LocalHttpServer
 * with an ordered list of replies, calls http_get_bytes on a URL from server.url, then compares
 * the HttpResult (status and body, or an error message) with the request heads the server
 * recorded. The cases cover stopping a slow download from another thread, non-2xx statuses
 * returned as results, unfollowed redirects, error prefixes that tell a failed connection from a
 * broken download, other URL schemes, and the body size cap.
 */
#include "update/http_client.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "support/local_http_server.hpp"
#include "support/test_env.hpp"

namespace vorlane::update {
namespace {

using test::http_reply;
using test::http_short_reply;
using test::LocalHttpServer;
using test::ScopedEnv;

// Loopback requests must not wander off to a proxy named by the environment.
struct NoProxy {
  // Each member holds one variable unset for as long as the NoProxy lives, with the lower- and
  // upper-case spellings listed separately.
  ScopedEnv a{"http_proxy", std::nullopt};
  ScopedEnv b{"HTTP_PROXY", std::nullopt};
  ScopedEnv c{"https_proxy", std::nullopt};
  ScopedEnv d{"HTTPS_PROXY", std::nullopt};
  ScopedEnv e{"all_proxy", std::nullopt};
  ScopedEnv f{"ALL_PROXY", std::nullopt};
};

// Copies the body byte for byte so failed expectations print readable text.
std::string text_of(const std::vector<std::uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

TEST(HttpGetBytes, AStopEndsASlowDownloadAndTheConnection) {
  NoProxy no_proxy;
  // 100,000 bytes, one every 10 ms: far longer than the test's patience.
  constexpr std::size_t promised = 100'000;
  // The reply promises 100,000 bytes but sends one every 10 ms, so only the stop can end the
  // download within the test.
  LocalHttpServer server({test::http_trickle_reply(promised, 10)});
  std::optional<HttpResult> result;
  // The jthread hands its stop_token to the fetch, and the 20,000 ms timeout outlasts the test, so
  // the error must come from the stop.
  std::jthread fetch([&](std::stop_token stop) {
    result = http_get_bytes(server.url("/pkg.zip"), 20'000, http_body_cap, stop);
  });
  // Waiting for the request first makes the stop land mid-download rather than before the
  // connection exists.
  ASSERT_TRUE(server.wait_for_requests(1));
  fetch.request_stop();
  fetch.join();
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(*result);
  // Either ending is accepted, so the word may close the message or sit inside a closing
  // parenthesis.
  EXPECT_TRUE(result->error().ends_with("stopped") || result->error().ends_with("stopped)"))
      << result->error();
  // The client left: the server is done long before the body would be.
  EXPECT_TRUE(server.wait_until_idle());
  // Fewer bytes than promised shows the server stopped because the client closed the connection.
  EXPECT_LT(server.trickled(), promised);
}

TEST(HttpGetBytes, ReadsTheBodyAndSendsItsHeaders) {
  NoProxy no_proxy;
  LocalHttpServer server({http_reply(200, "{\"version\":\"0.2.0\"}")});
  const auto r = http_get_bytes(server.url("/vorlane/latest.json"), 10'000);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(text_of(r->body), "{\"version\":\"0.2.0\"}");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& head = requests[0];
  EXPECT_TRUE(head.starts_with("GET /vorlane/latest.json HTTP/1.1\r\n")) << head;
  EXPECT_NE(head.find("\r\nUser-Agent: Vorlane/0.1.0 (windows-x64)\r\n"), std::string::npos)
      << head;
  EXPECT_NE(head.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << head;
}

TEST(HttpGetBytes, StatusesAreResultsNotErrors) {
  NoProxy no_proxy;
  struct Case {
    int status;
    bool body_kept;
  };
  // Traced through the expectation: 404 and 500 come back with an empty body, 302 keeps "page
  // text", and 204 is sent empty so it reads empty.
  for (const Case c : {Case{404, false}, Case{500, false}, Case{204, true}, Case{302, true}}) {
    LocalHttpServer server({http_reply(c.status, c.status == 204 ? "" : "page text")});
    const auto r = http_get_bytes(server.url("/x"), 10'000);
    ASSERT_TRUE(r) << c.status << ": " << r.error();
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(text_of(r->body), c.body_kept && c.status != 204 ? "page text" : "") << c.status;
  }
}

TEST(HttpGetBytes, NeverFollowsARedirect) {
  NoProxy no_proxy;
  test::ScriptedReply moved{
      "HTTP/1.1 301 Moved Permanently\r\nLocation: http://localhost:1/evil.zip\r\n"
      "Content-Length: 0\r\nConnection: close\r\n\r\n",
      "", false};
  // The second reply would only be served to a client that followed the Location; one recorded
  // request shows it did not.
  LocalHttpServer server({moved, http_reply(200, "followed")});
  const auto r = http_get_bytes(server.url("/pkg.zip"), 10'000);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 301);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpGetBytes, FailuresNameWhereTheyHappened) {
  NoProxy no_proxy;
  {
    SCOPED_TRACE("refused port");
    const auto r = http_get_bytes(
        "http://127.0.0.1:" + std::to_string(test::unused_local_port()) + "/x", 10'000);
    ASSERT_FALSE(r);
    // A failed connection puts its cause inside the parentheses of this prefix, hence the closing
    // ')' check.
    EXPECT_TRUE(r.error().starts_with("Could not reach Telquin update server (")) << r.error();
    EXPECT_TRUE(r.error().ends_with(")")) << r.error();
  }
  {
    SCOPED_TRACE("stall after the headers");
    // The headers promise 1000 bytes but only 10 arrive and the connection stays open, so the 300
    // ms timeout fires mid-body.
    LocalHttpServer server({http_short_reply(1000, "0123456789", true)});
    const auto r = http_get_bytes(server.url("/x"), 300);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Interrupted while downloading update: ")) << r.error();
  }
  {
    SCOPED_TRACE("cut body");
    // Same 10 of 1000 bytes, but the connection closes, giving the same prefix as the stall.
    LocalHttpServer server({http_short_reply(1000, "0123456789", false)});
    const auto r = http_get_bytes(server.url("/x"), 10'000);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Interrupted while downloading update: ")) << r.error();
  }
}

TEST(HttpGetBytes, SpeaksOnlyHttpAndHttps) {
  NoProxy no_proxy;
  // None of these is http or https, so each fails with the same prefix as a refused connection.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1:21/x", "gopher://127.0.0.1/"}) {
    const auto r = http_get_bytes(url, 2'000);
    ASSERT_FALSE(r) << url;
    EXPECT_TRUE(r.error().starts_with("Could not reach Telquin update server (")) << r.error();
  }
}

TEST(HttpGetBytes, BodyOverTheCapIsAnErrorNeverACutBody) {
  NoProxy no_proxy;
  const std::string body(5000, 'z');
  LocalHttpServer server({http_reply(200, body), http_reply(200, body)});
  // A 1000-byte cap against a 5000-byte body is an error; the cap of exactly 5000 succeeds, so the
  // limit is inclusive.
  const auto capped = http_get_bytes(server.url("/big"), 10'000, 1000);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error(),
            "Interrupted while downloading update: the server sent more than 1000 bytes");
  const auto exact = http_get_bytes(server.url("/big"), 10'000, 5000);
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->body.size(), 5000u);
}

}  // namespace
}  // namespace vorlane::update
