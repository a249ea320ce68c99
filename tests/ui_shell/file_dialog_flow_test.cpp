// A file dialog open over the window: it runs on a thread of its own, with a
// stand-in dialog tool that answers when the test tells it to (or never), so
// that the frames go on behind it, its choice is applied on a later frame,
// and the end of the program ends it at once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "jobs_fixture.hpp"
#include "model/tracks.hpp"
#include "support/test_env.hpp"
#include "ui/shell/frame/app_update.hpp"
#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::shell::testing {
namespace {

/// How long a test waits at most for the dialog's tool or thread.
constexpr std::chrono::seconds kBound{60};

class DialogFlow : public JobsTest {
 protected:
  /// The dialogs through `tool`, each on a thread of its own as in the
  /// program.
  void use_tool(const test::ScriptTool& tool) {
    services->dialogs = std::make_shared<platform::ZenityFileDialogs>(tool.script.string());
    services->start_dialog = platform::DialogRun::own_thread();
  }

  /// One whole frame of the App, headless, with no input.
  void frame() {
    ui.bare_frame([&](toolkit::FrameInput& in) {
      FrameContext fc;
      fc.input = in;
      app_update(*app, fc);
    });
  }

  toolkit::HeadlessUi ui;
};

TEST_F(DialogFlow, TheFramesGoOnBehindTheDialogAndItsChoiceComesAfter) {
  // The dialog's tool ran on the UI thread: no frame was drawn (meters and
  // playhead stood still) until the user answered it.
  const test::ScriptTool tool = test::make_waiting_tool("zenity");
  use_tool(tool);
  model::add_default_track(app->doc.project, "T");
  spawn_project_save(*app, true);
  const pid_t pid = test::started_tool(tool, kBound);
  ASSERT_GT(pid, 0) << "the dialog's tool did not start";
  EXPECT_TRUE(file_dialog_open(*app)) << "the window takes no input while it is open";
  for (int i = 0; i < 3; ++i) {
    frame();
  }
  EXPECT_TRUE(file_dialog_open(*app)) << "open until answered";
  EXPECT_FALSE(test::process_gone(pid));
  EXPECT_FALSE(open_file_dialog(*app, {}, kImportErrorPrefix, {})) << "one dialog at a time";
  EXPECT_TRUE(jobs.queued.empty());

  const std::filesystem::path target = test::temp_dir() / "Song.vorlane";
  const int before = repaint->count();
  ASSERT_TRUE(test::answer_tool(tool, target.string()));
  ASSERT_TRUE(repaint->wait_for_count(before + 1, kBound)) << "the answer wakes the window";
  frame();
  EXPECT_FALSE(file_dialog_open(*app));
  EXPECT_TRUE(test::process_gone(pid));
  ASSERT_EQ(jobs.queued.size(), 1u) << "the save starts with the chosen name";
  run_jobs_and_poll();
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(app->doc.project.file_path, target);
}

TEST_F(DialogFlow, TheEndOfTheProgramEndsAnOpenDialogAtOnce) {
  // A quit (SIGTERM, the menu) or a close of the window waited for the user
  // to answer the dialog.
  const test::ScriptTool tool = test::make_silent_tool("zenity");
  use_tool(tool);
  model::add_default_track(app->doc.project, "T");
  spawn_project_save(*app, true);
  const pid_t pid = test::started_tool(tool, kBound);
  ASSERT_GT(pid, 0) << "the dialog's tool did not start";
  const int before = repaint->count();
  EXPECT_FALSE(app_ready_to_end(*app)) << "the dialog is ended first";
  ASSERT_TRUE(repaint->wait_for_count(before + 1, kBound)) << "its end wakes the window";
  frame();
  EXPECT_FALSE(file_dialog_open(*app));
  EXPECT_TRUE(app_ready_to_end(*app));
  EXPECT_TRUE(test::process_gone(pid));
  EXPECT_TRUE(jobs.queued.empty()) << "nothing saved";
  EXPECT_TRUE(app->jobs.status_text.empty())
      << "an ended dialog is no failure: " << app->jobs.status_text;

  // A window that ends at once (closed twice): the App's end ends the
  // dialog and joins its thread.
  spawn_project_save(*app, true);
  const pid_t again = test::started_tool(tool, kBound);
  ASSERT_GT(again, 0);
  app.reset();
  EXPECT_TRUE(test::process_gone(again));
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
