// The update window in headless frames over an App: what a required update
// and a running download refuse, outside text drawn as written, long notes
// that cannot push the buttons off the screen; then the whole flow against
// loopback servers with the real threads, from the menu command to the saved
// archive, and quitting while a check hangs.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <list>
#include <thread>

#include <fmt/format.h>

#include "shell_fixture.hpp"
#include "support/local_http_server.hpp"
#include "support/test_env.hpp"
#include "support/zip_builder.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/jobs/update_threads.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/modals/tool_window_hook.hpp"
#include "ui/shell/operations/app_keyboard.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/keycodes.hpp"
#include "update/update_install.hpp"
#include "update/update_platform.hpp"

namespace vorlane::ui::shell::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::read_file;

// Fixture over a real App with first-run skipped and tool windows installed. Its update hooks are
// replaced by counters, so pressing the window's buttons never starts a thread or touches the
// network.
class UpdateWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    // The tool-window hooks go into the fixture's hooks before make_app, so the App is built after
    // they are in place.
    install_tool_windows(hooks);
    app = make_app();
    // These overwrite the App's own hooks after it is built. checks and downloads count the calls.
    app->hooks.spawn_update_check = [this](App&, bool) { ++checks; };
    app->hooks.start_update_download = [this](App&, std::string, std::string, std::string) {
      ++downloads;
    };
  }

  void frame() {
    // A frame that draws only the modal layer, which is where the update window lives.
    ui.bare_frame([&](toolkit::FrameInput& in) { show_modals(*app, in); });
  }
  /// Escape as the frame sees it: the shortcuts first, then the modal layer.
  void escape() {
    ui.press_key(key::kEscape);
    ui.bare_frame([&](toolkit::FrameInput& in) {
      // Both paths must refuse to close a locked window, not just one of them.
      handle_shortcuts(*app, in);
      show_modals(*app, in);
    });
  }
  /// The text drawn once the window has settled to its content.
  const toolkit::DrawnText* shown(std::string_view text) {
    // Two frames, because the window sizes itself to its content one frame late. text_drawn then
    // looks at what the last frame drew.
    frame();
    frame();
    return ui.text_drawn(text);
  }
  bool window_open() const {
    // The window is open exactly while the overlay's modal variant holds a SoftwareUpdateModal.
    return std::holds_alternative<SoftwareUpdateModal>(app->overlay.modal);
  }
  void click(std::string_view name) {
    // The window sizes itself to its content one frame late.
    frame();
    frame();
    const ImRect* r = ui.rect_of(name);
    // Fails the test and prints the name when the item was not drawn in the last frame.
    ASSERT_NE(r, nullptr) << name;
    ui.click(r->GetCenter(), [&](toolkit::FrameInput& in) { show_modals(*app, in); });
  }
  ImGuiWindow* update_window() const {
    // FindWindowByName searches the current context, which may have been switched. The "###" part
    // makes ImGui use that suffix as the ID, whatever title is shown.
    ImGui::SetCurrentContext(ui.context());
    return ImGui::FindWindowByName("###vorlane_update");
  }
  // A pending 0.1.0 to 0.1.1 update with a 64-character hex digest. 5,452,595 bytes / 1,048,576 ≈
  // 5.2, which the window shows as "5.2 MB".
  static update::UpdateCheckResult available(std::string notes = "Faster exports.") {
    update::UpdateCheckResult r;
    r.update_available = true;
    r.latest_version = "0.1.1";
    r.current_version = "0.1.0";
    r.notes_en = std::move(notes);
    r.download_url = "https://example.invalid/Vorlane.zip";
    r.sha256 = std::string(64, 'a');
    r.size_bytes = 5'452'595;
    return r;
  }

  // A 1280 × 800 screen. The layout tests below compare window bounds against its 800 px height.
  toolkit::HeadlessUi ui{ImVec2(1280.0f, 800.0f)};
  std::unique_ptr<App> app;
  int checks = 0;
  int downloads = 0;
};

