// The file dialogs: zenity's arguments, its answers, and a real child
// process standing in for zenity.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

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
  EXPECT_THAT(dialog_answer(0, "/a/b.wav\n/a/c d.mp3\n"),
              ElementsAre(std::filesystem::path("/a/b.wav"), std::filesystem::path("/a/c d.mp3")));
  EXPECT_THAT(dialog_answer(0, "/a/b.wav"), ElementsAre(std::filesystem::path("/a/b.wav")));
  EXPECT_TRUE(dialog_answer(0, "").empty());
  EXPECT_TRUE(dialog_answer(1, "/a/b.wav\n").empty()) << "cancel";
  EXPECT_TRUE(dialog_answer(5, "/a/b.wav\n").empty());
  EXPECT_TRUE(dialog_answer(-1, "").empty()) << "not started";
}

/// A stand-in for zenity: records its arguments one per line, prints
/// `answer` and exits with `status`.
std::filesystem::path fake_zenity(const std::string& answer, int status) {
  const auto dir = test::temp_dir();
  const auto script = dir / "fake-zenity";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                        << (dir / "args").string() << "'\nprintf '%s' '" << answer << "'\nexit "
                        << status << "\n";
  ::chmod(script.c_str(), 0755);
  return script;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FileDialog, ZenityRunsAsAChildWithItsArgumentsUntouched) {
  ZenityFileDialogs dialogs(fake_zenity("/music/mix.vorlane\n", 0).string());
  FileDialogRequest save;
  save.kind = FileDialogKind::SaveFile;
  save.title = "Save $(id)";
  save.suggested_name = "a;b `c`.vorlane";
  EXPECT_THAT(dialogs.show(save), ElementsAre(std::filesystem::path("/music/mix.vorlane")));
  EXPECT_EQ(read_file(test::temp_dir() / "args"),
            "--file-selection\n--modal\n--title=Save $(id)\n--save\n--confirm-overwrite\n"
            "--filename=a;b `c`.vorlane\n");
}

TEST(FileDialog, CancelAndAMissingProgramGiveNothing) {
  ZenityFileDialogs cancelled(fake_zenity("/music/x.wav", 1).string());
  EXPECT_TRUE(cancelled.show({}).empty());
  ZenityFileDialogs missing((test::temp_dir() / "no-such-program").string());
  EXPECT_TRUE(missing.show({}).empty());
}

}  // namespace
}  // namespace vorlane::ui::platform
