// The update check and download as the shell starts them, with the thread
// start and the HTTP fetch replaced: the rule of one check at a time, the
// automatic check after 1.5 s, a refused thread, and what the messages do.

#include "ui/shell/jobs/update_threads.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "shell_fixture.hpp"
#include "ui/shell/commands/menu_ids.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/shell/frame/chores.hpp"
#include "ui/shell/jobs/job_messages.hpp"
#include "ui/shell/modals/modal_layer.hpp"
#include "ui/shell/operations/apply_command.hpp"
#include "ui/shell/operations/menu_commands.hpp"
#include "update/update_platform.hpp"

namespace vorlane::ui::shell::testing {
namespace {

using namespace std::chrono_literals;

// Copies the characters of a string into a byte vector, for use as an HTTP body.
std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

// Fixture that drives the real check and download spawners. Thread bodies are collected instead of
// run, and fetches return the scripted `answer`, so each test decides when threads run and what
// they receive.
class UpdateThreadsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    skip_first_run();
    app = make_app();
    // Cleared, so the tests can tell whether a step wrote a status line.
    app->jobs.status_text.clear();
    // The real spawners over threads kept here and a scripted fetch.
    app->hooks.spawn_update_check = [this](App& a, bool user) {
      spawn_update_check(a, user, starter(), get());
    };
    app->hooks.start_update_download = [this](App& a, std::string url, std::string sha,
                                              std::string version) {
      start_update_download_thread(a, std::move(url), std::move(sha), std::move(version), starter(),
                                   get());
    };
  }

  // When refusing, the starter throws the same system_error that std::thread throws when it cannot
  // create a thread.
  update::ThreadStarter starter() {
    if (refuse_threads) {
      return [](update::UpdateThreadBody) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      };
    }
    return [this](update::UpdateThreadBody body) { started.push_back(std::move(body)); };
  }

  // Records each URL asked for and returns the current `answer`. The other two arguments are
  // ignored.
  update::HttpGetFn get() {
    return [this](std::string_view url, std::uint32_t, std::size_t) -> update::HttpResult {
      asked.emplace_back(url);
      return answer;
    };
  }

  /// Runs the started thread bodies in order, then one frame's messages.
  void run_threads_and_poll() {
    for (auto& body : started) {
      // A default stop_token has no stop state, so no body is ever asked to stop.
      body(std::stop_token{});
    }
    started.clear();
    // The messages the bodies posted are applied, as one frame would apply them.
    poll_app_messages(*app);
  }

  void command(MenuCode code) {
    run_menu_command(*app, MenuCommand{static_cast<std::uint8_t>(code)});
  }

  std::unique_ptr<App> app;
  std::vector<update::UpdateThreadBody> started;
  std::vector<std::string> asked;
  bool refuse_threads = false;
  // By default the server reports 0.1.0, the running version, which reads as up to date.
  update::HttpResult answer = update::HttpResponse{200, bytes_of(R"({"version":"0.1.0"})")};
};

TEST_F(UpdateThreadsTest, TheAutomaticCheckStartsOnceAfterOneAndAHalfSeconds) {
  // One millisecond short of 1.5 s, no check starts. At exactly 1.5 s, one does.
  clock.advance(1499ms);
  run_chores(*app);
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(app->update.update_check_in_flight);

  clock.advance(1ms);
  run_chores(*app);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(app->update.update_check_in_flight);
  answer = std::unexpected(std::string("Could not reach Telquin update server (refused)"));
  run_threads_and_poll();
  EXPECT_FALSE(app->update.update_check_in_flight);
  // An automatic check fails quietly: the text waits for the update window.
  EXPECT_EQ(app->update.update_error, "Could not reach Telquin update server (refused)");
  EXPECT_TRUE(app->jobs.status_text.empty());

  // Six more seconds of chores start nothing: the automatic check runs once, and only one fetch
  // was made, to the manifest address.
  for (int i = 0; i < 4; ++i) {
    clock.advance(1500ms);
    run_chores(*app);
  }
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], update::update_manifest_address());
}

