#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/error.hpp"
#include "core/file_io.hpp"
#include "core/settings.hpp"
#include "support/test_env.hpp"

namespace vorlane::core {
namespace {

using test::ScopedEnv;

TEST(CoreError, DisplayTexts) {
  EXPECT_EQ(CoreError::io("boom").display(), "I/O error: boom");
  EXPECT_EQ(CoreError::decode("x").display(), "Audio decode error: x");
  EXPECT_EQ(CoreError::encode("y").display(), "Audio encode error: y");
  EXPECT_EQ(CoreError::no_frames().display(), "Audio stream contains no frames");
  EXPECT_EQ(CoreError::invalid_edit("z").display(), "Invalid edit operation: z");
  EXPECT_EQ(CoreError::serialization("w").display(), "Serialization error: w");
}

TEST(CoreError, IoFromErrnoKeepsTheCode) {
  const CoreError e = CoreError::io_errno(ENOENT);
  EXPECT_EQ(e.kind(), CoreError::Kind::Io);
  EXPECT_EQ(e.os_errno(), ENOENT);
  EXPECT_EQ(e.display().rfind("I/O error: No such file or directory", 0), 0u) << e.display();
}

struct DirCase {
  const char* name;
  std::optional<std::string> appdata;
  std::optional<std::string> userprofile;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::optional<std::string> expected;
};

TEST(AppDataDir, FollowsTheEnvironmentInOrder) {
  const DirCase cases[] = {
      {"appdata wins", "/a", "/u", "/x", "/h", "/a/Vorlane"},
      {"empty appdata counts as set", "", "/u", "/x", "/h", "Vorlane"},
      {"userprofile", std::nullopt, "/u", "/x", "/h", "/u/AppData/Roaming/Vorlane"},
      {"empty userprofile counts as set", std::nullopt, "", "/x", "/h", "AppData/Roaming/Vorlane"},
      {"xdg config home", std::nullopt, std::nullopt, "/x", "/h", "/x/Vorlane"},
      {"empty xdg is unset", std::nullopt, std::nullopt, "", "/h", "/h/.config/Vorlane"},
      {"home", std::nullopt, std::nullopt, std::nullopt, "/h", "/h/.config/Vorlane"},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv a("APPDATA", c.appdata);
    ScopedEnv u("USERPROFILE", c.userprofile);
    ScopedEnv x("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    const auto dir = app_data_dir();
    if (c.expected) {
      ASSERT_TRUE(dir.has_value()) << c.name;
      EXPECT_EQ(dir->string(), *c.expected) << c.name;
    } else {
      EXPECT_FALSE(dir.has_value()) << c.name;
    }
  }
}

TEST(Settings, WriteCreatesFolderAndReadTrims) {
  ScopedEnv a("APPDATA", (test::temp_dir() / "deep" / "er").string());
  EXPECT_FALSE(read_setting("theme.txt").has_value());
  ASSERT_TRUE(write_setting("theme.txt", "dark"));
  std::ifstream in(test::temp_dir() / "deep" / "er" / "Vorlane" / "theme.txt");
  std::string raw((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(raw, "dark");  // no line end added
  ASSERT_TRUE(write_setting("theme.txt", "  light \r\n"));
  EXPECT_EQ(read_setting("theme.txt"), "light");
}

TEST(Settings, OnlyASmallRegularFileIsRead) {
  // A FIFO named language.txt hung start-up on a blank window, waiting for a
  // writer; a file of 200 MB took seconds to read. Both are absent now.
  const auto folder = test::temp_dir() / "odd-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "language.txt").c_str(), 0600), 0);
  EXPECT_FALSE(read_setting("language.txt").has_value());
  std::filesystem::create_directories(dir / "theme.txt");
  EXPECT_FALSE(read_setting("theme.txt").has_value());

  struct Case {
    std::uintmax_t size;
    bool read;
  };
  for (const Case c : {Case{kSettingFileMaxBytes, true}, Case{kSettingFileMaxBytes + 1, false},
                       Case{std::uintmax_t{200} << 20, false}}) {
    const auto file = dir / "keymap.txt";
    { std::ofstream(file) << "logic"; }
    std::filesystem::resize_file(file, c.size);  // sparse: nothing written
    const auto text = read_setting_file("keymap.txt");
    EXPECT_EQ(text.has_value(), c.read) << c.size;
    if (text) {
      EXPECT_EQ(text->size(), c.size);
      EXPECT_TRUE(text->starts_with("logic"));
    }
  }
}

TEST(Settings, AWriteNeverOpensWhatIsNotARegularFile) {
  // A FIFO named language.txt froze the window when the onboarding wrote
  // the chosen language: opening it for writing waits for a reader. Now the
  // value goes to a new file that replaces whatever had the name; a folder
  // cannot be replaced and is refused. (The test holds the FIFO's read end
  // open, so that a write into it would not wait but show in the pipe.)
  const auto folder = test::temp_dir() / "fifo-settings";
  ScopedEnv a("APPDATA", folder.string());
  const auto dir = folder / "Vorlane";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "language.txt").c_str(), 0600), 0);
  const int reader = ::open((dir / "language.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(write_setting("language.txt", "ja"));
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the FIFO";
  ::close(reader);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "language.txt"));
  EXPECT_EQ(read_setting("language.txt"), "ja");

  std::filesystem::create_directories(dir / "theme.txt");
  EXPECT_FALSE(write_setting("theme.txt", "dark"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "theme.txt"));
  // Nothing half-made is left beside the settings.
  EXPECT_EQ(test::count_files(dir, ".tmp"), 0u);
}

TEST(Settings, ACrashBeforeTheNewValueIsInPlaceKeepsTheOldOne) {
  // The process dies after writing the new value and before it takes the
  // setting's name: the old value is read on the next start.
  const auto folder = test::temp_dir() / "crash-settings";
  ScopedEnv a("APPDATA", folder.string());
  ASSERT_TRUE(write_setting("theme.txt", "light"));
  const WriteCall write_then_die = [](int fd, const void* data, std::size_t n) {
    const ssize_t written = ::write(fd, data, n);
    if (written > 0) {
      std::raise(SIGKILL);
    }
    return written;
  };
  EXPECT_EXIT(write_setting("theme.txt", "dark", write_then_die),
              ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(read_setting("theme.txt"), "light");
  // Without the crash the same write goes through.
  EXPECT_TRUE(write_setting("theme.txt", "dark"));
  EXPECT_EQ(read_setting("theme.txt"), "dark");
}

TEST(Settings, NoFolderReadsNothingAndWritesNothing) {
  ScopedEnv a("APPDATA", std::nullopt);
  ScopedEnv u("USERPROFILE", std::nullopt);
  ScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv h("HOME", std::nullopt);
  EXPECT_FALSE(write_setting("language.txt", "en"));
  EXPECT_FALSE(read_setting("language.txt").has_value());
}

}  // namespace
}  // namespace vorlane::core
