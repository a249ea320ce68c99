/*
 * Tests the update check in three layers: read_update_manifest turning bytes into an
 * AppUpdateManifest or an error carrying a position, make_update_check_result comparing that
 * manifest with the running build and picking the platform asset, and the fetch path
 * (update_manifest_address, run_update_check, check_for_update) joining them to an HTTP getter.
 * Getters are either a lambda returning a canned HttpResult, which also checks the timeout and
 * size cap it receives, or a LocalHttpServer reached through the VORLANE_UPDATE_URL variable. In
 * these tests check_for_update delivers one message to its sink and calls the repaint callback
 * once before it returns.
 */
#include "update/update_check.hpp"

#include <gtest/gtest.h>

#include "support/local_http_server.hpp"
#include "support/test_env.hpp"
#include "update/update_platform.hpp"

namespace vorlane::update {
namespace {

using test::ScopedEnv;

// Copies each character into one byte, as an HTTP body would arrive.
std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

// Reads text as if it were a downloaded body.
std::expected<AppUpdateManifest, std::string> read(std::string_view text) {
  return read_update_manifest(bytes_of(text));
}

// ---- manifest reading -----------------------------------------------------------

TEST(UpdateManifest, ReadsWhatItShould) {
  // Each case names itself, gives the text, and checks the parsed manifest with its own lambda.
  struct Case {
    const char* what;
    std::string text;
    std::function<void(const AppUpdateManifest&)> check;
  };
  const std::vector<Case> cases = {
      {"only version", R"({"version":"0.2.0"})",
       [](const AppUpdateManifest& m) {
         EXPECT_EQ(m.version, "0.2.0");
         // An absent platforms object reads as an empty map.
         EXPECT_TRUE(m.platforms.empty());
         // An absent app reads as an empty string, so app is optional while version is required.
         EXPECT_EQ(m.app, "");
       }},
      {"every field",
       R"( {"app":"Vorlane","version":"0.3.0","min_supported_version":"0.2.0",
            "published_at":"2026-12-01","notes_en":"Fixes","notes_vi":"Sửa lỗi",
            "platforms":{"windows_x64":{"url":"https://h/x.zip","sha256":"ab","size_bytes":123},
                         "macos":{"url":"m","sha256":"n"}}} )"
       "\n\t",
       [](const AppUpdateManifest& m) {
         EXPECT_EQ(m.app, "Vorlane");
         EXPECT_EQ(m.min_supported_version, "0.2.0");
         EXPECT_EQ(m.published_at, "2026-12-01");
         EXPECT_EQ(m.notes_vi, "Sửa lỗi");
         // Platform keys are kept as written, not restricted to one target.
         ASSERT_EQ(m.platforms.size(), 2u);
         EXPECT_EQ(m.platforms.at("windows_x64"),
                   (UpdatePlatformAsset{"https://h/x.zip", "ab", 123}));
         // An absent size_bytes reads as 0, while url and sha256 are required, as the refusal
         // cases show.
         EXPECT_EQ(m.platforms.at("macos").size_bytes, 0u);
       }},
      {"unknown keys with any values, repeated",
       R"({"extra":{"a":[1,{"b":null}],"c":"d"},"version":"1.0.0","extra":5,
           "platforms":{"windows_x64":{"url":"u","sha256":"s","mirror":[true,false]}}})",
       [](const AppUpdateManifest& m) {
         // Unknown keys are skipped whatever their values and even when repeated; only known
         // fields refuse duplicates.
         EXPECT_EQ(m.version, "1.0.0");
         EXPECT_EQ(m.platforms.at("windows_x64").url, "u");
       }},
      {"a platform key twice keeps the later",
       R"({"version":"1","platforms":{"windows_x64":{"url":"a","sha256":"b"},
                                      "windows_x64":{"url":"c","sha256":"d","size_bytes":5}}})",
       [](const AppUpdateManifest& m) {
         // A repeated platform key replaces the earlier asset, unlike a repeated field, which is
         // refused.
         EXPECT_EQ(m.platforms.at("windows_x64"), (UpdatePlatformAsset{"c", "d", 5}));
       }},
      {"array forms", R"(["app","0.4.0","",""," n ","",{"windows_x64":["u","s",7]}])",
       [](const AppUpdateManifest& m) {
         // Positional form: index 0 is app, 1 version, 4 notes_en and 6 platforms, and an asset
         // array is url, sha256, size in that order.
         EXPECT_EQ(m.version, "0.4.0");
         // Notes keep their surrounding spaces.
         EXPECT_EQ(m.notes_en, " n ");
         EXPECT_EQ(m.platforms.at("windows_x64"), (UpdatePlatformAsset{"u", "s", 7}));
       }},
      {"short arrays take defaults", R"(["", "0.4.0"])",
       [](const AppUpdateManifest& m) { EXPECT_EQ(m.version, "0.4.0"); }},
      {"largest size", R"({"version":"1","platforms":{"x":["u","s",18446744073709551615]}})",
       [](const AppUpdateManifest& m) {
         // The largest u64 value, 18446744073709551615, fits without overflow.
         EXPECT_EQ(m.platforms.at("x").size_bytes, 18446744073709551615ull);
       }},
  };
  // ASSERT stops at the first failing case and prints its name with the reader's message.
  for (const Case& c : cases) {
    const auto m = read(c.text);
    ASSERT_TRUE(m) << c.what << ": " << m.error();
    c.check(*m);
  }
}