TEST_F(UpdateThreadsTest, TwoCommandsInOneFrameStartOneCheck) {
  app->update.update_error = "an older failure";
  // The command clears the old error and opens the window. The second command sees a check in
  // flight and starts no second thread.
  command(MenuCode::CheckForUpdates);
  command(MenuCode::CheckForUpdates);
  EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(app->overlay.modal));
  EXPECT_TRUE(app->update.update_check_in_flight);
  EXPECT_FALSE(app->update.update_error);
  ASSERT_EQ(started.size(), 1u);

  // An HTTP 404 becomes an error message rather than a result.
  answer = update::HttpResponse{404, {}};
  run_threads_and_poll();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_FALSE(app->update.update_check_in_flight);
  // Asked for by the user: the failure is also the status line's error.
  EXPECT_EQ(app->update.update_error, "Update server returned HTTP 404");
  EXPECT_EQ(app->jobs.status_text, "Update server returned HTTP 404");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
  // Nothing else was waiting on the channel.
  poll_app_messages(*app);
  EXPECT_EQ(app->update.update_error, "Update server returned HTTP 404");
}

TEST_F(UpdateThreadsTest, AnAnswerFromTheServerIsTheWindowsResult) {
  command(MenuCode::CheckForUpdates);
  answer = update::HttpResponse{200, bytes_of(R"({"version":"0.1.0"})")};
  run_threads_and_poll();
  ASSERT_TRUE(app->update.update_check);
  // The scripted 0.1.0 answer yields a result with no update available, and the status line says
  // so.
  EXPECT_FALSE(app->update.update_check->update_available);
  EXPECT_EQ(app->jobs.status_text, "Vorlane v0.1.0 is up to date.");
}

TEST_F(UpdateThreadsTest, ARefusedThreadLeavesNoCheckRunning) {
  refuse_threads = true;
  command(MenuCode::CheckForUpdates);
  // A thrown starter leaves the in-flight flag cleared and the error set.
  EXPECT_FALSE(app->update.update_check_in_flight);
  EXPECT_EQ(app->update.update_error, "Could not start the updater thread.");
  // The next request is not blocked by a flag nobody would clear.
  refuse_threads = false;
  command(MenuCode::CheckForUpdates);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_FALSE(app->update.update_error);
}

TEST_F(UpdateThreadsTest, TheDownloadSendsOneMessageOrUndoesItsFlag) {
  update::UpdateCheckResult r;
  r.latest_version = "0.1.1";
  r.download_url = "https://elsewhere.example/Vorlane.zip";
  r.sha256 = std::string(64, 'a');
  r.update_available = true;
  app->update.update_check = r;
  app->overlay.modal = SoftwareUpdateModal{};

  refuse_threads = true;
  // This report starts the download. With the starter throwing, the flag is undone and the error
  // set.
  apply_update_window_report(*app, UpdateWindowReport{false, false, true});
  EXPECT_FALSE(app->update.update_install_in_flight);
  EXPECT_EQ(app->update.update_error, "Could not start the updater thread.");

  refuse_threads = false;
  apply_update_window_report(*app, UpdateWindowReport{false, false, true});
  EXPECT_TRUE(app->update.update_install_in_flight);
  EXPECT_FALSE(app->update.update_error);
  ASSERT_EQ(started.size(), 1u);
  run_threads_and_poll();
  // The download URL's host is not the update host, so the body refuses before fetching. Its
  // single message clears the flag and reports the error.
  EXPECT_TRUE(asked.empty());  // refused before any fetch: not the update host
  EXPECT_FALSE(app->update.update_install_in_flight);
  EXPECT_EQ(app->update.update_error, "Update URL is not from an authorized Telquin domain.");
  EXPECT_EQ(app->jobs.status_kind, kStatusError);
}

TEST_F(UpdateThreadsTest, TheWindowsSpinnerAsksForFastFrames) {
  // The busy rate applies only while the update window is open and a check or download is in
  // flight. With the window closed, or nothing running, frames stay idle.
  EXPECT_EQ(repaint_delay(*app), kRepaintIdle);
  app->update.update_check_in_flight = true;  // the automatic check, no window
  EXPECT_EQ(repaint_delay(*app), kRepaintIdle);
  app->overlay.modal = SoftwareUpdateModal{};
  EXPECT_EQ(repaint_delay(*app), kRepaintBusy);
  app->update.update_check_in_flight = false;
  EXPECT_EQ(repaint_delay(*app), kRepaintIdle);
  app->update.update_install_in_flight = true;
  EXPECT_EQ(repaint_delay(*app), kRepaintBusy);
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
