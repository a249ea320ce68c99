// A loopback update server for the window smoke test: a manifest server and
// a package server (a ZIP holding "Vorlane/Vorlane.exe"), each answering a
// fixed number of requests, until standard input closes. Prints the
// manifest's address on its first line.
//   smoke_update_server available|required|bad-digest|error|stall-check|stall-download

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "support/local_http_server.hpp"
#include "support/zip_builder.hpp"
#include "update/update_install.hpp"

namespace {

using vorlane::test::ScriptedReply;

constexpr int kReplies = 8;
// The program may take a while to start under the sanitizers on a loaded
// machine, and a stall must outlast the screenshot: longer than the smoke
// run's own 240-s limit.
constexpr int kWaitMs = 300'000;

std::vector<ScriptedReply> replies(const ScriptedReply& one) {
  return std::vector<ScriptedReply>(kReplies, one);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "available";
  const vorlane::test::Bytes archive =
      vorlane::test::build_zip(
          {vorlane::test::zip_entry("Vorlane/Vorlane.exe",
                                    vorlane::test::bytes_of("#!/bin/sh\nexit 0\n"), 8)})
          .bytes;
  const std::string_view body(reinterpret_cast<const char*>(archive.data()), archive.size());
  vorlane::test::LocalHttpServer package(
      replies(mode == "stall-download" ? vorlane::test::http_short_reply(5452595, "PK", true)
                                       : vorlane::test::http_reply(200, body)),
      kWaitMs);

  const std::string digest =
      mode == "bad-digest" ? std::string(64, 'b') : vorlane::update::sha256_hex(archive);
  const std::string manifest = fmt::format(
      R"({{"version":"0.1.1","min_supported_version":"{}",)"
      R"("notes_en":"Steadier playback on long sessions, faster waveform drawing and a clearer )"
      R"(level meter. Exports keep their loudness target across formats.",)"
      R"("platforms":{{"windows_x64":{{"url":"{}","sha256":"{}","size_bytes":5452595}}}}}})",
      mode == "required" ? "0.1.1" : "", package.url("/vorlane/Vorlane-0.1.1-win-x64.zip"), digest);
  ScriptedReply reply = vorlane::test::http_reply(200, manifest);
  if (mode == "error") {
    reply = vorlane::test::http_reply(503, "busy");
  } else if (mode == "stall-check") {
    reply = vorlane::test::http_short_reply(4096, "{", true);
  }
  vorlane::test::LocalHttpServer manifest_server(replies(reply), kWaitMs);

  std::printf("%s\n", manifest_server.url("/vorlane/latest.json").c_str());
  std::fflush(stdout);
  char buffer[64];
  while (::read(0, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