TEST_F(UpdateWindowTest, ARequiredUpdateHoldsTheProgramUntilItsPackageIsSaved) {
  // A tool window is open first, so the test shows that a required update replaces it.
  app->overlay.modal = AmplifySelectionModal{};
  update::UpdateCheckResult r = available();
  r.update_required = true;
  app->update.update_check = r;
  // The result and both flags are set together, as a finished check would leave them.
  app->update.update_available = app->update.update_required = true;
  frame();
  frame();
  ASSERT_TRUE(window_open()) << "forced over the open tool window";
  ImGui::SetCurrentContext(ui.context());
  const ImGuiWindow* scrim = ImGui::FindWindowByName(kForceUpdateScrimId);
  ASSERT_NE(scrim, nullptr);
  EXPECT_TRUE(scrim->Active);
  EXPECT_NE(ui.rect_of("update:Update & Restart"), nullptr);
  EXPECT_EQ(ui.rect_of("update:Later"), nullptr);
  EXPECT_TRUE(shown("Required update — please update to continue using Vorlane."));

  // Neither Escape nor an explicit close report may close a required update.
  escape();
  apply_update_window_report(*app, UpdateWindowReport{.close = true});
  frame();
  EXPECT_TRUE(window_open());

  // A failed download offers Try Again, but still no Close, since nothing has been saved yet.
  app->update.update_error = "Download failed with HTTP 503";
  frame();
  EXPECT_NE(ui.rect_of("update:Try Again"), nullptr);
  EXPECT_EQ(ui.rect_of("update:Close"), nullptr);

  // The verified package was saved: the user installs it by hand, the
  // window may now close, and stays closed.
  app->update.update_error.reset();
  app->update.update_package_saved = true;
  app->update.update_install_status = "Downloaded & verified Vorlane v0.1.1 (/tmp/x.zip).";
  frame();
  // Even after the save, Later stays hidden and only Close is offered.
  EXPECT_EQ(ui.rect_of("update:Later"), nullptr);
  click("update:Close");
  EXPECT_FALSE(window_open());
  // One more frame checks that the required state does not force the window open again.
  frame();
  EXPECT_FALSE(window_open());
}

TEST_F(UpdateWindowTest, NoCloseWhileDownloading) {
  app->update.update_check = available();
  app->overlay.modal = SoftwareUpdateModal{};
  // While the download runs, both Escape and the close report are refused. Once the flag clears,
  // Escape closes the window.
  app->update.update_install_in_flight = true;
  frame();
  EXPECT_TRUE(shown("Downloading & verifying SHA-256 signature…"));
  escape();
  apply_update_window_report(*app, UpdateWindowReport{.close = true});
  EXPECT_TRUE(window_open());
  app->update.update_install_in_flight = false;
  escape();
  EXPECT_FALSE(window_open());
}

TEST_F(UpdateWindowTest, OutsideTextIsDrawnAsWritten) {
  app->overlay.modal = SoftwareUpdateModal{};
  // The error holds printf conversions and the notes hold fmt fields. Both must be drawn
  // literally, which shows neither string is used as a format pattern.
  app->update.update_error = "%s%n";
  frame();
  EXPECT_TRUE(shown("%s%n"));
  EXPECT_NE(ui.rect_of("update:Try Again"), nullptr);
  EXPECT_NE(ui.rect_of("update:Close"), nullptr);

  app->update.update_error.reset();
  update::UpdateCheckResult r = available("%n%n {} {:x}");
  app->update.update_check = r;
  frame();
  EXPECT_TRUE(shown("%n%n {} {:x}"));
  EXPECT_TRUE(shown("Vorlane v0.1.1"));
  EXPECT_TRUE(shown("v0.1.0 · 5.2 MB"));
  // Only the first 12 hex characters of the digest are shown, followed by an ellipsis.
  EXPECT_TRUE(shown("SHA-256: aaaaaaaaaaaa…"));
  // A size of zero drops the " · size" part, leaving only the current version.
  r.size_bytes = 0;
  app->update.update_check = r;
  frame();
  EXPECT_TRUE(shown("v0.1.0"));
}

TEST_F(UpdateWindowTest, TheCardsStayInsideTheWindowsMargins) {
  app->overlay.modal = SoftwareUpdateModal{};
  update::UpdateCheckResult required = available();
  required.update_required = true;
  // Up to date, available, then required (its notice box spans the window too).
  const std::vector<std::optional<update::UpdateCheckResult>> results{std::nullopt, available(),
                                                                      required};
  for (const auto& r : results) {
    app->update.update_check = r;
    app->update.update_required = r && r->update_required;
    // Three frames let the auto-sizing settle after each change of state.
    for (int i = 0; i < 3; ++i) {
      frame();
    }
    const ImGuiWindow* w = update_window();
    ASSERT_NE(w, nullptr);
    const float margins = w->WindowPadding.x * 2.0f;
    // Content must fit inside the window minus its left and right padding, with 0.5 px for
    // rounding. The failure message prints -1 for the up-to-date case.
    EXPECT_LE(w->ContentSize.x, w->Size.x - margins + 0.5f)
        << "a card reaches into the window's right margin (" << (r ? r->update_required : -1)
        << ")";
  }
}