TEST(UpdateManifest, RefusesWhatItShould) {
  // A null version is refused even when a valid version follows, so the type error comes before
  // any duplicate check.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `version`"},
      {R"({"version":"0.2.0","version":"0.2.0"})", "duplicate field `version`"},
      {R"({"version":null,"version":"1"})", "invalid type: null, expected a string"},
      {R"({"version":null})", "invalid type: null, expected a string"},
      {R"({"version":2})", "invalid type: integer `2`, expected a string"},
      {R"({"version":"1","app":null})", "invalid type: null, expected a string"},
      {R"({"version":"1","platforms":{"windows_x64":{"url":"u"}}})", "missing field `sha256`"},
      {R"({"version":"1","platforms":{"x":{"url":"u","sha256":"s","url":"v"}}})",
       "duplicate field `url`"},
      {R"({"version":"1","platforms":{"x":{"url":"u","sha256":"s","size_bytes":-1}}})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"version":"1","platforms":{"x":{"url":"u","sha256":"s","size_bytes":1.5}}})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"version":"1","platforms":{"x":{"url":"u","sha256":"s","size_bytes":null}}})",
       "invalid type: null, expected u64"},
      {R"({"version":"1","platforms":[]})", "invalid type: sequence, expected a map"},
      {R"({"version":"1","platforms":{"x":["u"]}})",
       "invalid length 1, expected struct UpdatePlatformAsset with 3 elements"},
      {R"(["app"])", "invalid length 1, expected struct AppUpdateManifest with 7 elements"},
      // `app` has a default, so the first missing required field is at index 1.
      {R"([])", "invalid length 1, expected struct AppUpdateManifest with 7 elements"},
      {R"(["a","1","","","","",{},"extra"])", "trailing characters"},
      {R"({"version":"1"} x)", "trailing characters"},
      {R"({"version":"1"}{})", "trailing characters"},
      {"\xEF\xBB\xBF{\"version\":\"1\"}", "expected value"},
      {R"("0.2.0")", "invalid type: string \"0.2.0\", expected struct AppUpdateManifest"},
      {"", "EOF while parsing a value"},
      {R"({"version":"1")", "EOF while parsing an object"},
  };
  // Every refusal must carry " at line " after the message, so errors give a position in the text.
  for (const auto& [text, message] : cases) {
    const auto m = read(text);
    ASSERT_FALSE(m) << text;
    EXPECT_TRUE(m.error().starts_with(message + " at line ")) << text << " -> " << m.error();
  }
}

// ---- the result record -----------------------------------------------------------

AppUpdateManifest manifest(std::string version, std::string min, std::optional<std::string> url,
                           std::string key = "windows_x64") {
  // Without a url there are no platforms; with one, the asset {url, "SHA", 42} goes under key.
  AppUpdateManifest m;
  m.version = std::move(version);
  m.min_supported_version = std::move(min);
  if (url) {
    m.platforms[key] = {*url, "SHA", 42};
  }
  return m;
}

