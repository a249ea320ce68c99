// The file dialogs: zenity's arguments, its answers, and a real child
// process standing in for zenity.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "support/test_env.hpp"
#include "ui/platform/file_dialog.hpp"

namespace vorlane::ui::platform {
namespace {

using ::testing::ElementsAre;

TEST(FileDialog, ZenityArgumentsPerKind) {
  FileDialogRequest open;
  open.kind = FileDialogKind::OpenFiles;
  open.title = "Import";
  open.filters = {{"Audio", {"wav", "mp3"}}};
  EXPECT_THAT(zenity_arguments(open),
              ElementsAre("zenity", "--file-selection", "--modal", "--title=Import", "--multiple",
                          "--separator=\n", "--file-filter=Audio | *.wav *.WAV *.mp3 *.MP3"));

  FileDialogRequest save;
  save.kind = FileDialogKind::SaveFile;
  save.title = "Save";
  save.filters = {{"Vorlane Project", {"vorlane"}}};
  save.suggested_name = "My \"Song\"; rm -rf ~.vorlane";
  EXPECT_THAT(zenity_arguments(save, "/opt/z"),
              ElementsAre("/opt/z", "--file-selection", "--modal", "--title=Save", "--save",
                          "--confirm-overwrite", "--filename=My \"Song\"; rm -rf ~.vorlane",
                          "--file-filter=Vorlane Project | *.vorlane *.VORLANE"));

  FileDialogRequest folder;
  folder.kind = FileDialogKind::Folder;
  folder.title = "Stems";
  EXPECT_THAT(zenity_arguments(folder),
              ElementsAre("zenity", "--file-selection", "--modal", "--title=Stems", "--directory"));
}

TEST(FileDialog, AnswersByExitStatus) {
  EXPECT_THAT(dialog_answer(FileDialogKind::OpenFiles, 0, "/a/b.wav\n/a/c d.mp3\n").paths,
              ElementsAre(std::filesystem::path("/a/b.wav"), std::filesystem::path("/a/c d.mp3")));
  EXPECT_THAT(dialog_answer(FileDialogKind::OpenFile, 0, "/a/b.wav").paths,
              ElementsAre(std::filesystem::path("/a/b.wav")));
  const DialogAnswer empty = dialog_answer(FileDialogKind::SaveFile, 0, "");
  EXPECT_TRUE(empty.paths.empty());
  EXPECT_TRUE(empty.refused.empty());
  const DialogAnswer cancelled = dialog_answer(FileDialogKind::OpenFile, 1, "/a/b.wav\n");
  EXPECT_TRUE(cancelled.paths.empty());
  EXPECT_TRUE(cancelled.refused.empty());
  EXPECT_FALSE(cancelled.failed);
  // zenity's "unexpected error" (255), a timeout, and a tool that could not
  // be started or was killed: failures of the tool, never a cancel.
  for (const int status : {255, 5, -1}) {
    const DialogAnswer a = dialog_answer(FileDialogKind::OpenFile, status, "/a/b.wav\n", "zen");
    EXPECT_TRUE(a.paths.empty()) << status;
    EXPECT_EQ(a.failed, (DialogFailure{"zen", status})) << status;
  }
}

TEST(FileDialog, OnlyTheFinalLineBreakEndsAnAnswer) {
  struct Case {
    FileDialogKind kind;
    std::string output;
    std::vector<std::filesystem::path> paths;
    const char* refused;
  };
  const Case cases[] = {
      // A name may end in spaces or hold any byte but '/' and NUL.
      {FileDialogKind::SaveFile, "/d/a name .vorlane\n", {"/d/a name .vorlane"}, ""},
      {FileDialogKind::Folder, "/d/stems\n", {"/d/stems"}, ""},
      // Cutting at the first line break would save over /d/save.vorlane.
      {FileDialogKind::SaveFile, "/d/save\nname.vorlane\n", {}, kLineBreakInNameText},
      {FileDialogKind::SaveFile, "/d/a\n/d/b.vorlane\n", {}, kLineBreakInNameText},
      {FileDialogKind::OpenFile, "/d/x\n\n", {}, kLineBreakInNameText},
      {FileDialogKind::Folder, "/d/a\nb\n", {}, kLineBreakInNameText},
      {FileDialogKind::SaveFile, "relative.vorlane\n", {}, kNoAbsolutePathText},
      // Several files, one per line: every line must be an absolute path.
      {FileDialogKind::OpenFiles, "/d/a.wav\nb.wav\n", {}, kNoAbsolutePathText},
      {FileDialogKind::OpenFiles, "/d/a.wav\n\n/d/b.wav\n", {}, kNoAbsolutePathText},
  };
  for (const Case& c : cases) {
    const DialogAnswer a = dialog_answer(c.kind, 0, c.output);
    EXPECT_EQ(a.paths, c.paths) << c.output;
    EXPECT_EQ(a.refused, c.refused) << c.output;
  }
}

/// A stand-in for zenity: records its arguments one per line and its
/// environment, prints `answer` and exits with `status`. Like zenity, it
/// gives up with 255 when its locale does not load as a whole (GTK's
/// setlocale(LC_ALL, "") then falls back to C) or its character set is not
/// UTF-8 (GTK cannot convert a non-ASCII title then).
std::filesystem::path fake_zenity(const std::string& answer, int status) {
  const auto dir = test::temp_dir();
  const auto script = dir / "fake-zenity";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "env > '" << (dir / "environment").string() << "'\n"
                        << "[ -z \"$(locale 2>&1 >/dev/null)\" ] || exit 255\n"
                        << "[ \"$(locale charmap 2>/dev/null)\" = UTF-8 ] || exit 255\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                        << (dir / "args").string() << "'\nprintf '%s' '" << answer << "'\nexit "
                        << status << "\n";
  ::chmod(script.c_str(), 0755);
  return script;
}

using test::read_file;

/// An environment of the given entries and this process's PATH.
std::vector<std::string> environment_with_path(std::vector<std::string> entries) {
  const char* path = std::getenv("PATH");
  entries.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"));
  return entries;
}

TEST(FileDialog, ZenityRunsAsAChildWithItsArgumentsUntouched) {
  ZenityFileDialogs dialogs(fake_zenity("/music/mix.vorlane\n", 0).string(),
                            environment_with_path({"LANG=C.UTF-8"}));
  FileDialogRequest save;
  save.kind = FileDialogKind::SaveFile;
  save.title = "Save $(id)";
  save.suggested_name = "a;b `c`.vorlane";
  EXPECT_THAT(dialogs.show(save).paths, ElementsAre(std::filesystem::path("/music/mix.vorlane")));
  EXPECT_EQ(read_file(test::temp_dir() / "args"),
            "--file-selection\n--modal\n--title=Save $(id)\n--save\n--confirm-overwrite\n"
            "--filename=a;b `c`.vorlane\n");
}

TEST(FileDialog, ZenityStartsInAUtf8LocaleWhateverTheUsersIs) {
  // Under LANG=C, or with no locale at all, the title "Lưu dự án" made
  // zenity exit with 255 before it showed anything.
  // Under a LANG whose locale is not installed every dialog failed so, even
  // with UTF-8 character types (the other categories do not load).
  for (const std::vector<std::string>& env :
       std::vector<std::vector<std::string>>{{"LANG=C"},
                                             {},
                                             {"LC_ALL=POSIX", "LANG=C.UTF-8"},
                                             {"LC_CTYPE=C", "LANG=C.UTF-8"},
                                             {"LANG=xx_NO.UTF-8"},
                                             {"LC_CTYPE=C.UTF-8", "LANG=xx_NO.UTF-8"}}) {
    ZenityFileDialogs dialogs(fake_zenity("/music/mix.vorlane\n", 0).string(),
                              environment_with_path(env));
    FileDialogRequest save;
    save.kind = FileDialogKind::SaveFile;
    save.title = "Lưu dự án Vorlane (.vorlane)";
    const DialogAnswer a = dialogs.show(save);
    EXPECT_THAT(a.paths, ElementsAre(std::filesystem::path("/music/mix.vorlane")))
        << ::testing::PrintToString(env);
    EXPECT_FALSE(a.failed) << ::testing::PrintToString(env);
  }
}

TEST(FileDialog, UnderALocaleThatIsNotInstalledTheToolKeepsItsLanguageOfTexts) {
  // LC_ALL=C.UTF-8 makes the whole locale load; LANGUAGE, which names the
  // language of the tool's own texts, and the rest are passed on as given.
  ZenityFileDialogs dialogs(
      fake_zenity("/music/mix.vorlane\n", 0).string(),
      environment_with_path({"LANG=xx_NO.UTF-8", "LANGUAGE=ja:en", "HOME=/h"}));
  EXPECT_THAT(dialogs.show({}).paths, ElementsAre(std::filesystem::path("/music/mix.vorlane")));
  const std::string env = read_file(test::temp_dir() / "environment");
  for (const char* line :
       {"LC_ALL=C.UTF-8\n", "LANG=xx_NO.UTF-8\n", "LANGUAGE=ja:en\n", "HOME=/h\n"}) {
    EXPECT_NE(env.find(line), std::string::npos) << line << " in\n" << env;
  }
}

TEST(FileDialog, CancelGivesNothingAndAFailedToolSaysSo) {
  ZenityFileDialogs cancelled(fake_zenity("/music/x.wav", 1).string());
  const DialogAnswer c = cancelled.show({});
  EXPECT_TRUE(c.paths.empty());
  EXPECT_FALSE(c.failed);
  ZenityFileDialogs broken(fake_zenity("/music/x.wav", 255).string());
  const DialogAnswer b = broken.show({});
  EXPECT_TRUE(b.paths.empty());
  EXPECT_EQ(b.failed, (DialogFailure{"fake-zenity", 255}));
  ZenityFileDialogs missing((test::temp_dir() / "no-such-program").string());
  const DialogAnswer m = missing.show({});
  EXPECT_TRUE(m.paths.empty());
  EXPECT_EQ(m.failed, (DialogFailure{"no-such-program", -1}));
}

TEST(FileDialog, TheDialogThreadLeavesItsAnswerAndWakesTheWindow) {
  // The body of a dialog's thread over explicit state; a dialog ended by
  // the program (stopped) is a cancel, not a failed tool.
  struct Case {
    std::string answer;
    int status;
    bool stopped;
    std::vector<std::filesystem::path> paths;
    std::optional<DialogFailure> failed;
  };
  const Case cases[] = {
      {"/music/a.wav\n", 0, false, {"/music/a.wav"}, std::nullopt},
      {"", 1, false, {}, std::nullopt},
      {"", 255, false, {}, DialogFailure{"fake-zenity", 255}},
      {"", 0, true, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::filesystem::path tool =
        c.stopped ? test::make_silent_tool("never-read").script : fake_zenity(c.answer, c.status);
    ZenityFileDialogs dialogs(tool.string());
    DialogStop stop;
    if (c.stopped) {
      stop.stop();
    }
    DialogSlot slot;
    FakeRepaintSink repaint;
    run_dialog(dialogs, FileDialogRequest{}, stop, slot, &repaint);
    ASSERT_TRUE(slot.answer.has_value()) << c.status;
    EXPECT_EQ(slot.answer->paths, c.paths) << c.status;
    EXPECT_EQ(slot.answer->failed, c.failed) << c.status;
    EXPECT_EQ(repaint.count(), 1) << c.status;
  }
}

TEST(FileDialog, ADialogOffTheUiThreadAnswersLaterAndEndsWithItsOwner) {
  // The dialog ran on the UI thread: the window stopped drawing behind it,
  // and a quit (SIGTERM, closing the window) waited for the user to answer.
  constexpr std::chrono::seconds kBound{60};
  auto repaint = std::make_shared<FakeRepaintSink>();
  {
    // Answered: none while open, the choice once the tool returns.
    const test::ScriptTool waiting = test::make_waiting_tool("waiting-zenity");
    DialogRun run(std::make_shared<ZenityFileDialogs>(waiting.script.string()), FileDialogRequest{},
                  repaint, DialogRun::own_thread());
    const pid_t tool = test::started_tool(waiting, kBound);
    ASSERT_GT(tool, 0);
    EXPECT_FALSE(run.take_answer().has_value()) << "open until answered";
    ASSERT_TRUE(test::answer_tool(waiting, "/music/a.wav"));
    ASSERT_TRUE(repaint->wait_for_count(1, kBound)) << "the answer wakes the window";
    const std::optional<DialogAnswer> answer = run.take_answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_THAT(answer->paths, ElementsAre(std::filesystem::path("/music/a.wav")));
    EXPECT_FALSE(run.take_answer().has_value()) << "taken once";
    EXPECT_TRUE(test::process_gone(tool));
  }
  // Never answered: ended by a stop (then a cancel), or by its owner's end.
  const test::ScriptTool silent = test::make_silent_tool("silent-zenity");
  auto dialogs = std::make_shared<ZenityFileDialogs>(silent.script.string());
  for (const bool stop_first : {true, false}) {
    pid_t tool = 0;
    {
      DialogRun run(dialogs, FileDialogRequest{}, repaint, DialogRun::own_thread());
      tool = test::started_tool(silent, kBound);
      ASSERT_GT(tool, 0);
      EXPECT_FALSE(run.take_answer().has_value()) << "open until answered";
      if (stop_first) {
        const int before = repaint->count();
        run.stop();
        EXPECT_TRUE(run.stopped());
        ASSERT_TRUE(repaint->wait_for_count(before + 1, kBound));
        const std::optional<DialogAnswer> answer = run.take_answer();
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->paths.empty());
        EXPECT_FALSE(answer->failed) << "ended by the program, not a failed tool";
      }
    }
    EXPECT_TRUE(test::process_gone(tool)) << stop_first;
  }
}

}  // namespace
}  // namespace vorlane::ui::platform