TEST_F(UpdateWindowTest, LongNotesScrollAndTheButtonsStayOnScreen) {
  std::string notes;
  // The loop repeats a 31-byte line until the notes reach 1 << 20 = 1,048,576 bytes: 33,826
  // repeats give 1,048,606 bytes.
  while (notes.size() < (1u << 20)) {
    notes += "A very long release note line. ";
  }
  update::UpdateCheckResult r = available(notes);
  r.update_required = true;
  app->update.update_check = r;
  app->update.update_available = app->update.update_required = true;
  for (int i = 0; i < 3; ++i) {
    frame();
  }
  const ImGuiWindow* w = update_window();
  ASSERT_NE(w, nullptr);
  // Even with notes far taller than the screen, the window fits within the 800 px height, and the
  // install button stays inside it and on screen.
  EXPECT_GE(w->Pos.y, 0.0f);
  EXPECT_LE(w->Pos.y + w->Size.y, 800.0f);
  const ImRect* install = ui.rect_of("update:Update & Restart");
  ASSERT_NE(install, nullptr);
  EXPECT_TRUE(w->Rect().Contains(*install));
  EXPECT_LE(install->Max.y, 800.0f);
}

// ---- against loopback servers with the real threads --------------------------------------

std::string manifest_json(std::string_view package_url, std::string_view sha256,
                          std::string_view min_supported = "") {
  // The doubled braces are fmt's escapes for literal JSON braces. The one platform entry carries
  // the URL, the digest and a size of 5,452,595 bytes. An empty min_supported leaves the update
  // optional.
  return fmt::format(
      R"({{"version":"0.1.1","min_supported_version":"{}","notes_en":"Steadier playback.",)"
      R"("platforms":{{"windows_x64":{{"url":"{}","sha256":"{}","size_bytes":5452595}}}}}})",
      min_supported, package_url, sha256);
}