TEST(UpdateCheckResult, AvailableAndRequired) {
  struct Case {
    AppUpdateManifest m;
    bool available;
    bool required;
  };
  // Outcomes traced: a missing, empty or other-platform asset means no update; v0.1.0 and
  // 0.1.0-beta count as no newer than the running 0.1.0, while 1.2.x counts as newer; required
  // needs available plus a trimmed minimum above the running version, so 0.0.9 with minimum 9.0.0
  // is neither.
  const Case cases[] = {
      {manifest("0.2.0", "", std::nullopt), false, false},
      {manifest("v0.1.0", "", "https://h/x.zip"), false, false},
      {manifest("0.1.0-beta", "", "https://h/x.zip"), false, false},
      {manifest("0.1.1", " 0.1.1 ", "https://h/x.zip"), true, true},
      {manifest("0.1.1", "0.1.0", "https://h/x.zip"), true, false},
      {manifest("0.1.1", "   ", "https://h/x.zip"), true, false},
      {manifest("0.0.9", "9.0.0", "https://h/x.zip"), false, false},
      {manifest("0.1.1", "0.1.1", "   "), true, true},  // blanks count as an address
      {manifest("0.1.1", "0.1.1", ""), false, false},
      {manifest("0.1.1", "0.1.1", "https://h/x.zip", "macos_arm64"), false, false},
      {manifest("1.2.x", "", "https://h/x.zip"), true, false},
  };
  for (const Case& c : cases) {
    const UpdateCheckResult r = make_update_check_result(c.m);
    // Each mismatch prints both versions to identify the case.
    EXPECT_EQ(r.update_available, c.available) << c.m.version << " / " << c.m.min_supported_version;
    EXPECT_EQ(r.update_required, c.required) << c.m.version << " / " << c.m.min_supported_version;
  }
}

TEST(UpdateCheckResult, CarriesTheManifestFields) {
  // The versions carry surrounding spaces and a newline to show which fields are trimmed.
  AppUpdateManifest m = manifest(" 0.3.0 ", "  0.2.0\n", "https://h/x.zip");
  m.published_at = "2026-12-01";
  m.notes_en = "en";
  m.notes_vi = "vi";
  const UpdateCheckResult r = make_update_check_result(m);
  // The running version comes first, then the latest version kept untrimmed, the minimum trimmed
  // to 0.2.0, the copied texts, and the asset chosen under windows_x64; both flags are true
  // because the trimmed 0.3.0 and 0.2.0 are above 0.1.0.
  const UpdateCheckResult expected{
      "0.1.0",           " 0.3.0 ", "0.2.0",       "2026-12-01", "en", "vi",
      "https://h/x.zip", "SHA",     "windows_x64", 42,           true, true};
  EXPECT_EQ(r, expected);
}

// ---- the check ---------------------------------------------------------------------

TEST(UpdateCheck, ManifestAddressFollowsTheVariable) {
  // The built-in manifest address is made from update_host.
  const std::string builtin = "https://" + std::string(update_host) + "/vorlane/latest.json";
  EXPECT_EQ(default_manifest_url(), builtin);
  // Unset, empty, blank-only and unreadable values fall back to the built-in address; any other
  // value is used as it stands.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, builtin},
      {"", builtin},
      {" \t\n", builtin},
      {"\xFF", builtin},                                               // not readable as text
      {" http://127.0.0.1:9/m.json ", " http://127.0.0.1:9/m.json "},  // used untrimmed
  };
  for (const auto& [value, address] : cases) {
    // Each iteration sets the variable and restores it when env goes out of scope.
    ScopedEnv env("VORLANE_UPDATE_URL", value);
    EXPECT_EQ(update_manifest_address(), address) << value.value_or("(unset)");
  }
}

TEST(UpdateCheck, OutcomesOfTheFetch) {
  // With the variable unset, the request must go to the default manifest URL.
  ScopedEnv env("VORLANE_UPDATE_URL", std::nullopt);
  HttpResult reply;
  std::string asked;
  // The getter records the URL and checks that the check asks for a 10,000 ms timeout and a
  // 1,048,576-byte (1 << 20) cap.
  const HttpGetFn get = [&](std::string_view url, std::uint32_t timeout_ms, std::size_t cap) {
    asked = std::string(url);
    EXPECT_EQ(timeout_ms, 10'000u);
    EXPECT_EQ(cap, std::size_t{1} << 20);
    return reply;
  };
  // Transport errors reach the caller unchanged.
  reply = std::unexpected("Could not reach Telquin update server (refused)");
  auto r = run_update_check(get);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not reach Telquin update server (refused)");
  EXPECT_EQ(asked, default_manifest_url());

  // Any non-200 status becomes an error naming the code, even with an empty body.
  reply = HttpResponse{404, {}};
  r = run_update_check(get);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Update server returned HTTP 404");

  // Reader errors get the manifest prefix ahead of the reader's own message and position.
  reply = HttpResponse{200, bytes_of(R"({"version":"0.2.0","version":"0.2.0"})")};
  r = run_update_check(get);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Invalid update manifest JSON: duplicate field `version` at "))
      << r.error();

  // A version the bars would show and the saved file would be named after:
  // a page of text, or markup, is no version.
  for (const std::string& version : {std::string(5005, '9'), std::string("1.0 <b>x</b>")}) {
    // The JSON itself is valid, so the refusal comes from a check on version after reading.
    reply = HttpResponse{200, bytes_of(R"({"version":")" + version + R"("})")};
    r = run_update_check(get);
    ASSERT_FALSE(r) << version;
    EXPECT_EQ(r.error(), "Invalid update manifest JSON: `version` is not a plain version number");
  }

  // A newer manifest with no platforms succeeds but reports no update available.
  reply = HttpResponse{200, bytes_of(R"({"version":"0.2.0"})")};
  r = run_update_check(get);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->latest_version, "0.2.0");
  EXPECT_FALSE(r->update_available);
}

