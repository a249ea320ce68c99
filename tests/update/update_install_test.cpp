#include "update/update_install.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>

#include "support/local_http_server.hpp"
#include "support/test_env.hpp"
#include "support/zip_builder.hpp"
#include "update/update_platform.hpp"

namespace vorlane::update {
namespace {

namespace fs = std::filesystem;
using test::build_zip;
using test::Bytes;
using test::bytes_of;
using test::ScopedEnv;
using test::zip_entry;

const std::string kHost(update_host);

// ---- address, digest, version forms -----------------------------------------

TEST(PackageAddress, HostRuleAndLoopbackRule) {
  struct Case {
    std::string url;
    bool without_loopback;
    bool with_loopback;
  };
  const Case cases[] = {
      {"https://" + kHost + "/vorlane/Vorlane-0.2.0.zip", true, true},
      {" \t https://" + kHost + "/x.zip \n", true, true},
      {"https://www." + kHost + "/x.zip", true, true},
      {"HTTPS://" + kHost + "/x.zip", false, false},
      {"https://UPDATES.telquin.example/x.zip", false, false},
      {"https://" + kHost + "x/x.zip", false, false},
      {"https://" + kHost + ".evil.example/x.zip", false, false},
      {"https://" + kHost, false, false},
      {"https://" + kHost + ":443/x.zip", false, false},
      {"https://user@" + kHost + "/x.zip", false, false},
      {"https://evil.example/" + kHost + "/x.zip", false, false},
      {"http://" + kHost + "/x.zip", false, false},
      {"", false, false},
      {"http://127.0.0.1:8080/x.zip", false, true},
      {"http://localhost:8080/x.zip", false, true},
      {"http://localhost:8080", false, true},
      {"  http://127.0.0.1:65535/pkg.zip  ", false, true},
      // Hostile forms: user info, other hosts, other spellings and ports.
      {"http://localhost:@evil.example/x.zip", false, false},
      {"http://localhost:8080@evil.example/x.zip", false, false},
      {"http://127.0.0.1:80.evil.example/x.zip", false, false},
      {"http://127.0.0.1.evil.example:80/x.zip", false, false},
      {"http://localhost:8080\\@evil.example/x.zip", false, false},
      {"http://localhost:8080?@evil.example", false, false},
      {"http://localhost:8080#@evil.example", false, false},
      {"http://localhost/x.zip", false, false},
      {"http://localhost:/x.zip", false, false},
      {"http://LOCALHOST:8080/x.zip", false, false},
      {"HTTP://127.0.0.1:8080/x.zip", false, false},
      {"https://127.0.0.1:8080/x.zip", false, false},
      {"http://[::1]:8080/x.zip", false, false},
      {"http://127.0.0.1:0/x.zip", false, false},
      {"http://127.0.0.1:65536/x.zip", false, false},
      {"http://127.0.0.1:123456/x.zip", false, false},
      {"http://127.0.0.1:+80/x.zip", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_authorized_package_url(c.url, false), c.without_loopback) << c.url;
    EXPECT_EQ(is_authorized_package_url(c.url, true), c.with_loopback) << c.url;
  }
}

TEST(PackageAddress, LoopbackFollowsTheVariableBeingSet) {
  {
    ScopedEnv unset("VORLANE_UPDATE_URL", std::nullopt);
    EXPECT_FALSE(loopback_packages_allowed());
  }
  // Only a value someone chose opens the door; empty or blank does not.
  for (const char* value : {"", "   ", "\t\n"}) {
    ScopedEnv set("VORLANE_UPDATE_URL", value);
    EXPECT_FALSE(loopback_packages_allowed()) << '"' << value << '"';
  }
  for (const char* value : {"http://127.0.0.1:1/latest.json", " x "}) {
    ScopedEnv set("VORLANE_UPDATE_URL", value);
    EXPECT_TRUE(loopback_packages_allowed()) << '"' << value << '"';
  }
}

TEST(ExpectedDigest, FormIsCheckedAndNormalized) {
  const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = lower;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {lower, lower},
      {"  " + upper + "\n", lower},
      {lower.substr(1), std::nullopt},
      {lower + "0", std::nullopt},
      {lower.substr(1) + "g", std::nullopt},
      {lower.substr(2) + " 0", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {lower.substr(2) + "\xC3\xA9", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_expected_sha256(c.in), c.out) << c.in;
  }
}

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex(bytes_of("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SanitizeVersion, KeepsLettersDigitsDotsAndMinus) {
  const std::pair<std::string, std::string> cases[] = {
      {"1.2.0 (beta)", "1.2.0beta"},
      {"v1.2-rc_1", "v1.2-rc1"},
      {"../../etc/x", "....etcx"},
      {"a\\b:c*d", "abcd"},
      {"\xC3\xBC"
       "1",
       "1"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(sanitize_version(in), out) << in;
  }
}

// ---- install: swap and fallback -----------------------------------------------

using test::read_file;

void write_file(const fs::path& p, std::string_view text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Name -> content of the regular files in `dir` (links shown as "->target").
std::map<std::string, std::string> listing(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    out[name] = e.is_symlink() ? "->" + fs::read_symlink(e.path()).string() : read_file(e.path());
  }
  return out;
}

// The real file operations in a test folder, with single steps made to fail
// and the process-wide ones (reveal, relaunch) recorded instead of run.
class FolderOps : public UpdateFileOps {
 public:
  std::optional<fs::path> exe;
  bool fail_write = false;
  std::set<int> failing_renames;  // 1-based order of rename calls that fail
  int renames = 0;
  std::vector<fs::path> revealed;
  std::vector<fs::path> relaunched;

  std::optional<fs::path> running_executable() override { return exe; }
  // The swap and its roll-back stay tested although this build never swaps.
  bool can_replace_running_program() override { return true; }
  bool write_new_executable(const fs::path& to, std::span<const std::uint8_t> bytes,
                            const fs::path& mode_of) override {
    return !fail_write && UpdateFileOps::write_new_executable(to, bytes, mode_of);
  }
  bool rename_file(const fs::path& from, const fs::path& to) override {
    return failing_renames.count(++renames) == 0 && UpdateFileOps::rename_file(from, to);
  }
  void reveal(const fs::path& path) override { revealed.push_back(path); }
  void start_relaunch(const fs::path& executable) override { relaunched.push_back(executable); }
};

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ops_ = FolderOps{};
    app_ = test::temp_dir() / "app";
    profile_ = test::temp_dir() / "profile";
    fs::remove_all(app_);
    fs::remove_all(profile_);
    fs::create_directories(app_);
    exe_ = app_ / "Vorlane.exe";
    write_file(exe_, "old program");
    fs::permissions(exe_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ops_.exe = exe_;
    archive_ = build_zip({zip_entry("README.txt", bytes_of("notes"), 8),
                          zip_entry("Vorlane/Vorlane.exe", bytes_of(kNewProgram), 8)})
                   .bytes;
  }

  fs::path saved_path() const { return profile_ / "Downloads" / "Vorlane-1.2.0beta-win-x64.zip"; }

  static constexpr std::string_view kNewProgram = "#!/bin/sh\necho new program\n";
  ScopedEnv profile_env_{"USERPROFILE", (test::temp_dir() / "profile").string()};
  fs::path app_, profile_, exe_;
  FolderOps ops_;
  Bytes archive_;
};

TEST_F(InstallTest, SwapPutsTheNewProgramInPlaceAndStartsTheRelaunch) {
  write_file(app_ / "Vorlane.exe.old", "leftover of an earlier update");
  const auto r = install_update_zip(archive_, "1.2.0beta", ops_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, UpdateInstallOutcome::installed("1.2.0beta"));
  const std::map<std::string, std::string> expected = {{"Vorlane.exe", std::string(kNewProgram)},
                                                       {"Vorlane.exe.old", "old program"}};
  EXPECT_EQ(listing(app_), expected);
  // The new program keeps the old one's permission bits, so it can start.
  EXPECT_EQ(fs::status(exe_).permissions() & fs::perms::mask,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(ops_.relaunched, std::vector<fs::path>{exe_});
  EXPECT_TRUE(ops_.revealed.empty());
  EXPECT_FALSE(fs::exists(profile_));
}

TEST_F(InstallTest, EveryFailedSwapStepRollsBackAndSavesTheArchive) {
  struct Case {
    const char* what;
    std::function<void(FolderOps&)> break_it;
    std::map<std::string, std::string> folder_after;
  };
  const std::map<std::string, std::string> untouched = {{"Vorlane.exe", "old program"}};
  const std::vector<Case> cases = {
      {"executable unknown", [](FolderOps& o) { o.exe.reset(); }, untouched},
      {"executable without a folder", [](FolderOps& o) { o.exe = fs::path("Vorlane.exe"); },
       untouched},
      {"new file not writable", [](FolderOps& o) { o.fail_write = true; }, untouched},
      {"moving the program aside fails", [](FolderOps& o) { o.failing_renames = {1}; }, untouched},
      {"moving the new file in fails", [](FolderOps& o) { o.failing_renames = {2}; }, untouched},
      // Both the move in and the move back fail: the old program stays at
      // its ".old" path and the new file is removed.
      {"moving back fails too",
       [](FolderOps& o) {
         o.failing_renames = {2, 3};
       },
       {{"Vorlane.exe.old", "old program"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.break_it(ops_);
    const auto r = install_update_zip(archive_, "1.2.0beta", ops_);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, UpdateInstallOutcome::saved_zip("1.2.0beta", saved_path()));
    EXPECT_EQ(listing(app_), c.folder_after);
    EXPECT_EQ(read_file(saved_path()), std::string(archive_.begin(), archive_.end()));
    EXPECT_EQ(ops_.revealed, std::vector<fs::path>{saved_path()});
    EXPECT_TRUE(ops_.relaunched.empty());
  }
}

TEST_F(InstallTest, FallbackFolderAndItsDangers) {
  ops_.fail_write = true;
  {
    SCOPED_TRACE("no USERPROFILE: HOME's Downloads, else the temporary folder");
    ScopedEnv none("USERPROFILE", std::nullopt);
    ScopedEnv home("HOME", (test::temp_dir() / "home").string());
    auto r = install_update_zip(archive_, "0.2.0", ops_);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->path, test::temp_dir() / "home" / "Downloads" / "Vorlane-0.2.0-win-x64.zip");
    for (const std::optional<std::string>& unset :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
      ScopedEnv no_home("HOME", unset);
      r = install_update_zip(archive_, "0.2.0", ops_);
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->path, test::temp_dir() / "Vorlane-0.2.0-win-x64.zip");
      EXPECT_EQ(read_file(r->path).size(), archive_.size());
    }
  }
  {
    SCOPED_TRACE("a regular file of that name is replaced");
    fs::create_directories(saved_path().parent_path());
    write_file(saved_path(), "stale");
    const auto r = install_update_zip(archive_, "1.2.0beta", ops_);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_file(saved_path()), std::string(archive_.begin(), archive_.end()));
  }
  {
    SCOPED_TRACE("a symbolic link of that name is not followed");
    const fs::path victim = test::temp_dir() / "victim.txt";
    write_file(victim, "precious");
    fs::remove(saved_path());
    fs::create_symlink(victim, saved_path());
    const auto r = install_update_zip(archive_, "1.2.0beta", ops_);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Failed to save update ZIP: ")) << r.error();
    EXPECT_EQ(read_file(victim), "precious");
    fs::remove(saved_path());
  }
  {
    SCOPED_TRACE("Downloads is a file");
    fs::remove_all(profile_ / "Downloads");
    write_file(profile_ / "Downloads", "not a folder");
    const auto r = install_update_zip(archive_, "1.2.0beta", ops_);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Failed to save update ZIP: ")) << r.error();
    EXPECT_GT(r.error().size(), std::string_view("Failed to save update ZIP: ").size());
  }
}

TEST_F(InstallTest, BrokenArchiveWritesNothing) {
  Bytes broken = archive_;
  broken.pop_back();
  const auto r = install_update_zip(broken, "1.2.0beta", ops_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "ZIP End-of-Central-Directory signature not found.");
  EXPECT_EQ(listing(app_), (std::map<std::string, std::string>{{"Vorlane.exe", "old program"}}));
  EXPECT_FALSE(fs::exists(profile_));
  EXPECT_TRUE(ops_.revealed.empty());
  EXPECT_TRUE(ops_.relaunched.empty());
}

// The real file operations, as the program runs them: the running program
// is never touched, the archive lands in $HOME/Downloads and its folder is
// handed to the file manager (a stub that records its arguments).
TEST(InstallOnThisPlatform, SavesTheVerifiedArchiveAndShowsIt) {
  const fs::path root = test::temp_dir() / "real_ops";
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  const fs::path stub = root / "bin" / "xdg-open";
  const fs::path args = root / "xdg-open.args";
  write_file(stub, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + args.string() + ".tmp\"\nmv \"" +
                       args.string() + ".tmp\" \"" + args.string() + "\"\n");
  fs::permissions(stub, fs::perms::owner_all);
  ScopedEnv home("HOME", (root / "home").string());
  ScopedEnv profile("USERPROFILE", std::nullopt);
  const char* path = std::getenv("PATH");
  ScopedEnv path_env("PATH", (root / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin"));

  const fs::path self = fs::read_symlink("/proc/self/exe");
  const auto self_size = fs::file_size(self);
  const auto self_time = fs::last_write_time(self);
  UpdateFileOps ops;
  EXPECT_FALSE(ops.can_replace_running_program());

  const Bytes empty_archive = build_zip({zip_entry("README.txt", bytes_of("notes"), 8)}).bytes;
  const auto refused = install_update_zip(empty_archive, "0.1.1", ops);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Entry ending with 'vorlane.exe' not found in update ZIP.");
  EXPECT_FALSE(fs::exists(root / "home"));

  const Bytes archive =
      build_zip({zip_entry("Vorlane/Vorlane.exe", bytes_of("#!/bin/sh\nexit 0\n"), 8)}).bytes;
  const auto r = install_update_zip(archive, "0.1.1", ops);
  ASSERT_TRUE(r) << r.error();
  const fs::path saved = root / "home" / "Downloads" / "Vorlane-0.1.1-win-x64.zip";
  EXPECT_EQ(*r, UpdateInstallOutcome::saved_zip("0.1.1", saved));
  EXPECT_EQ(read_file(saved), std::string(archive.begin(), archive.end()));

  for (int i = 0; i < 1000 && !fs::exists(args); ++i) {
    ::usleep(10'000);
  }
  EXPECT_EQ(read_file(args), saved.parent_path().string() + "\n");

  EXPECT_EQ(fs::file_size(self), self_size);
  EXPECT_EQ(fs::last_write_time(self), self_time);
  for (const auto& e : fs::directory_iterator(self.parent_path())) {
    const std::string name = e.path().filename().string();
    EXPECT_NE(name, update_new_executable_name);
    EXPECT_FALSE(name.ends_with(update_old_suffix)) << name;
  }
}

// ---- download -----------------------------------------------------------------

TEST_F(InstallTest, DownloadChecksComeInOrder) {
  const std::string digest = sha256_hex(archive_);
  const std::string url = "https://" + kHost + "/vorlane/Vorlane-1.2.0.zip";
  int calls = 0;
  std::string fetched;
  HttpResult reply = HttpResponse{200, archive_};
  const HttpGetFn get = [&](std::string_view u, std::uint32_t timeout_ms, std::size_t cap) {
    EXPECT_EQ(cap, http_body_cap);
    ++calls;
    fetched = std::string(u);
    EXPECT_EQ(timeout_ms, 180'000u);
    return reply;
  };
  ScopedEnv no_loopback("VORLANE_UPDATE_URL", std::nullopt);

  struct Case {
    const char* what;
    std::string url, digest;
    HttpResult reply;
    std::string error;
    int calls;
    std::string version = "1.2.0";
  };
  std::string wrong = digest;
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  const std::vector<Case> cases = {
      {"loopback without the variable", "http://127.0.0.1:8080/x.zip", digest, reply,
       "Update URL is not from an authorized Telquin domain.", 0},
      {"bad digest", url, digest.substr(1), reply,
       "Invalid expected SHA-256 checksum in update manifest.", 0},
      {"empty digest", url, "", reply, "Invalid expected SHA-256 checksum in update manifest.", 0},
      {"client error passes through", url, digest, std::unexpected("Could not reach X (y)"),
       "Could not reach X (y)", 1},
      {"status", url, digest, HttpResponse{404, {}}, "Download failed with HTTP 404", 1},
      {"digest differs", url, wrong, reply,
       "SHA-256 integrity check failed (expected " + wrong + ", got " + digest + ").", 1},
      // The version names the saved file: a page of text is refused before
      // anything is fetched, as the check refuses it.
      {"a version that is no version", url, digest, reply,
       "Invalid update manifest JSON: `version` is not a plain version number", 0,
       std::string(5005, '9')},
  };
  for (const Case& c : cases) {
    calls = 0;
    reply = c.reply;
    const auto r = run_update_download(c.url, c.digest, c.version, get, ops_);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
  }
  EXPECT_EQ(listing(app_), (std::map<std::string, std::string>{{"Vorlane.exe", "old program"}}));

  // Blanks around the address and an upper-case digest are accepted; the
  // version is sanitized.
  std::string upper = digest;
  for (char& ch : upper) {
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  calls = 0;
  reply = HttpResponse{200, archive_};
  const auto r =
      run_update_download("  " + url + " ", " " + upper + " ", "1.2.0 (beta)", get, ops_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, UpdateInstallOutcome::installed("1.2.0beta"));
  EXPECT_EQ(fetched, url);
  EXPECT_EQ(read_file(exe_), kNewProgram);
}

TEST_F(InstallTest, DownloadThreadBodyAgainstALocalServer) {
  test::ScopedEnv h1("http_proxy", std::nullopt);
  test::ScopedEnv h2("HTTP_PROXY", std::nullopt);
  test::ScopedEnv h3("all_proxy", std::nullopt);
  test::ScopedEnv h4("ALL_PROXY", std::nullopt);
  const std::string body(archive_.begin(), archive_.end());
  test::LocalHttpServer server({test::http_reply(200, body)});
  ScopedEnv loopback("VORLANE_UPDATE_URL", server.url("/vorlane/latest.json"));

  std::vector<UpdateInstallMessage> messages;
  int repaints = 0;
  download_update([&](UpdateInstallMessage m) { messages.push_back(std::move(m)); },
                  server.url("/pkg/Vorlane-0.2.0.zip"), sha256_hex(archive_), "0.2.0",
                  [&] { ++repaints; }, default_http_get(), &ops_);
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_TRUE(messages[0].result) << messages[0].result.error();
  EXPECT_EQ(*messages[0].result, UpdateInstallOutcome::installed("0.2.0"));
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(read_file(exe_), kNewProgram);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(server.requests()[0].starts_with("GET /pkg/Vorlane-0.2.0.zip HTTP/1.1\r\n"));
}

TEST_F(InstallTest, DownloadThreadBodySendsEvenWhenTheSenderThrows) {
  ScopedEnv no_loopback("VORLANE_UPDATE_URL", std::nullopt);
  int repaints = 0;
  download_update([](UpdateInstallMessage) { throw std::runtime_error("channel closed"); },
                  "http://127.0.0.1:1/x.zip", "", "0.2.0", [&] { ++repaints; }, default_http_get(),
                  &ops_);
  EXPECT_EQ(repaints, 1);
}

// ---- relaunch -------------------------------------------------------------------

TEST(RelaunchDeathTest, StartsTheProgramWithoutArgumentsAndExitsWithZero) {
  const fs::path dir = test::temp_dir();
  const fs::path marker = dir / "marker.txt";
  const fs::path done = dir / "done.fifo";
  const fs::path program = dir / "Vorlane.exe";
  ASSERT_TRUE(::mkfifo(done.c_str(), 0600) == 0 || errno == EEXIST);
  write_file(program, "#!/bin/sh\nprintf 'started with %s arguments' \"$#\" > '" + marker.string() +
                          "'\necho done > '" + done.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  // Opened before the relaunch so the script's write end never blocks;
  // non-blocking, then waited on with a bounded poll.
  const int rd = ::open(done.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(rd, 0);

  EXPECT_EXIT(relaunch_after_update(program), ::testing::ExitedWithCode(0), "");

  pollfd p{rd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10'000), 1) << "the relaunched program never signalled";
  ::close(rd);
  EXPECT_EQ(read_file(marker), "started with 0 arguments");
}

}  // namespace
}  // namespace vorlane::update