// Runs the real update threads against loopback HTTP servers, with PATH, HOME and the proxy
// variables pointed into a private temp directory.
class UpdateFlowTest : public UpdateWindowTest {
 protected:
  void SetUp() override {
    UpdateWindowTest::SetUp();
    root = test::temp_dir() / "update_flow";
    // Leftovers from an earlier run are removed, so the checks on whether files exist start from
    // nothing.
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    // The file manager is a stub that does nothing.
    const fs::path stub = root / "bin" / "xdg-open";
    std::ofstream(stub) << "#!/bin/sh\nexit 0\n";
    // owner_all makes the script executable, so it can run from PATH.
    fs::permissions(stub, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The stub directory is put first on PATH so it wins the lookup. /usr/bin is used when PATH is
    // unset.
    env.emplace_back("PATH", (root / "bin").string() + ":" + (path ? path : "/usr/bin"));
    // HOME points under root, so a saved archive lands in root/home/Downloads. USERPROFILE and
    // every proxy variable are unset, so requests go straight to the loopback servers.
    env.emplace_back("HOME", (root / "home").string());
    env.emplace_back("USERPROFILE", std::nullopt);
    for (const char* proxy :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      env.emplace_back(proxy, std::nullopt);
    }
    // The real thread hooks replace the counters set by the base SetUp.
    install_update_threads(app->hooks);
    // The archive holds one entry carrying the same tiny script.
    archive = test::build_zip({test::zip_entry("Vorlane/Vorlane.exe",
                                               test::bytes_of("#!/bin/sh\nexit 0\n"), 8)})
                  .bytes;
  }

  /// Frames until `done` holds, draining the job channel as the program does.
  bool frames_until(const std::function<bool()>& done) {
    // Gives up after 20 s, polling every 5 ms, so a stuck thread fails the ASSERT instead of
    // hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      // Messages are applied before the frame, so the frame draws what the thread reported.
      poll_app_messages(*app);
      frame();
      if (done()) {
        return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // The file name is built from the version and the platform, inside Downloads under the
  // redirected HOME.
  fs::path saved_path() const { return root / "home" / "Downloads" / "Vorlane-0.1.1-win-x64.zip"; }

  fs::path root;
  // A std::list keeps each ScopedEnv at a fixed address while more are added.
  std::list<test::ScopedEnv> env;
  test::Bytes archive;
};

TEST_F(UpdateFlowTest, FromTheMenuToTheSavedArchive) {
  // The manifest carries the real archive's digest, so the verification passes.
  const std::string digest = update::sha256_hex(archive);
  test::LocalHttpServer package({test::http_reply(
      200, std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size()))});
  test::LocalHttpServer manifest(
      {test::http_reply(200, manifest_json(package.url("/Vorlane-0.1.1.zip"), digest))});
  // The updater reads its manifest address from this variable, which here points at the loopback
  // server.
  test::ScopedEnv url("VORLANE_UPDATE_URL", manifest.url("/vorlane/latest.json"));

  run_menu_command(*app, MenuCommand{static_cast<std::uint8_t>(MenuCode::CheckForUpdates)});
  frame();
  ASSERT_TRUE(window_open());
  // While the check runs, the window names the host being asked.
  EXPECT_TRUE(shown(fmt::format("Checking {} for updates…", update::update_host)));
  ASSERT_TRUE(frames_until([&] { return !app->update.update_check_in_flight; }));
  frame();
  ASSERT_TRUE(app->update.update_check) << app->update.update_error.value_or("");
  EXPECT_TRUE(shown("Vorlane v0.1.1"));
  EXPECT_TRUE(shown("v0.1.0 · 5.2 MB"));
  EXPECT_TRUE(shown("SHA-256: " + digest.substr(0, 12) + "…"));
  EXPECT_EQ(app->jobs.status_text, "Vorlane v0.1.1 update is available!");
  EXPECT_TRUE(app->update.update_available) << "the badge shows";

  // Clicking the button starts the real download thread at once.
  click("update:Update & Restart");
  EXPECT_TRUE(app->update.update_install_in_flight);
  EXPECT_TRUE(shown("Downloading & verifying SHA-256 signature…"));
  ASSERT_TRUE(frames_until([&] { return !app->update.update_install_in_flight; }));
  frame();
  const std::string saved_text =
      fmt::format("Downloaded & verified Vorlane v0.1.1 ({}).", saved_path().string());
  // On success, both the install notice and the status line carry the full saved path.
  EXPECT_EQ(app->update.update_install_status, saved_text) << app->update.update_error.value_or("");
  EXPECT_EQ(app->jobs.status_text, saved_text);
  const toolkit::DrawnText* notice = shown(saved_text);
  ASSERT_NE(notice, nullptr);
  // The notice is drawn in the palette's success colour.
  EXPECT_EQ(notice->colour, toolkit::to_imu32(app->settings.palette.success));
  const std::string saved = read_file(saved_path());
  // The bytes on disk hash to the same digest as the archive that was served.
  EXPECT_EQ(update::sha256_hex(
                std::span(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size())),
            digest);

  // Exactly one manifest request, carrying the agent and no-cache headers, and exactly one package
  // request.
  const std::vector<std::string> asked = manifest.requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].starts_with("GET /vorlane/latest.json ")) << asked[0];
  EXPECT_NE(asked[0].find("User-Agent: Vorlane/0.1.0 (windows-x64)"), std::string::npos);
  EXPECT_NE(asked[0].find("Cache-Control: no-cache"), std::string::npos);
  const std::vector<std::string> fetched = package.requests();
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_TRUE(fetched[0].starts_with("GET /Vorlane-0.1.1.zip ")) << fetched[0];
}

TEST_F(UpdateFlowTest, AWrongDigestSavesNothingAndTryAgainChecksAtOnce) {
  test::LocalHttpServer package({test::http_reply(
      200, std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size()))});
  // The manifest claims an all-'b' digest that the archive cannot match. The manifest server has
  // two replies, one for each check.
  const std::string json = manifest_json(package.url("/p.zip"), std::string(64, 'b'));
  test::LocalHttpServer manifest({test::http_reply(200, json), test::http_reply(200, json)});
  test::ScopedEnv url("VORLANE_UPDATE_URL", manifest.url("/vorlane/latest.json"));

  run_menu_command(*app, MenuCommand{static_cast<std::uint8_t>(MenuCode::CheckForUpdates)});
  ASSERT_TRUE(frames_until([&] { return app->update.update_check.has_value(); }));
  click("update:Update & Restart");
  ASSERT_TRUE(frames_until([&] { return !app->update.update_install_in_flight; }));
  frame();
  ASSERT_TRUE(app->update.update_error);
  const std::string& error = *app->update.update_error;
  // The error begins with the expected digest.
  EXPECT_TRUE(error.starts_with("SHA-256 integrity check failed (expected bbbb")) << error;
  const toolkit::DrawnText* drawn = shown(error);
  ASSERT_NE(drawn, nullptr);
  // The error is drawn in the palette's danger colour, and Close is offered.
  EXPECT_EQ(drawn->colour, toolkit::to_imu32(app->settings.palette.danger));
  EXPECT_NE(ui.rect_of("update:Close"), nullptr);
  // Not even the home directory exists, so a failed verification writes nothing.
  EXPECT_FALSE(fs::exists(root / "home"));

  click("update:Try Again");
  // The new check may already have finished by now, so either the flag is set or the second
  // request has arrived.
  EXPECT_TRUE(app->update.update_check_in_flight || manifest.requests().size() == 2);
  EXPECT_TRUE(shown(fmt::format("Checking {} for updates…", update::update_host)));
  ASSERT_TRUE(frames_until([&] { return !app->update.update_check_in_flight; }));
}