// Clears the plain-http and all-protocol proxy variables, which covers the loopback server reached
// over http here.
struct NoProxy {
  ScopedEnv a{"http_proxy", std::nullopt};
  ScopedEnv b{"HTTP_PROXY", std::nullopt};
  ScopedEnv c{"all_proxy", std::nullopt};
  ScopedEnv d{"ALL_PROXY", std::nullopt};
};

TEST(UpdateCheck, ThreadBodyAgainstALocalServer) {
  NoProxy no_proxy;
  const std::string body =
      R"({"version":"0.2.0","notes_en":"New","platforms":{"windows_x64":{)"
      R"("url":"https://updates.telquin.example/v/Vorlane-0.2.0.zip","sha256":"AB","size_bytes":9}}})";
  // The two replies are served in order, one to each check.
  test::LocalHttpServer server({test::http_reply(200, body), test::http_reply(404, "gone")});
  // The variable points the check at the loopback server instead of the built-in host.
  ScopedEnv env("VORLANE_UPDATE_URL", server.url("/vorlane/latest.json"));

  std::vector<UpdateCheckMessage> messages;
  int repaints = 0;
  const UpdateCheckSink sink = [&](UpdateCheckMessage m) { messages.push_back(std::move(m)); };
  // The third argument is copied into the message as user_initiated.
  check_for_update(
      sink, [&] { ++repaints; }, true);
  check_for_update(
      sink, [&] { ++repaints; }, false);
  // Each call delivers exactly one message and one repaint before returning.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(repaints, 2);

  ASSERT_TRUE(messages[0].result) << messages[0].result.error();
  EXPECT_TRUE(messages[0].user_initiated);
  EXPECT_TRUE(messages[0].result->update_available);
  EXPECT_EQ(messages[0].result->sha256, "AB");
  EXPECT_EQ(messages[0].result->notes_en, "New");

  // The second check receives the queued 404 and reports it as an error.
  ASSERT_FALSE(messages[1].result);
  EXPECT_EQ(messages[1].result.error(), "Update server returned HTTP 404");
  EXPECT_FALSE(messages[1].user_initiated);

  // Both checks sent a GET for the same path.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].starts_with("GET /vorlane/latest.json HTTP/1.1\r\n")) << requests[0];
}

TEST(UpdateCheck, ManifestOverOneMebibyteIsAnError) {
  NoProxy no_proxy;
  // Valid JSON padded with white space: cut at any cap it would still read,
  // so only the cap's own error tells that it was too long.
  const std::string fits = R"({"version":"0.2.0"})" + std::string((1u << 20) - 19, ' ');
  const std::string over = fits + " ";
  test::LocalHttpServer server({test::http_reply(200, fits), test::http_reply(200, over)});
  ScopedEnv env("VORLANE_UPDATE_URL", server.url("/vorlane/latest.json"));
  std::vector<UpdateCheckMessage> messages;
  const UpdateCheckSink sink = [&](UpdateCheckMessage m) { messages.push_back(std::move(m)); };
  // An empty repaint callback is accepted.
  check_for_update(sink, {}, true);
  check_for_update(sink, {}, true);
  ASSERT_EQ(messages.size(), 2u);
  ASSERT_TRUE(messages[0].result) << messages[0].result.error();
  ASSERT_FALSE(messages[1].result);
  EXPECT_EQ(messages[1].result.error(),
            "Interrupted while downloading update: the server sent more than 1048576 bytes");
}

TEST(UpdateCheck, ThreadBodyIgnoresAFailedSend) {
  int repaints = 0;
  const HttpGetFn get = [](std::string_view, std::uint32_t, std::size_t) -> HttpResult {
    return std::unexpected("offline");
  };
  // The sink throws, yet the repaint still runs once and the exception does not reach the caller;
  // the fourth argument replaces the HTTP getter.
  check_for_update([](UpdateCheckMessage) { throw std::runtime_error("UI gone"); },
                   [&] { ++repaints; }, false, get);
  EXPECT_EQ(repaints, 1);
}

}  // namespace
}  // namespace vorlane::update