TEST_F(UpdateFlowTest, ARequiredUpdateClosesOnceItsArchiveIsSaved) {
  const std::string digest = update::sha256_hex(archive);
  test::LocalHttpServer package({test::http_reply(
      200, std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size()))});
  test::LocalHttpServer manifest(
      {test::http_reply(200, manifest_json(package.url("/p.zip"), digest, " 0.1.1 "))});
  test::ScopedEnv url("VORLANE_UPDATE_URL", manifest.url("/vorlane/latest.json"));

  // An automatic check, with a tool window opened meanwhile. Its result must force the update
  // window over that tool window.
  spawn_update_check(*app, false);
  app->overlay.modal = AmplifySelectionModal{};
  ASSERT_TRUE(frames_until([&] { return window_open(); }));
  frame();
  ImGui::SetCurrentContext(ui.context());
  ASSERT_NE(ImGui::FindWindowByName(kForceUpdateScrimId), nullptr);
  EXPECT_EQ(ui.rect_of("update:Later"), nullptr);
  click("update:Update & Restart");
  ASSERT_TRUE(frames_until([&] { return !app->update.update_install_in_flight; }));
  frame();
  // The archive is on disk before Close appears. Closing then sticks across the next frame.
  EXPECT_TRUE(fs::exists(saved_path()));
  click("update:Close");
  EXPECT_FALSE(window_open());
  frame();
  EXPECT_FALSE(window_open());
}

TEST_F(UpdateFlowTest, QuittingDuringASlowDownloadStopsAndJoinsItsThread) {
  // A package of 1,500 bytes that comes one byte every 100 ms: all of it
  // within the download's time limit, unless the download is stopped.
  constexpr std::size_t promised = 1'500;
  // 1,500 bytes at one per 100 ms would take 150 s.
  test::LocalHttpServer package({test::http_trickle_reply(promised, 100)});
  // The package server's address is also the update address, so the download URL shares its host.
  test::ScopedEnv url("VORLANE_UPDATE_URL", package.url("/vorlane/latest.json"));
  update::UpdateCheckResult r = available();
  r.download_url = package.url("/Vorlane-0.1.1.zip");
  app->update.update_check = r;
  app->overlay.modal = SoftwareUpdateModal{};
  // The install report is applied directly, with no click and no frame.
  apply_update_window_report(*app, UpdateWindowReport{.install = true});
  ASSERT_TRUE(app->update.update_install_in_flight);
  // Waiting for the request means the thread is mid-download when the App is destroyed.
  ASSERT_TRUE(package.wait_for_requests(1));
  EXPECT_EQ(app->update.threads.count(), 1u);
  // The window closes: the App goes, and with it the download thread.
  app.reset();
  EXPECT_TRUE(package.wait_until_idle()) << "the download still runs";
  // Fewer bytes than promised went out, so the download stopped early instead of running to the
  // end.
  EXPECT_LT(package.trickled(), promised);
}

TEST_F(UpdateFlowTest, QuittingWhileACheckHangsEndsCleanly) {
  // The reply sends only the start of a JSON body, so the check stays in flight.
  test::LocalHttpServer manifest({test::http_short_reply(4096, "{\"vers", true)});
  test::ScopedEnv url("VORLANE_UPDATE_URL", manifest.url("/vorlane/latest.json"));
  run_menu_command(*app, MenuCommand{static_cast<std::uint8_t>(MenuCode::CheckForUpdates)});
  // Waits up to 1,000 × 5 ms = 5 s for the request to arrive.
  for (int i = 0; i < 1000 && manifest.requests().empty(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(manifest.requests().size(), 1u);
  EXPECT_TRUE(app->update.update_check_in_flight);
  // Destroying the App while the check hangs must return, and that return is the whole test.
  app.reset();
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
